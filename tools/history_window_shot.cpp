// leitwerk-history-shot OUT.png [STATISTICS.png]: the window "Verlauf" over a store of a month
// of made-up alarms, saved as a picture for the README, and its tab "Statistik". Run under Xvfb
// (see tools/screenshot.sh) for the desktop's fonts.
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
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
        char digit;
        const char* text;
    };
    static const Sample samples[] = {
        {lw::AlarmKind::Zvei, "21460", "FF Musterstadt Vollalarm", "", ' ', ""},
        {lw::AlarmKind::Fms, "62351123", "HLF 20 Musterstadt", "Einsatz übernommen", '3', ""},
        {lw::AlarmKind::Pocsag, "1234567", "Wehrführung Nord", "", ' ',
         "B3 Wohnungsbrand, Hauptstraße 12, Person vermisst"},
        {lw::AlarmKind::Fms, "62351311", "RTW 1-83-1", "Ankunft am Einsatzort", '4', ""},
        {lw::AlarmKind::Zvei, "21465", "FF Musterstadt Tagesalarm", "", ' ', ""},
        {lw::AlarmKind::Pocsag, "1234570", "Rettungsdienst Süd", "", ' ',
         "RD2 Verkehrsunfall B27, zwei Verletzte"},
        {lw::AlarmKind::Fms, "62351123", "HLF 20 Musterstadt", "Frei über Funk", '1', ""},
        {lw::AlarmKind::Pocsag, "1234568", "Führungsdienst", "", ' ',
         "TH1 Baum auf Straße, Waldweg"},
        {lw::AlarmKind::Fms, "62351311", "RTW 1-83-1", "Einsatzbereit auf Wache", '2', ""},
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
        e.status = s.digit;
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
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Usage: leitwerk-history-shot OUT.png [STATISTICS.png]\n");
        return 2;
    }
    QTemporaryDir dir;
    {
        lw::HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        lw::HistoryWriter writer(options);
        // A month back from an hour ago, more on some days than on others.
        QDateTime t = QDateTime::currentDateTime().addSecs(-3600);
        for (int i = 0; i < 1234; ++i) {
            writer.alarm(alarm(i, t));
            t = t.addSecs(-(600 + (i * 37) % 1200 + (t.date().day() % 7) * 500));
        }
        writer.flush();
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
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        return 1;
    }
    if (argc == 3) {
        window.resize(window.width(), 720);
        window.showStatistics(true);
        const QDeadlineTimer figures(20000);
        while (window.statisticsView().codesTable()->rowCount() == 0 && !figures.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        const QDeadlineTimer drawn(300);
        while (!drawn.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return window.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    return 0;
}
