/*
 * Rereads the name files once their changes have settled and hands the new tables to a callback.
 * Change notices and a periodic poll meet in one settle timer, whose expiry starts a worker
 * thread; its end renews the watches and delivers the tables. The first load has to come through
 * loadNow, which reads synchronously and starts both watching and polling.
 */
#include "settings/name_files_watch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "names/alias_file.h"
#include "names/fms_status_file.h"

namespace lw {

namespace {

constexpr int kSettleMs = 150;
constexpr int kPollMs = 5000;

QStringList nameFilePaths(const QString& folder) {
    QStringList paths;
    for (const AliasKind kind : {AliasKind::Zvei, AliasKind::Fms, AliasKind::Pocsag}) {
        paths << folder + "/" + QString::fromLatin1(aliasFileName(kind));
    }
    paths << folder + "/" + QString::fromLatin1(kFmsStatusFileName);
    return paths;
}

}  // namespace

NameFilesWatch::NameFilesWatch(std::string folder, Reloaded reloaded)
    : m_folder(QString::fromStdString(folder)), m_reloaded(std::move(reloaded)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    m_poll.setInterval(kPollMs);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { fileChanged(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
    connect(&m_settle, &QTimer::timeout, this, [this] { startReading(); });
    connect(&m_poll, &QTimer::timeout, this, [this] { readSoon(false); });
    connect(&m_reading, &QFutureWatcher<std::shared_ptr<const NameTables>>::finished, this,
            [this] { readingDone(); });
}

NameFilesWatch::~NameFilesWatch() {
    m_reading.waitForFinished();
}

std::shared_ptr<const NameTables> NameFilesWatch::loadNow() {
    // Taken before reading: a file changed during the load then differs from m_seen, and the next
    // poll catches it.
    m_seen = fingerprint();
    auto tables = std::make_shared<const NameTables>(loadNameTables(m_folder.toStdString()));
    watchFiles();
    m_poll.start();
    return tables;
}

void NameFilesWatch::fileChanged() {
    // The content changed, even when size and time of change happen to look the same.
    readSoon(true);
}

void NameFilesWatch::folderChanged() {
    // Any file of the folder: only a name file added, removed or replaced counts.
    readSoon(false);
}

void NameFilesWatch::readSoon(bool evenIfUnchanged) {
    // Stays set until a reading starts, so a later unforced notice can't cancel a forced one.
    m_force = m_force || evenIfUnchanged;
    if (m_force || fingerprint() != m_seen) {
        // Restarts a running timer: notices at 0, 100 and 200 ms lead to one reading at 350 ms.
        m_settle.start();
    }
}

void NameFilesWatch::startReading() {
    if (m_reading.isRunning()) {
        // The running reading may have missed this change; readingDone starts another and drops
        // the outdated tables.
        m_again = true;
        return;
    }
    m_force = false;
    m_seen = fingerprint();
    // The worker gets its own copy of the folder and touches no member.
    m_reading.setFuture(QtConcurrent::run([folder = m_folder.toStdString()] {
        return std::make_shared<const NameTables>(loadNameTables(folder));
    }));
}

void NameFilesWatch::readingDone() {
    // Editors replace a file by renaming a new one over it: the watch is on the old one.
    watchFiles();
    if (std::exchange(m_again, false)) {
        startReading();
        return;
    }
    m_reloaded(m_reading.result());
}

void NameFilesWatch::watchFiles() {
    if (!m_watcher.directories().contains(m_folder)) {
        m_watcher.addPath(m_folder);
    }
    for (const QString& path : nameFilePaths(m_folder)) {
        // A missing file can't be watched; the folder watch or the poll notices when it appears.
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path)) {
            m_watcher.addPath(path);
        }
    }
}

QString NameFilesWatch::fingerprint() const {
    QString print;
    for (const QString& path : nameFilePaths(m_folder)) {
        const QFileInfo info(path);
        // A missing file counts as "-;", so adding or removing one changes the result. The
        // metadata time also reveals a replacement with equal size and modification time.
        print += info.exists() ? QString("%1:%2:%3;")
                                     .arg(info.size())
                                     .arg(info.lastModified().toMSecsSinceEpoch())
                                     .arg(info.metadataChangeTime().toMSecsSinceEpoch())
                               : QString("-;");
    }
    return print;
}

}  // namespace lw
