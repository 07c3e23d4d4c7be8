#include "ui/main_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QShortcut>
#include <initializer_list>
#include <optional>

#include "core/cp1252.h"
#include "ui/model_binding.h"
#include "ui/window_icon.h"

namespace lw {

namespace {

// Client area that holds every control (they reach x 366, y 295); with the frame this is
// the window's 377 x 326.
constexpr int kClientWidth = 369;
constexpr int kClientHeight = 298;

void paint(QWidget* w, const QColor& colour) {
    w->setStyleSheet(QString("background-color: %1;").arg(colour.name()));
}

// The controls were laid out for the Windows dialog font of about 8 pt (11 px). Faces with the
// widths of Arial, Arial Narrow and Courier New keep every caption and a whole alarm line within
// those sizes; where none is installed, the toolkit's own font stands in.
constexpr int kDialogPixels = 11;

// The first of the families that is installed, at the given size.
std::optional<QFont> installedFont(std::initializer_list<const char*> families, int pixelSize) {
    const QStringList installed = QFontDatabase::families();
    for (const char* family : families) {
        if (installed.contains(QString::fromLatin1(family), Qt::CaseInsensitive)) {
            QFont font(QString::fromLatin1(family));
            font.setPixelSize(pixelSize);
            return font;
        }
    }
    return std::nullopt;
}

QFont withPixelSize(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return font;
}

QFont dialogFont() {
    return installedFont({"Liberation Sans", "Arial", "Nimbus Sans"}, kDialogPixels)
        .value_or(withPixelSize(QApplication::font(), kDialogPixels));
}

// The captions beside the fields and on the switches have only a few pixels more than their
// text in the dialog face; without a narrow face the dialog face one pixel smaller fits them.
QFont narrowFont() {
    return installedFont({"Liberation Sans Narrow", "Arial Narrow", "Nimbus Sans Narrow",
                          "DejaVu Sans Condensed"},
                         kDialogPixels)
        .value_or(withPixelSize(dialogFont(), kDialogPixels - 1));
}

QFont listFont() {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    return installedFont({"Liberation Mono", "Courier New", "Nimbus Mono PS"}, kDialogPixels)
        .value_or(withPixelSize(fixed, kDialogPixels));
}

}  // namespace

template <typename T, typename... Args>
T* MainWindow::make(const char* name, Args&&... args) {
    T* control = new T(std::forward<Args>(args)..., this);
    control->setObjectName(name);
    m_controls.push_back(control);
    return control;
}

MainWindow::MainWindow(ControlModel& model, const std::string& titleText, const QString& iconPath)
    : QWidget(nullptr), m_model(model) {
    setObjectName("Win_1");
    setWindowTitle("Freeware okapi, " + fromCp1252(titleText));
    setWindowIconText(fromCp1252(titleText));
    if (const QIcon icon = loadWindowIcon(kWindowIconSet, iconPath); !icon.isNull()) {
        setWindowIcon(icon);
    }
    move(15, 15);
    setFixedSize(kClientWidth, kClientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Children inherit the dialog face; the narrow captions and the list set their own.
    setFont(dialogFont());
    const QFont narrow = narrowFont();

    const QColor lightGrey(224, 224, 224);

    LblSchalterplatte = make<QLabel>("LblSchalterplatte");
    LblSchalterplatte->setTextFormat(Qt::PlainText);
    LblSchalterplatte->setGeometry(1, 0, 365, 27);
    paint(LblSchalterplatte, QColor(171, 171, 171));

    const auto makeSwitch = [this, &narrow](const char* name, const char* text, int x) {
        SwitchBox* box = make<SwitchBox>(name, QString(text));
        box->setGeometry(x, 5, 56, 18);
        // 56 pixels hold the caption only with a narrow indicator and the narrow face. A
        // disabled caption is a darker grey than usual: the light one vanishes on the amber.
        box->setStyleSheet(
            "QCheckBox { spacing: 2px; } QCheckBox:disabled { color: #505050; } "
            "QCheckBox::indicator { width: 10px; height: 10px; }");
        box->setFont(narrow);
        return box;
    };
    chkStart = makeSwitch("chkStart", "Autostart", 6);
    chkMinimiert = makeSwitch("chkMinimiert", "Minimiert", 66);
    chkSave = makeSwitch("chkSave", "Save", 126);
    chkZVEI = makeSwitch("chkZVEI", "ZVEI", 186);
    chkFMS = makeSwitch("chkFMS", "FMS", 246);
    chkPocsag = makeSwitch("chkPocsag", "Pocsag", 306);

    const auto makeLabel = [this](const char* name, const QString& text, int x, int y, int w,
                                  int h) {
        QLabel* label = make<QLabel>(name, text);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(x, y, w, h);
        return label;
    };
    Lblip = makeLabel("Lblip", "Server IP", 167, 33, 46, 16);
    lblPort = makeLabel("lblPort", "Port", 312, 33, 20, 16);
    lbluser = makeLabel("lbluser", "User", 28, 53, 50, 16);
    lblPasswort = makeLabel("lblPasswort", "Passwort", 124, 53, 44, 16);
    lblEingabe = makeLabel("lblEingabe", "Eingabe", 11, 74, 40, 16);
    lblStatus = makeLabel("lblStatus", "Status", 19, 96, 33, 16);
    lblOrg = makeLabel("lblOrg", "RX-Org.", 12, 118, 43, 16);
    for (QLabel* caption : {Lblip, lblPort, lbluser, lblPasswort, lblEingabe, lblStatus, lblOrg}) {
        caption->setFont(narrow);
    }
    lblInfo = makeLabel("lblInfo", "Infozeile", 53, 92, 311, 18);
    paint(lblInfo, lightGrey);

    const auto makeField = [this](const char* name, const QString& text, int x, int y, int w) {
        QLineEdit* field = make<QLineEdit>(name, text);
        field->setGeometry(x, y, w, 18);
        return field;
    };
    edRX = makeField("edRX", "RX-ohne Filterung", 53, 115, 311);
    edRX->setToolTip("Empfangsdaten (ungefiltert von FUNKWART)");
    edRX->setReadOnly(true);
    paint(edRX, lightGrey);
    edUser = makeField("edUser", "User", 53, 49, 57);
    edUser->setToolTip("Log User");
    edPasswort = makeField("edPasswort", "Passwort", 171, 49, 57);
    edPasswort->setToolTip("Log PASSWORT");
    edPasswort->setEchoMode(QLineEdit::Password);

    const auto makeButton = [this](const char* name, const QString& text, int x, int y, int w) {
        QPushButton* button = make<QPushButton>(name, text);
        button->setGeometry(x, y, w, 18);
        button->setAutoDefault(false);
        return button;
    };
    cmdConnect = makeButton("cmdConnect", "Connect", 232, 49, 65);
    cmdDisconnect = makeButton("cmdDisconnect", "Disconnect", 299, 49, 65);
    edEingabe = makeField("edEingabe", "Eingabe mit Return abschließen", 53, 70, 312);
    edEingabe->setToolTip("Befehlseingabe mit RETURN abschließen");
    cmdTelnetSpeichern = makeButton("cmdTelnetSpeichern", "Einstellungen speichern", 221, 138, 142);
    lbl1 = makeLabel("lbl1", "Formatierte Ausgabe", 3, 146, 180, 13);

    // The timers are not widgets: they belong to the model and run without a window too.
    for (QTimer* timer : {model.tmrOK, model.tmrRead, model.tmrNeustart}) {
        m_controls.push_back(timer);
    }
    tmrOK = model.tmrOK;
    tmrRead = model.tmrRead;
    tmrNeustart = model.tmrNeustart;

    lbA1 = make<OutputListView>("lbA1", *model.lbA1);
    lbA1->setGeometry(0, 160, 364, 135);
    lbA1->setFont(listFont());

    edIP = makeField("edIP", "127.0.0.1", 216, 29, 89);
    edPort = makeField("edPort", "9333", 335, 29, 30);
    // Four digits fit the narrow field only in the narrow face.
    edPort->setFont(narrow);

    for (const auto& [box, control] : {std::pair{chkStart, model.chkStart},
                                       {chkMinimiert, model.chkMinimiert},
                                       {chkSave, model.chkSave},
                                       {chkZVEI, model.chkZVEI},
                                       {chkFMS, model.chkFMS},
                                       {chkPocsag, model.chkPocsag}}) {
        bindSwitch(box, control);
    }
    for (const auto& [field, text] : {std::pair{edRX, model.edRX},
                                      {edUser, model.edUser},
                                      {edPasswort, model.edPasswort},
                                      {edEingabe, model.edEingabe},
                                      {edIP, model.edIP},
                                      {edPort, model.edPort}}) {
        bindField(field, text);
    }
    bindInfoLine(lblInfo, model.lblInfo);
    for (const auto& [button, control] : {std::pair{cmdConnect, model.cmdConnect},
                                          {cmdDisconnect, model.cmdDisconnect},
                                          {cmdTelnetSpeichern, model.cmdTelnetSpeichern}}) {
        bindButton(button, control);
    }
    bindWindowActions();
}

void MainWindow::bindWindowActions() {
    connect(&m_model, &ControlModel::minimizeRequested, this, &QWidget::showMinimized);
    connect(&m_model, &ControlModel::showNormalRequested, this, &QWidget::showNormal);
    connect(&m_model, &ControlModel::showRequested, this, &QWidget::show);
    connect(&m_model, &ControlModel::closeRequested, this, &QWidget::close);
    connect(&m_model, &ControlModel::windowEnabledChanged, this, &QWidget::setEnabled);
    setEnabled(m_model.windowEnabled());
    // Shortcuts, not controls: the 29 controls stay as they are.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::historyRequested);
    }
}

std::string MainWindow::text(const QLineEdit* field) {
    return toCp1252(field->text());
}

void MainWindow::setText(QLineEdit* field, std::string_view text) {
    field->setText(fromCp1252(text));
    // Show the start of a long text (a raw batch), not its tail.
    field->setCursorPosition(0);
}

void MainWindow::setCaption(QLabel* label, std::string_view text) {
    label->setText(fromCp1252(text));
}

std::string MainWindow::caption(const QLabel* label) {
    return toCp1252(label->text());
}

}  // namespace lw
