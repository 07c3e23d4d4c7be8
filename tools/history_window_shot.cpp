// leitwerk-history-shot STORE OUT.png [STATISTICS.png]: the window "Verlauf" over the store
// verlauf.db in the folder STORE, saved as a picture for the README, and its tab "Statistik".
// tools/history-shot.sh fills a store from the simulator and runs it under Xvfb.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTableView>
#include <QTableWidget>
#include <cstdio>

#include "ui/history_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "Usage: leitwerk-history-shot STORE OUT.png [STATISTICS.png]\n");
        return 2;
    }
    lw::HistoryWindow window(argv[1]);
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
    if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) {
        return 1;
    }
    if (argc == 4) {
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
        return window.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    return 0;
}
