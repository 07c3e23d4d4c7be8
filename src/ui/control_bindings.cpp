/*
 * Builds the table that ties each control's event to a handler method of the part responsible for
 * it. The rows are only put together here; no handler runs until its event is delivered. Rows on
 * the model's controls and on the timers are always there, those on window controls only with a
 * window: 10 rows without one, 18 with it. The lambdas hold references to the parts and the guard,
 * so these must outlive the returned table.
 */
#include "ui/control_bindings.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace lw {

namespace {

// The character code of a typed key, 13 for Return; 0 for a key without a character.
int keyAscii(QEvent* event) {
    // The cast is unchecked, so this may be called for key events only; here just the KeyPress row
    // does so.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Qt tells the main Return key from Enter on the number pad; both must give the same code.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        return 13;
    }
    // The first UTF-16 unit of the text, so "A" gives 65 and "ä" 228. A key such as Shift has no
    // text and gives 0.
    return key->text().isEmpty() ? 0 : key->text().at(0).unicode();
}

}  // namespace

std::vector<EventBinding> controlBindings(HandlerGuard& guard, const ControlParts& parts) {
    // The short names refer to the objects behind `parts`, not to `parts` itself, so the struct
    // may be gone once the table is returned.
    ControlModel& m = parts.controls;
    FieldSwitches& f = parts.fieldSwitches;
    ConnectionSequence& c = parts.sequence;
    SettingsHandlers& s = parts.settings;
    CommandLine& l = parts.commandLine;
    Supervision& v = parts.supervision;
    ReceiveLoop& r = parts.receiveLoop;
    MainWindow* w = parts.window;
    std::vector<EventBinding> rows = {
        guard.guarded("chkFMS_Click", m.chkFMS, EventKind::CheckChange,
                      [&f](QEvent*) { f.chkFMS_Click(); }),
        guard.guarded("chkMinimiert_Click", m.chkMinimiert, EventKind::CheckChange,
                      [&f](QEvent*) { f.chkMinimiert_Click(); }),
        guard.guarded("chkPocsag_Click", m.chkPocsag, EventKind::CheckChange,
                      [&f](QEvent*) { f.chkPocsag_Click(); }),
        guard.guarded("chkSave_Click", m.chkSave, EventKind::CheckChange,
                      [&f](QEvent*) { f.chkSave_Click(); }),
        guard.guarded("chkStart_Click", m.chkStart, EventKind::CheckChange,
                      [&f](QEvent*) { f.chkStart_Click(); }),
        guard.guarded("chkZVEI_Click", m.chkZVEI, EventKind::CheckChange,
                      [&f](QEvent*) { f.chkZVEI_Click(); }),
    };
    // The sources of these rows are members of the window, so they may not be touched when the
    // pointer is null.
    if (w != nullptr) {
        rows.insert(
            rows.end(),
            {guard.guarded("cmdConnect_Click", w->cmdConnect, EventKind::Click,
                           [&c](QEvent*) { c.cmdConnect_Click(); }),
             guard.guarded("cmdDisconnect_Click", w->cmdDisconnect, EventKind::Click,
                           [&c](QEvent*) { c.cmdDisconnect_Click(); }),
             guard.guarded("cmdTelnetSpeichern_Click", w->cmdTelnetSpeichern, EventKind::Click,
                           [&s, &guard](QEvent*) {
                               // This handler returns its failure as a value, so it has to be
                               // passed to the guard by hand, with the handler's name in front.
                               const Result<> saved = s.cmdTelnetSpeichern_Click();
                               if (!saved) {
                                   guard.report("cmdTelnetSpeichern_Click: " + saved.error());
                               }
                           }),
             guard.guarded("edEingabe_KeyPress", w->edEingabe, EventKind::KeyPress,
                           [&l](QEvent* e) { l.edEingabe_KeyPress(keyAscii(e)); }),
             guard.guarded("edEingabe_MouseDown", w->edEingabe, EventKind::MouseDown,
                           [&f](QEvent*) { f.edEingabe_MouseDown(); }),
             guard.guarded("edPasswort_MouseDown", w->edPasswort, EventKind::MouseDown,
                           [&f](QEvent*) { f.edPasswort_MouseDown(); }),
             guard.guarded("edUser_MouseDown", w->edUser, EventKind::MouseDown,
                           [&f](QEvent*) { f.edUser_MouseDown(); })});
    }
    // Added after the window's rows to keep the table's order, which is why the window is tested a
    // second time below for the close row.
    rows.insert(rows.end(), {guard.guarded("tmrNeustart_Timer", m.tmrNeustart, EventKind::Tick,
                                           [&c](QEvent*) { c.tmrNeustart_Timer(); }),
                             guard.guarded("tmrOK_Timer", m.tmrOK, EventKind::Tick,
                                           [&v](QEvent*) { v.tmrOK_Timer(); }),
                             guard.guarded("tmrRead_Timer", m.tmrRead, EventKind::Tick,
                                           [&r](QEvent*) { r.tmrRead_Timer(); }),
                             guard.guarded("tmrRetry_Timer", c.tmrRetry(), EventKind::Tick,
                                           [&c](QEvent*) { c.tmrRetry_Timer(); })});
    if (w != nullptr) {
        // `close` is copied into the lambda, so this row does not depend on the caller's
        // ControlParts. It is the one row built without the guard.
        rows.push_back({"Win_1_Close", w, EventKind::CloseRequest, [close = parts.close](QEvent*) {
                            // The window is gone at once; the program ends when the rest is
                            // received.
                            QGuiApplication::setQuitOnLastWindowClosed(false);
                            // Must come after the line above: otherwise Qt could end the event
                            // loop as soon as the last window closes, while there is still
                            // something to receive.
                            close();
                        }});
    }
    return rows;
}

}  // namespace lw
