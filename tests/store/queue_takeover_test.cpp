// The queue file an earlier version left (made by that version: old_queue/) is taken over once
// into the outbox with its alarms, in order, without what was acknowledged or dropped.
#include "store/queue_takeover.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <mutex>

#include "store/history_query.h"
#include "store/history_writer.h"

namespace lw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The earlier version's file: alarm 1 acknowledged, alarm 2 dropped from a full queue,
// alarm 3 acknowledged; alarms 4 to 7 wait.
QString copyOldQueue(const QTemporaryDir& dir) {
    for (const char* name : {kOldQueueName, kOldQueuePositionName}) {
        const QString to = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(LW_OLD_QUEUE_DIR "/") + name, to));
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    return dir.filePath(kOldQueueName);
}

struct Started {
    std::vector<std::string> lines;
    std::vector<std::string> payloadIds;
};

// A writer with forwarding on, as a start of the program makes it: its lines and its outbox.
Started start(const QTemporaryDir& dir) {
    std::mutex mutex;
    Started started;
    HistoryWriter::Options options;
    options.folder = dir.path().toStdString();
    options.report = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        started.lines.push_back(line);
    };
    options.outbox = [](const AlarmEvent& e) -> std::optional<OutboxMessage> {
        return OutboxMessage{"lw/alarm", e.id};
    };
    HistoryWriter writer(options);
    std::promise<std::vector<OutboxEntry>> answer;
    writer.fetchOutbox(0, 100, [&](std::vector<OutboxEntry> e) { answer.set_value(e); });
    for (const OutboxEntry& entry : answer.get_future().get()) {
        const std::optional<HistoryAlarm> alarm = alarmOfMessage(entry.message.payload);
        started.payloadIds.push_back(alarm ? alarm->id.substr(alarm->id.size() - 1) : "?");
    }
    writer.flush();
    return started;
}

TEST(QueueTakeover, WaitingAlarmsMoveIntoTheOutboxOnceWithTheirRows) {
    QTemporaryDir dir;
    const QString data = copyOldQueue(dir);
    const Started first = start(dir);
    EXPECT_THAT(first.payloadIds, ElementsAre("4", "5", "6", "7"));
    ASSERT_EQ(first.lines.size(), 1u);
    EXPECT_EQ(first.lines[0],
              "MQTT-Warteschlange mqtt-warteschlange.dat übernommen: 4 Alarme warten im Verlauf "
              "auf den Broker; die alte Datei heißt jetzt mqtt-warteschlange.dat.übernommen");
    EXPECT_FALSE(QFile::exists(data));
    EXPECT_TRUE(QFile::exists(data + QString::fromUtf8(".übernommen")));

    // Their rows, with the fields the message carried.
    HistoryQuery query(dir.path().toStdString());
    const Result<std::vector<HistoryAlarm>> rows = query.find({});
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 4u);
    const HistoryAlarm& pocsag = (*rows)[0];
    EXPECT_EQ(pocsag.kind, AlarmKind::Pocsag);
    EXPECT_EQ(pocsag.code, "1234567");
    EXPECT_EQ(pocsag.pocsagFunction, 2);
    EXPECT_EQ(pocsag.text, "Brand Gebäude Hauptstraße 1");
    EXPECT_EQ(localTimeText(pocsag), "01.03.2026 10:00:04");

    // The next start finds nothing to take; a file put back again adds nothing either.
    EXPECT_TRUE(start(dir).lines.empty());
    copyOldQueue(dir);
    const Started again = start(dir);
    EXPECT_THAT(again.payloadIds, ElementsAre("4", "5", "6", "7"));
    ASSERT_EQ(again.lines.size(), 1u);
    EXPECT_THAT(again.lines[0], HasSubstr("übernommen: 0 Alarme"));
}

TEST(QueueTakeover, DamagedRecordIsPassedOverAndTheRestTaken) {
    QTemporaryDir dir;
    const QString data = copyOldQueue(dir);
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("000000000005");
    ASSERT_GT(at, 0);
    bytes[at] = 'X';
    file.seek(0);
    file.write(bytes);
    file.close();

    const Started started = start(dir);
    EXPECT_THAT(started.payloadIds, ElementsAre("4", "6", "7"));
    ASSERT_EQ(started.lines.size(), 1u);
    EXPECT_THAT(started.lines[0], HasSubstr("3 Alarme warten im Verlauf auf den Broker; 1 "
                                            "beschädigte Stellen übergangen"));
}

}  // namespace
}  // namespace lw
