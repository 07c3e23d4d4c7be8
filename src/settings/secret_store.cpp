#include "settings/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#ifdef LW_SECRET_SERVICE_LOCK_CHECK
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QList>
#include <QMap>
#endif
#include <memory>
#include <utility>

namespace lw {

namespace {

enum class JobEnd { Finished, TimedOut };

// Runs a job in a local event loop until it finishes or the timeout passes. User input is held
// back meanwhile, so that no second click can start the same handler again.
// A job that timed out is still pending inside QtKeychain and its backend will call back into
// it later; deleting it now would free memory still in use, so it is handed over to delete
// itself when it ends.
JobEnd runJob(std::unique_ptr<QKeychain::Job>& job, int timeoutMs) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);

    bool finished = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);

    timer.start(timeoutMs);
    job->start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (finished) {
        return JobEnd::Finished;
    }
    job->setAutoDelete(true);
    static_cast<void>(job.release());
    return JobEnd::TimedOut;
}

QString timeoutReason() {
    return QStringLiteral("Passwortspeicher antwortet nicht (Zeitüberschreitung)");
}

QString lockedReason() {
    return QStringLiteral("Passwortspeicher gesperrt");
}

// Short German reasons; the backend's own text is English and may be empty.
QString reasonFor(QKeychain::Error error) {
    switch (error) {
        case QKeychain::AccessDeniedByUser:
            return QStringLiteral("Zugriff auf den Passwortspeicher abgelehnt");
        case QKeychain::AccessDenied:
            return lockedReason();
        case QKeychain::CouldNotDeleteEntry:
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
        case QKeychain::OtherError:
        case QKeychain::EntryNotFound:
        case QKeychain::NoError:
            break;
    }
    return QStringLiteral("Passwortspeicher nicht erreichbar");
}

// On a locked keyring the Secret Service backend of QtKeychain reports an existing entry as
// "not found" (the unlock prompt fails unseen), which would log in with an empty password.
// The Secret Service itself lists items of locked collections without unlocking them; the
// attributes are the ones under which QtKeychain stores the entry.
bool entryIsInLockedKeyring(const QString& service, const QString& key, int timeoutMs) {
#ifdef LW_SECRET_SERVICE_LOCK_CHECK
    using Attributes = QMap<QString, QString>;
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(
        Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}});
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, timeoutMs);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!watcher.isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!watcher.isFinished()) {
        return false;
    }
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = watcher;
    return reply.isValid() && !reply.argumentAt<1>().isEmpty();
#else
    static_cast<void>(service);
    static_cast<void>(key);
    static_cast<void>(timeoutMs);
    return false;
#endif
}

Failure<QString> failure(QString reason) {
    return {std::move(reason)};
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QString key, int timeoutMs)
    : m_service(std::move(service)), m_key(std::move(key)), m_timeoutMs(timeoutMs) {}

SecretRead KeychainSecretStore::readPassword() {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(m_key);
    std::unique_ptr<QKeychain::Job> running = std::move(job);
    if (runJob(running, m_timeoutMs) == JobEnd::TimedOut) {
        return failure(timeoutReason());
    }
    switch (running->error()) {
        case QKeychain::NoError: {
            // Stored as raw bytes, so the 8-bit text comes back exactly as written.
            const QByteArray bytes =
                static_cast<QKeychain::ReadPasswordJob*>(running.get())->binaryData();
            return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        case QKeychain::EntryNotFound:
            if (entryIsInLockedKeyring(m_service, m_key, m_timeoutMs)) {
                return failure(lockedReason());
            }
            return std::string();
        default:
            return failure(reasonFor(running->error()));
    }
}

SecretWrite KeychainSecretStore::writePassword(const std::string& password) {
    // An empty password is stored as an empty entry rather than deleted: on a locked keyring
    // a delete reports success and leaves the old password in place, a write fails visibly.
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(m_key);
    job->setBinaryData(QByteArray(password.data(), static_cast<qsizetype>(password.size())));
    std::unique_ptr<QKeychain::Job> running = std::move(job);
    if (runJob(running, m_timeoutMs) == JobEnd::TimedOut) {
        return failure(timeoutReason());
    }
    if (running->error() == QKeychain::NoError) {
        return {};
    }
    return failure(reasonFor(running->error()));
}

}  // namespace lw
