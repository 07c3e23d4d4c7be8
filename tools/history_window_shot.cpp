// leitwerk-history-shot OUT.png: the window "Verlauf" over a store of made-up alarms, saved as
// a picture for the README. Run under Xvfb (see tools/screenshot.sh) for the desktop's fonts.
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "store/history_writer.h"
#include "ui/history_window.h"

namespace {

std::string latin1(const char* utf8) {
    return QString::fromUtf8(utf8).toLatin1().toStdString();
}

lw::AlarmEvent alarm(int i, const QDateTime& t) {
    struct Sample {
        lw::AlarmKind kind;
        const char* code;
        const char* name;
        const char* status;
        const char* text;
    };
    static const Sample samples[] = {
        {lw::AlarmKind::Zvei, "21460", "FF Musterstadt Vollalarm", "", ""},
        {lw::AlarmKind::Fms, "62351123", "HLF 20 Musterstadt", "Einsatz übernommen", ""},
        {lw::AlarmKind::Pocsag, "1234567", "Wehrführung Nord", "",
         "B3 Wohnungsbrand, Hauptstraße 12, Person vermisst"},
        {lw::AlarmKind::Fms, "62351311", "RTW 1-83-1", "Ankunft am Einsatzort", ""},
        {lw::AlarmKind::Zvei, "21465", "FF Musterstadt Tagesalarm", "", ""},
        {lw::AlarmKind::Pocsag, "1234570", "Rettungsdienst Süd", "",
         "RD2 Verkehrsunfall B27, zwei Verletzte"},
        {lw::AlarmKind::Fms, "62351123", "HLF 20 Musterstadt", "Frei über Funk", ""},
        {lw::AlarmKind::Pocsag, "1234568", "Führungsdienst", "", "TH1 Baum auf Straße, Waldweg"},
    };
    const Sample& s = samples[i % std::size(samples)];
    lw::AlarmEvent e;
    e.kind = s.kind;
    e.stamp = {t.toString("dd.MM.yyyy").toStdString(), t.toString("hh:mm:ss").toStdString()};
    e.id = "shot-" + std::to_string(i);
    e.channel = 1;
    e.code = s.code;
    e.name = latin1(s.name);
    e.statusText = latin1(s.status);
    e.text = latin1(s.text);
    if (e.kind == lw::AlarmKind::Fms) {
        e.status = '3';
        e.direction = '0';
    } else if (e.kind == lw::AlarmKind::Pocsag) {
        e.function = i % 4;
        e.subAddress = static_cast<char>('A' + e.function);
    } else {
        e.alarmType = '1';
    }
    e.line = "SK1: " + e.code + "   " + e.stamp.date + " - " + e.stamp.time + "   " + e.name;
    e.lines = {e.line};
    if (!e.text.empty()) {
        e.lines.push_back("     " + e.text);
    }
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: leitwerk-history-shot OUT.png\n");
        return 2;
    }
    QTemporaryDir dir;
    {
        lw::HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        lw::HistoryWriter writer(options);
        // Back from an hour ago, a few minutes apart.
        QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
        for (int i = 0; i < 1234; ++i) {
            writer.alarm(alarm(i, t));
            t = t.addSecs(-(197 + (i * 37) % 300));
        }
    }
    lw::HistoryWindow window(dir.path().toStdString());
    window.show();
    const QDeadlineTimer deadline(10000);
    while ((window.model().rowCount() == 0 || !window.model().matches()) &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    window.table()->selectRow(2);
    const QDeadlineTimer settle(300);
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
