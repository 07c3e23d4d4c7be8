#pragma once
// Keeps the name tables in step with the name files while the program runs: a file changed,
// added or removed takes effect for the next alarm, without a restart. Reading happens on a
// worker thread, so that a large file never holds up reception.
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "names/name_tables.h"

namespace lw {

class NameFilesWatch : public QObject {
  public:
    using Reloaded = std::function<void(std::shared_ptr<const NameTables>)>;

    // `reloaded` gets every set of tables read after a change, in this object's thread.
    NameFilesWatch(std::string folder, Reloaded reloaded);
    // Waits for a reading in flight.
    ~NameFilesWatch() override;

    // Reads the files now, in this thread, and starts watching them.
    std::shared_ptr<const NameTables> loadNow();

  private:
    void fileChanged();
    void folderChanged();
    void readSoon(bool evenIfUnchanged);
    void startReading();
    void readingDone();
    void watchFiles();
    QString fingerprint() const;

    QString m_folder;
    Reloaded m_reloaded;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;  // editors write in several steps: read once they are done
    QTimer m_poll;    // where change notices do not arrive (network folders)
    // The tables come back ready to share: copying them here would hold up reception.
    QFutureWatcher<std::shared_ptr<const NameTables>> m_reading;
    QString m_seen;
    bool m_force = false;
    bool m_again = false;
};

}  // namespace lw
