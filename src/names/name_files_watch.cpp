#include "names/name_files_watch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <mutex>
#include <system_error>
#include <thread>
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

// The way back from a reading thread: cleared when the watch goes, under the lock, so that a
// thread never posts to a watch that is gone.
struct NameFilesWatch::Delivery {
    std::mutex mutex;
    NameFilesWatch* watch = nullptr;
};

NameFilesWatch::NameFilesWatch(std::string folder, Reloaded reloaded)
    : m_folder(QString::fromStdString(folder)),
      m_reloaded(std::move(reloaded)),
      m_delivery(std::make_shared<Delivery>()) {
    m_delivery->watch = this;
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    m_poll.setInterval(kPollMs);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { fileChanged(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
    connect(&m_settle, &QTimer::timeout, this, [this] { startReading(); });
    connect(&m_poll, &QTimer::timeout, this, [this] { readSoon(false); });
}

NameFilesWatch::~NameFilesWatch() {
    const std::lock_guard lock(m_delivery->mutex);
    m_delivery->watch = nullptr;
}

void NameFilesWatch::start() {
    watchFiles();
    m_poll.start();
    startReading();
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
    m_force = m_force || evenIfUnchanged;
    if (m_force || fingerprint() != m_seen) {
        m_settle.start();
    }
}

void NameFilesWatch::startReading() {
    if (m_reading) {
        m_again = true;
        return;
    }
    m_force = false;
    m_seen = fingerprint();
    // Detached, owning copies of all it needs: a thread that hangs on a file (a share that
    // does not answer) is never waited for, not even when the program ends.
    try {
        std::thread([folder = m_folder.toStdString(), delivery = m_delivery] {
            auto tables = std::make_shared<const NameTables>(loadNameTables(folder));
            const std::lock_guard lock(delivery->mutex);
            if (NameFilesWatch* watch = delivery->watch) {
                QMetaObject::invokeMethod(
                    watch,
                    [watch, tables = std::move(tables)]() mutable {
                        watch->readingDone(std::move(tables));
                    },
                    Qt::QueuedConnection);
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had now: the next poll tries again.
        m_force = true;
        return;
    }
    m_reading = true;
}

void NameFilesWatch::readingDone(std::shared_ptr<const NameTables> tables) {
    m_reading = false;
    // Editors replace a file by renaming a new one over it: the watch is on the old one.
    watchFiles();
    if (std::exchange(m_again, false)) {
        startReading();
        return;
    }
    m_reloaded(std::move(tables));
}

void NameFilesWatch::watchFiles() {
    if (!m_watcher.directories().contains(m_folder)) {
        m_watcher.addPath(m_folder);
    }
    for (const QString& path : nameFilePaths(m_folder)) {
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path)) {
            m_watcher.addPath(path);
        }
    }
}

QString NameFilesWatch::fingerprint() const {
    QString print;
    for (const QString& path : nameFilePaths(m_folder)) {
        const QFileInfo info(path);
        print += info.exists() ? QString("%1:%2:%3;")
                                     .arg(info.size())
                                     .arg(info.lastModified().toMSecsSinceEpoch())
                                     .arg(info.metadataChangeTime().toMSecsSinceEpoch())
                               : QString("-;");
    }
    return print;
}

}  // namespace lw
