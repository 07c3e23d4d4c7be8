/*
 * Runs the registered checks in rounds and reports only what differs from the round before. run()
 * collects the warnings without duplicates, compares them with m_current by identity, sends a line
 * to the sinks for each one gone or new, and then stores the new list. The change callback is
 * separate from the sinks and also hears of a mere change of text or order. The free functions
 * build the lines, the JSON message and its topic.
 */
#include "alerting/self_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <exception>

#include "alarms/alarm_payload.h"

namespace lw {

namespace {

bool contains(const std::vector<SelfTestWarning>& list, const SelfTestWarning& warning) {
    return std::any_of(list.begin(), list.end(), [&](const SelfTestWarning& w) {
        return w.identity() == warning.identity();
    });
}

}  // namespace

std::string selfTestAppearedLine(std::string_view text) {
    return "Selbsttest: " + std::string(text);
}

std::string selfTestGoneLine(std::string_view text) {
    return "Selbsttest behoben: " + std::string(text);
}

std::string selfTestPayload(const QDateTime& at, const std::vector<std::string>& warnings) {
    QJsonArray list;
    for (const std::string& warning : warnings) {
        list.append(QString::fromStdString(warning));
    }
    // A fixed offset is what makes the ISO text carry it.
    const QDateTime fixed = at.toOffsetFromUtc(at.offsetFromUtc());
    // QJsonObject keeps its keys sorted, so the output runs ok, warnungen, zeit whatever the order
    // here.
    const QJsonObject message{{QStringLiteral("zeit"), fixed.toString(Qt::ISODate)},
                              {QStringLiteral("ok"), warnings.empty()},
                              {QStringLiteral("warnungen"), list}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}

std::string selfTestTopic(std::string_view prefix) {
    return topicPrefix(prefix) + "/selbsttest";
}

SelfTest::SelfTest() {
    // The lambda holds `this` without a context object; that works because the timer is a member
    // and its connection ends with it.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { run(); });
}

void SelfTest::addCheck(Check check) {
    m_checks.push_back(std::move(check));
}

void SelfTest::addCheck(TextCheck check) {
    // Wrapped warnings have no key, so a text that changes counts as one warning gone and another
    // appeared.
    m_checks.push_back([check = std::move(check)] {
        const std::vector<std::string> texts = check();
        return std::vector<SelfTestWarning>(texts.begin(), texts.end());
    });
}

void SelfTest::addSink(Sink sink) {
    m_sinks.push_back(std::move(sink));
}

void SelfTest::start(int timerDivisor) {
    // Both limits matter: the inner one prevents dividing by zero, the outer one an interval of 0
    // for divisors above 60000. A divisor of 60 gives 1000 ms.
    m_timer.start(std::max(1, kSelfTestIntervalMs / std::max(1, timerDivisor)));
    // The first round runs at once, so checks and sinks should be added before start().
    run();
}

void SelfTest::run() {
    std::vector<SelfTestWarning> now;
    for (const Check& check : m_checks) {
        std::vector<SelfTestWarning> found;
        try {
            found = check();
        } catch (const std::exception& e) {
            found = {SelfTestWarning(std::string("Prüfung fehlgeschlagen: ") + e.what())};
        } catch (...) {
            found = {SelfTestWarning("Prüfung fehlgeschlagen")};
        }
        for (SelfTestWarning& warning : found) {
            // Two checks that say the same thing are one warning.
            if (!contains(now, warning)) {
                now.push_back(std::move(warning));
            }
        }
    }
    // Two empty lists count as unchanged, so a first round without warnings does not call
    // m_changed.
    bool changed = now.size() != m_current.size();
    for (const SelfTestWarning& old : m_current) {
        if (!contains(now, old)) {
            say(selfTestGoneLine(old.text));
        }
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!contains(m_current, now[i])) {
            say(selfTestAppearedLine(now[i].text));
        }
        // `!changed` also guards the index: lists of different length have already set it, so
        // m_current[i] is read only when both are equally long. A keyed text going from 87 to 86
        // MB sends no line but sets the flag.
        if (!changed &&
            (now[i].identity() != m_current[i].identity() || now[i].text != m_current[i].text)) {
            changed = true;
        }
    }
    // Stored before the callback, which gets its texts from warnings().
    m_current = std::move(now);
    if (changed && m_changed) {
        m_changed(warnings());
    }
}

std::vector<std::string> SelfTest::warnings() const {
    std::vector<std::string> texts;
    texts.reserve(m_current.size());
    for (const SelfTestWarning& warning : m_current) {
        texts.push_back(warning.text);
    }
    return texts;
}

void SelfTest::say(const std::string& line) {
    for (const Sink& sink : m_sinks) {
        sink(line);
    }
}

}  // namespace lw
