#include "core/folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace lw {

namespace {

QString lockPath(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).absoluteFilePath(kFolderLockName);
}

}  // namespace

FolderLock::FolderLock(const std::string& folder)
    : m_folder(QDir::toNativeSeparators(QDir(QString::fromStdString(folder)).absolutePath())
                   .toStdString()),
      m_file(lockPath(folder)) {
    // Held for months: its age says nothing. A holder that is gone is found by its process id.
    m_file.setStaleLockTime(0);
}

FolderLock::~FolderLock() = default;

FolderLock::Result FolderLock::acquire() {
    if (m_file.tryLock(0) || (takeOverDeadLock() && m_file.tryLock(0))) {
        m_message.clear();
        return Result::Held;
    }
    if (m_file.error() != QLockFile::LockFailedError) {
        m_message = "Sperrdatei " + QDir::toNativeSeparators(m_file.fileName()).toStdString() +
                    " kann nicht angelegt werden; ein zweites Leitwerk für diesen Ordner würde "
                    "nicht erkannt";
        return Result::Unavailable;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    m_file.getLockInfo(&pid, &host, &application);
    m_message = "Leitwerk läuft bereits für " + m_folder + " (Prozess " + std::to_string(pid);
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
        m_message += " auf " + host.toStdString();
    }
    m_message += ")";
    return Result::HeldByOther;
}

// Qt leaves two dead locks in place: one that names this very process (a container starts the
// program with the same process id every time) and one whose content is unreadable (killed
// between making and writing it). Removing goes through the native lock that a living holder
// keeps on the file, so a program that still runs never loses its lock here.
bool FolderLock::takeOverDeadLock() {
    if (m_file.error() != QLockFile::LockFailedError) {
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    const bool readable = m_file.getLockInfo(&pid, &host, &application);
    const bool mine = readable && pid == QCoreApplication::applicationPid() &&
                      host == QSysInfo::machineHostName();
    return (!readable || mine) && m_file.removeStaleLockFile();
}

}  // namespace lw
