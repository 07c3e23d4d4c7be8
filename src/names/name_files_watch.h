#pragma once
// Keeps the name tables in step with the name files while the program runs: a file changed,
// added or removed takes effect for the next alarm, without a restart. Every reading, the
// first one too, happens on a thread of its own, so that a large file or a slow share never
// holds up reception, and a reading that hangs never keeps the program from ending.
#include <QFileSystemWatcher>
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

    // `reloaded` gets every set of tables read, in this object's thread.
    NameFilesWatch(std::string folder, Reloaded reloaded);
    // Does not wait for a reading in flight: its tables are dropped when it ends.
    ~NameFilesWatch() override;

    // Starts the first reading and the watch; the tables come through `reloaded`.
    void start();

  private:
    struct Delivery;

    void fileChanged();
    void folderChanged();
    void readSoon(bool evenIfUnchanged);
    void startReading();
    void readingDone(std::shared_ptr<const NameTables> tables);
    void watchFiles();
    QString fingerprint() const;

    QString m_folder;
    Reloaded m_reloaded;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;  // editors write in several steps: read once they are done
    QTimer m_poll;    // where change notices do not arrive (network folders)
    // Shared with the reading threads, which outlive this object when a read hangs.
    std::shared_ptr<Delivery> m_delivery;
    QString m_seen;
    bool m_reading = false;
    bool m_force = false;
    bool m_again = false;
};

}  // namespace lw
