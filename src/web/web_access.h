#pragma once
// Who may use the web server: with a token, every request shows it (Authorization: Bearer) or
// the session a page URL's ?token= opened; the session's cookie holds a random id, never the
// token. Wrong attempts from one address are slowed down. Event thread; no I/O.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace lw {

class WebAccess {
  public:
    // After this many wrong attempts an address waits, twice as long after each further one.
    static constexpr int kFreeFailures = 5;
    static constexpr std::int64_t kFirstWaitMs = 1000;
    static constexpr std::int64_t kLongestWaitMs = 5 * 60 * 1000;
    // Bounds of what is kept: the oldest entry goes first when full.
    static constexpr int kMostAddresses = 1024;
    static constexpr int kMostSessions = 256;

    // token: empty: everyone may (the server only listens on loopback then).
    explicit WebAccess(std::string token);

    bool open() const { return m_token.isEmpty(); }

    // nullopt: the address may try now; else how many ms it must still wait.
    std::optional<std::int64_t> waiting(const QString& address, std::int64_t nowMs) const;
    // A presented token or session that was wrong: counted against the address.
    void failed(const QString& address, std::int64_t nowMs);

    // Addresses with wrong attempts on record.
    int addressesKept() const { return static_cast<int>(m_failures.size()); }

    // Whether `token` is the token, in time independent of where they differ.
    bool tokenMatches(const QByteArray& token) const;

    struct Session {
        QByteArray id;    // the cookie's value: 32 random bytes, hex
        QByteArray csrf;  // what a state-changing request of this session carries
    };
    // A new session (the oldest is dropped when there are kMostSessions).
    Session openSession();
    // The session with this cookie value, if it exists.
    std::optional<Session> session(const QByteArray& id) const;
    // What state-changing requests carry when the server is open (no token): a page reads it
    // from /api/sitzung, which a page of another site cannot.
    const QByteArray& openCsrf() const { return m_openCsrf; }

  private:
    struct Failures {
        int count = 0;
        std::int64_t untilMs = 0;
        std::uint64_t order = 0;
    };
    QByteArray m_token;
    QByteArray m_openCsrf;
    QHash<QString, Failures> m_failures;
    QHash<QByteArray, std::pair<QByteArray, std::uint64_t>> m_sessions;
    std::uint64_t m_order = 0;
};

// Both equal, in time that depends on their lengths only.
bool sameBytes(const QByteArray& a, const QByteArray& b);

// 32 random bytes from the system's source, in hex.
QByteArray randomHex();

}  // namespace lw
