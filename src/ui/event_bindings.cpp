/*
 * Wires a table of named handlers to Qt objects. Mouse, key and close rows get an event filter
 * that sees the event before the control does; click, check and tick rows connect to the source's
 * signal and pass nullptr for the event. Both ways keep references into the table, so its rows
 * must not move either, for instance by the vector growing after the binding.
 */
#include "ui/event_bindings.h"

#include <QAbstractButton>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "core/control_kinds.h"

namespace lw {

namespace {

// Runs a handler on one kind of event before the control's own reaction, which still follows.
class EventTap final : public QObject {
  public:
    // The source is the parent, so the tap is deleted together with the control it watches.
    EventTap(QObject* source, QEvent::Type type, const std::function<void(QEvent*)>& run)
        : QObject(source), m_type(type), m_run(run) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // A disabled widget's handler is not run. A source that is no widget has no enabled
            // state and passes.
            if (widget == nullptr || widget->isEnabled()) {
                m_run(event);
            }
        }
        return false;
    }

  private:
    QEvent::Type m_type;
    const std::function<void(QEvent*)>& m_run;
};

void tap(const EventBinding& row, QEvent::Type type) {
    row.source->installEventFilter(new EventTap(row.source, type, row.run));
}

}  // namespace

void bindEvents(const std::vector<EventBinding>& table) {
    for (const EventBinding& row : table) {
        switch (row.event) {
            case EventKind::MouseDown:
                tap(row, QEvent::MouseButtonPress);
                break;
            case EventKind::KeyPress:
                tap(row, QEvent::KeyPress);
                break;
            case EventKind::CloseRequest:
                tap(row, QEvent::Close);
                break;
            case EventKind::Click:
                // No context object is given, so the connection lasts until the source is
                // destroyed.
                QObject::connect(qobject_cast<QAbstractButton*>(row.source),
                                 &QAbstractButton::clicked, [&row] { row.run(nullptr); });
                break;
            case EventKind::CheckChange:
                QObject::connect(qobject_cast<SwitchControl*>(row.source),
                                 &SwitchControl::checkChanged, [&row] { row.run(nullptr); });
                break;
            case EventKind::Tick:
                QObject::connect(qobject_cast<QTimer*>(row.source), &QTimer::timeout,
                                 [&row] { row.run(nullptr); });
                break;
        }
    }
}

}  // namespace lw
