#pragma once
// Wires the subsystems together: the only place that knows all of them.
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/output_path.h"
#include "core/program_state.h"
#include "event_bindings.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

namespace lw {

class ClientApp {
  public:
    ClientApp(std::string appDir, const Clock& clock, Dialogs* dialogs = nullptr);

    // Start-up after TitleText: globals, window, first texts, settings, start line.
    void StartUp();
    void Win_1_Close();

    // The event-binding table, in its fixed order.
    const std::vector<EventBinding>& bindings() const { return m_bindings; }

    ProgramState& state() { return m_state; }
    MainWindow& window() { return *m_window; }
    Dialogs& dialogs() { return *m_dialogs; }
    OutputPath& output() { return *m_output; }

  private:
    std::vector<EventBinding> makeBindings();
    void closeAlways();

    ProgramState m_state;
    std::string m_appDir;
    const Clock& m_clock;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs* m_dialogs;
    std::unique_ptr<OutputPath> m_output;
    std::vector<EventBinding> m_bindings;
};

}  // namespace lw
