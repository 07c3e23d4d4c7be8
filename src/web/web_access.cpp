/*
 * Checks tokens, hands out sessions and slows down addresses that guess wrong, all in memory. The
 * caller asks waiting() before it checks anything and reports a wrong attempt with failed(). Both
 * tables are bounded, and one shared counter, m_order, numbers their entries so that the oldest
 * can be found.
 */
#include "web/web_access.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace lw {

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Collects differing bits over the full length instead of leaving at the first one: 0x41
        // against 0x43 adds 0x02, and any bit left means unequal.
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

QByteArray randomHex() {
    // Eight words of 4 bytes give 32 bytes, so 64 hex characters.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex();
}

WebAccess::WebAccess(std::string token)
    : m_token(QByteArray::fromStdString(token)), m_openCsrf(randomHex()) {}

std::optional<std::int64_t> WebAccess::waiting(const QString& address, std::int64_t nowMs) const {
    const auto it = m_failures.constFind(address);
    if (it == m_failures.constEnd() || it->untilMs <= nowMs) {
        return std::nullopt;
    }
    return it->untilMs - nowMs;
}

void WebAccess::failed(const QString& address, std::int64_t nowMs) {
    // Room is made only for a new address; one already on record just counts on.
    if (!m_failures.contains(address) && m_failures.size() >= kMostAddresses) {
        // Prefer dropping one whose wait is over.
        auto spent = std::find_if(m_failures.begin(), m_failures.end(),
                                  [nowMs](const Failures& f) { return f.untilMs <= nowMs; });
        // Below kFreeFailures untilMs is still 0, so such an entry has no wait to lose.
        if (spent != m_failures.end() && spent->count < kFreeFailures) {
            m_failures.erase(spent);
        } else {
            auto oldest = m_failures.begin();
            for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
                if (it->order < oldest->order) {
                    oldest = it;
                }
            }
            m_failures.erase(oldest);
        }
    }
    Failures& f = m_failures[address];
    ++f.count;
    f.order = ++m_order;
    if (f.count >= kFreeFailures) {
        // The 5th failure waits 1000 ms, the 6th 2000, the 13th 256000; the 14th would be 512000
        // and is cut to 300000. Stopping at 20 doublings keeps the shift within 64 bits however
        // high the count goes.
        const int doublings = std::min(f.count - kFreeFailures, 20);
        f.untilMs = nowMs + std::min(kLongestWaitMs, kFirstWaitMs << doublings);
    }
}

bool WebAccess::tokenMatches(const QByteArray& token) const {
    if (m_token.isEmpty()) {
        return false;
    }
    // Digests of equal length: the comparison tells nothing about the token's length either.
    return sameBytes(QCryptographicHash::hash(token, QCryptographicHash::Sha256),
                     QCryptographicHash::hash(m_token, QCryptographicHash::Sha256));
}

WebAccess::Session WebAccess::openSession() {
    if (m_sessions.size() >= kMostSessions) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->second < oldest->second) {
                oldest = it;
            }
        }
        m_sessions.erase(oldest);
    }
    Session session{randomHex(), randomHex()};
    // Numbered once, at opening: using a session later does not make it younger.
    m_sessions.insert(session.id, {session.csrf, ++m_order});
    return session;
}

std::optional<WebAccess::Session> WebAccess::session(const QByteArray& id) const {
    if (id.isEmpty()) {
        return std::nullopt;
    }
    const auto it = m_sessions.constFind(id);
    if (it == m_sessions.constEnd()) {
        return std::nullopt;
    }
    return Session{it.key(), it->first};
}

}  // namespace lw
