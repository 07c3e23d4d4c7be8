#pragma once
// The main window Win_1 and its 29 controls, each reachable under its own name.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_model.h"
#include "ui/output_list_view.h"
#include "ui/switch_box.h"

namespace lw {

class MainWindow final : public QWidget {
    Q_OBJECT
  public:
    // Builds the window and all controls in creation order, bound to the model; the timers
    // are the model's. iconPath: the icon used when the program carries no icon set.
    MainWindow(ControlModel& model, const std::string& titleText,
               const QString& iconPath = "blaulicht.ico");

    ControlModel& model() { return m_model; }

    QLabel* LblSchalterplatte;
    SwitchBox* chkStart;
    SwitchBox* chkMinimiert;
    SwitchBox* chkSave;
    SwitchBox* chkZVEI;
    SwitchBox* chkFMS;
    SwitchBox* chkPocsag;
    QLabel* Lblip;
    QLabel* lblPort;
    QLabel* lbluser;
    QLabel* lblPasswort;
    QLabel* lblEingabe;
    QLabel* lblStatus;
    QLabel* lblOrg;
    QLabel* lblInfo;
    QLineEdit* edRX;
    QLineEdit* edUser;
    QLineEdit* edPasswort;
    QPushButton* cmdConnect;
    QPushButton* cmdDisconnect;
    QLineEdit* edEingabe;
    QPushButton* cmdTelnetSpeichern;
    QLabel* lbl1;
    QTimer* tmrOK;
    QTimer* tmrRead;
    QTimer* tmrNeustart;
    OutputListView* lbA1;
    QLineEdit* edIP;
    QLineEdit* edPort;

    // The 29 controls in creation order.
    const std::vector<QObject*>& controls() const { return m_controls; }

    // Texts of controls as 8-bit Windows-1252 text.
    static std::string text(const QLineEdit* field);
    static void setText(QLineEdit* field, std::string_view text);
    static void setCaption(QLabel* label, std::string_view text);
    static std::string caption(const QLabel* label);

  signals:
    // Ctrl+F or F3: the window "Verlauf".
    void historyRequested();

  private:
    template <typename T, typename... Args>
    T* make(const char* name, Args&&... args);

    void bindWindowActions();

    ControlModel& m_model;
    std::vector<QObject*> m_controls;
};

}  // namespace lw
