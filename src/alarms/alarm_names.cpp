#include "alarms/alarm_names.h"

#include <QThreadPool>
#include <utility>

#include "core/problem_report.h"

namespace lw {

AlarmNames::AlarmNames(std::string folder, DisplayOptions options, MessageDispatcher& dispatcher,
                       TextControl& infoLine)
    : m_folder(std::move(folder)),
      m_dispatcher(dispatcher),
      m_infoLine(infoLine),
      m_options(options) {}

void AlarmNames::start() {
    if (!m_options.names && !m_options.statusTexts) {
        return;
    }
    // Read beside reception: a small file is in place long before the login is through; a
    // slow one never holds back an alarm, which is shown without names until it is.
    m_watch = std::make_unique<NameFilesWatch>(
        m_folder, [this](std::shared_ptr<const NameTables> tables) { use(std::move(tables)); });
    m_watch->start();
}

void AlarmNames::use(std::shared_ptr<const NameTables> tables) {
    m_ready = true;
    reportProblems(tables->problems, m_infoLine);
    if (m_listener) {
        m_listener(*tables);
    }
    NameDisplay old =
        m_dispatcher.setNameDisplay({std::move(tables), m_options.names, m_options.statusTexts});
    // Large tables take milliseconds to free: not on the thread that receives.
    if (old.tables) {
        QThreadPool::globalInstance()->start(
            [tables = std::move(old.tables)]() mutable { tables.reset(); });
    }
}

}  // namespace lw
