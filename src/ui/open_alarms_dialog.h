#pragma once
// "Offene Alarme": the alarms that wait for someone to acknowledge them, each with its button,
// and one for all. It comes up (not modal, so the window stays usable) when an alarm opens,
// and goes when the last is acknowledged, wherever that happened.
#include <QDialog>
#include <functional>
#include <string>

#include "alerting/open_alarms.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace lw {

class OpenAlarmsDialog final : public QDialog {
    Q_OBJECT
  public:
    // `who`: the name the acknowledgements carry (the desktop user's login).
    OpenAlarmsDialog(OpenAlarms& open, std::string who, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QPushButton* allButton() const { return m_all; }

  private:
    void refresh(bool opened);

    OpenAlarms& m_open;
    std::string m_who;
    QLabel* m_heading;
    QTableWidget* m_table;
    QPushButton* m_all;
    std::size_t m_shown = 0;
};

}  // namespace lw
