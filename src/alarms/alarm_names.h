#pragma once
// Names and FMS status texts for the alarm lines: leitwerk.ini says what is shown, the name
// files beside telnet.ini say the names, and every change to those files reaches the
// dispatcher for the next alarm.
#include <functional>
#include <memory>
#include <string>

#include "alarms/message_dispatcher.h"
#include "core/control_kinds.h"
#include "names/name_files_watch.h"
#include "settings/leitwerk_ini.h"

namespace lw {

class AlarmNames {
  public:
    // infoLine shows the first problem with the files; standard error gets every one.
    // options: [Anzeige] of leitwerk.ini.
    AlarmNames(std::string folder, DisplayOptions options, MessageDispatcher& dispatcher,
               TextControl& infoLine);

    // Unless both are switched off, starts reading the name files in the background and
    // watching them.
    void start();
    // Called with every set of tables read, once it is in use; none while neither name nor
    // status texts are switched on, since then no file is read.
    void setTablesListener(std::function<void(const NameTables&)> listener) {
        m_listener = std::move(listener);
    }
    // True once the first tables are in place, or when nothing is read.
    bool ready() const { return m_watch == nullptr || m_ready; }

  private:
    void use(std::shared_ptr<const NameTables> tables);

    std::string m_folder;
    MessageDispatcher& m_dispatcher;
    TextControl& m_infoLine;
    DisplayOptions m_options;
    std::unique_ptr<NameFilesWatch> m_watch;
    bool m_ready = false;
    std::function<void(const NameTables&)> m_listener;
};

}  // namespace lw
