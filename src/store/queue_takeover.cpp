/*
 * Decodes a binary queue file and moves the messages still waiting in it into the database.
 * takeOverOldQueue drives the work: readOldQueue picks its starting point with the position file,
 * walks the checksummed records and leaves out the dropped ones, then alarmOfMessage turns each
 * payload into an alarm where it can. Alarms and outbox rows go in under one transaction, and the
 * files are renamed only after its commit, so a failure up to then leaves both the database and
 * the files as they were.
 */
#include "store/queue_takeover.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <array>
#include <cstring>
#include <set>

#include "store/alarm_inserter.h"
#include "store/history_database.h"

namespace lw {

namespace {

// The layout the earlier versions wrote: a header ("LWMQ", version, generation), then records
// of length, CRC-32 and body; a body is a topic's length, the topic and the message, or, with
// the length 0xFFFF, a mark that the record at the offset that follows was dropped.
constexpr qint64 kHeaderSize = 16;
// Four bytes of length and four of CRC. The length counts the body alone, so a whole record takes
// 8 bytes more than it says.
constexpr qint64 kRecordHead = 8;
constexpr std::uint64_t kDropMark = 0xFFFF;
// Bounds the length read from a damaged stretch, so that no attempt at a record runs the CRC over
// more than 1 MiB.
constexpr std::uint32_t kMaxBody = 1 << 20;
// Position: two slots ("LWMP", serial, generation, offset, dropped, held, CRC-32), the newer
// valid one counts; the oldest versions wrote one record of magic, generation, offset, CRC-32.
constexpr qint64 kSlotSize = 48;
// 4 bytes of magic, 8 of generation, 8 of offset and 4 of CRC. The file's size alone tells this
// layout from the two slots.
constexpr qint64 kOldPositionSize = 24;

// The usual reflected CRC-32, a byte at a time through a table built on the first call. The text
// "123456789" gives 0xCBF43926, a quick check after any change here.
std::uint32_t crc32(const char* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// Reads a little-endian number of up to 8 bytes: 0x34 0x12 becomes 0x1234. The cast to unsigned
// char keeps a byte from 0x80 up from being sign-extended over the higher bits.
std::uint64_t get(const char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    }
    return value;
}

struct Position {
    std::uint64_t serial = 0;
    std::uint64_t generation = 0;
    qint64 offset = 0;
};

std::optional<Position> slotAt(const QByteArray& b, qint64 at) {
    if (b.size() < at + kSlotSize) {
        return std::nullopt;
    }
    const char* p = b.constData() + at;
    // The CRC covers the 44 bytes before it, magic included, so a half-written slot is rejected
    // and the other one can still count.
    if (std::memcmp(p, "LWMP", 4) != 0 || get(p + 44, 4) != crc32(p, 44)) {
        return std::nullopt;
    }
    return Position{get(p + 4, 8), get(p + 12, 8), static_cast<qint64>(get(p + 20, 8))};
}

std::optional<Position> positionOf(const QByteArray& b) {
    if (b.size() == kOldPositionSize) {
        const char* p = b.constData();
        if (std::memcmp(p, "LWMP", 4) == 0 && get(p + 20, 4) == crc32(p, 20)) {
            return Position{0, get(p + 4, 8), static_cast<qint64>(get(p + 12, 8))};
        }
        return std::nullopt;
    }
    // A file too short for the second slot still yields the first, as slotAt checks the size for
    // each. With both valid the higher serial wins; with neither the result is empty and the
    // caller starts behind the header.
    const std::optional<Position> a = slotAt(b, 0);
    const std::optional<Position> c = slotAt(b, kSlotSize);
    if (a && c) {
        return a->serial > c->serial ? a : c;
    }
    return a ? a : c;
}

// A file that cannot be opened gives an empty array, which positionOf treats like a missing
// position.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The size of a record at `at` whose length fits and whose CRC is right, else 0.
qint64 recordAt(const QByteArray& data, qint64 at) {
    const qint64 size = data.size();
    if (size - at < kRecordHead + 2) {
        return 0;
    }
    const char* p = data.constData() + at;
    const auto length = static_cast<std::uint32_t>(get(p, 4));
    // The bounds come before the CRC because the CRC reads `length` bytes: a wrong length must not
    // lead past the end of the data. The least body is 2 bytes, the topic's length.
    if (length < 2 || length > kMaxBody || length > size - at - kRecordHead ||
        get(p + 4, 4) != crc32(p + kRecordHead, length)) {
        return 0;
    }
    return kRecordHead + length;
}

QString folderFile(const std::string& folder, const char* name) {
    return QDir(QString::fromStdString(folder)).filePath(QString::fromLatin1(name));
}

}  // namespace

std::optional<OldQueue> readOldQueue(const std::string& folder) {
    const QString dataPath = folderFile(folder, kOldQueueName);
    if (!QFile::exists(dataPath)) {
        return std::nullopt;
    }
    const QByteArray data = readAll(dataPath);
    OldQueue queue;
    if (data.size() < kHeaderSize || std::memcmp(data.constData(), "LWMQ", 4) != 0) {
        queue.damaged = data.isEmpty() ? 0 : 1;
        return queue;
    }
    const std::uint64_t generation = get(data.constData() + 8, 8);
    qint64 at = kHeaderSize;
    const std::optional<Position> position =
        positionOf(readAll(folderFile(folder, kOldQueuePositionName)));
    // An offset means something only in the data file it was written for, hence the generation
    // check. If it does not match or lies outside the file, reading begins at the first record,
    // and alarms already stored are sorted out later by the insert.
    if (position && position->generation == generation && position->offset >= kHeaderSize &&
        position->offset <= data.size()) {
        at = position->offset;
    }
    std::vector<std::pair<qint64, OutboxMessage>> found;
    std::set<qint64> dropped;
    bool inDamage = false;
    while (at < data.size()) {
        const qint64 size = recordAt(data, at);
        if (size == 0) {
            // A damaged stretch ends where the next record checks out.
            queue.damaged += inDamage ? 0 : 1;
            inDamage = true;
            // Without a valid record its length cannot be used to skip, so the search moves on one
            // byte at a time. Twelve bad bytes between two good records thus count as one damaged
            // place, not twelve.
            ++at;
            continue;
        }
        inDamage = false;
        const char* body = data.constData() + at + kRecordHead;
        const qint64 length = size - kRecordHead;
        const std::uint64_t topicLength = get(body, 2);
        // A mark needs 2 bytes for 0xFFFF and 8 for the offset, hence the 10.
        if (topicLength == kDropMark && length >= 10) {
            dropped.insert(static_cast<qint64>(get(body + 2, 8)));
        } else if (static_cast<qint64>(topicLength) + 2 <= length) {
            // The message is whatever the topic leaves of the body: with a length of 17 and a
            // topic of 5 bytes, 17 - 2 - 5 = 10 bytes remain. The record's own offset is kept
            // because drop marks refer to it.
            found.push_back(
                {at, OutboxMessage{std::string(body + 2, topicLength),
                                   std::string(body + 2 + topicLength,
                                               static_cast<std::size_t>(length) - 2 -
                                                   static_cast<std::size_t>(topicLength))}});
        }
        at += size;
    }
    // Filtered only after the whole file is read, since a mark can stand behind the record it
    // names.
    for (auto& [offset, message] : found) {
        if (dropped.count(offset) == 0) {
            queue.messages.push_back(std::move(message));
        }
    }
    return queue;
}

// Text that is not a JSON object parses to an empty one, so the missing id ends it here. Other
// missing fields become empty strings, 0 or false and do not reject the alarm.
std::optional<HistoryAlarm> alarmOfMessage(const std::string& payload) {
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
    const QString type = json["type"].toString();
    const QString id = json["id"].toString();
    if (id.isEmpty() || (type != "zvei" && type != "fms" && type != "pocsag")) {
        return std::nullopt;
    }
    HistoryAlarm a;
    a.id = id.toStdString();
    const QDateTime time = QDateTime::fromString(json["timestamp"].toString(), Qt::ISODate);
    // Without a readable timestamp the time of the takeover stands in, for the moment and the
    // offset alike. The offset comes in seconds: 7200 becomes 120 minutes.
    a.timeMs = time.isValid() ? time.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    a.utcOffsetMinutes =
        (time.isValid() ? time : QDateTime::currentDateTime()).offsetFromUtc() / 60;
    a.channel = json["channel"].toInt();
    a.name = json["description"].toString().toStdString();
    a.repeat = json["duplicate"].toBool();
    a.raw = json["raw"].toString().toStdString();
    if (type == "zvei") {
        a.kind = AlarmKind::Zvei;
        a.code = json["zvei"].toString().toStdString();
        a.alarmType = json["alarmType"].toString().toStdString();
    } else if (type == "fms") {
        a.kind = AlarmKind::Fms;
        a.code = json["fms"].toString().toUpper().toStdString();
        a.fmsStatus = json["status"].toString().toStdString();
        a.fmsDirection = json["direction"].toString().toStdString();
        a.fmsTki = json["tsi"].toString().toStdString();
        a.statusText = json["statusText"].toString().toStdString();
        a.text = json["text"].toString().toStdString();
    } else {
        a.kind = AlarmKind::Pocsag;
        a.code = json["ric"].toString().toStdString();
        // -1 marks a function that is absent or not a number, which keeps it apart from a real
        // function 0.
        a.pocsagFunction = json["function"].isDouble() ? json["function"].toInt() : -1;
        a.text = json["msg"].toString().toStdString();
    }
    return a;
}

std::optional<std::string> takeOverOldQueue(QSqlDatabase& db, const std::string& folder,
                                            bool markCentral) {
    const std::optional<OldQueue> queue = readOldQueue(folder);
    if (!queue) {
        return std::nullopt;
    }
    const QString dataPath = folderFile(folder, kOldQueueName);
    // Used for each failure up to the commit: the rollback undoes all rows of this run, so the
    // next start can take the whole queue again.
    const auto failed = [&](const QSqlError& error) {
        db.rollback();
        return std::string("MQTT-Warteschlange ") + kOldQueueName +
               " konnte nicht in den Verlauf übernommen werden (" + reasonOf(error) +
               "); nächster Versuch beim nächsten Start";
    };
    if (QSqlError error; !beginWrite(db, error)) {
        return failed(error);
    }
    AlarmInserter inserter(db, markCentral);
    OutboxTable outbox(db);
    std::size_t taken = 0;
    for (const OutboxMessage& message : queue->messages) {
        std::optional<HistoryAlarm> alarm = alarmOfMessage(message.payload);
        // Stays true for a message that carries no alarm: it still goes into the outbox, with a
        // null rowid and an empty id.
        bool added = true;
        QVariant rowid;
        if (alarm) {
            if (!inserter.insert(*alarm, added)) {
                return failed(inserter.lastError());
            }
            rowid = QVariant::fromValue<qint64>(alarm->rowid);
        }
        // An alarm already stored was taken over before (a rename that failed).
        if (added) {
            if (!outbox.add(rowid, alarm ? alarm->id : std::string(), message)) {
                return failed(outbox.lastError());
            }
            ++taken;
        }
    }
    if (!db.commit()) {
        return failed(db.lastError());
    }
    const QString suffix = QString::fromUtf8(".übernommen");
    const QString positionPath = folderFile(folder, kOldQueuePositionName);
    // QFile::rename does not overwrite, so a file left from an earlier takeover has to go first.
    QFile::remove(dataPath + suffix);
    const bool renamed = QFile::rename(dataPath, dataPath + suffix);
    if (QFile::exists(positionPath)) {
        QFile::remove(positionPath + suffix);
        QFile::rename(positionPath, positionPath + suffix);
    }
    // Counts only what this run added: of five messages with two alarms already stored, the line
    // reports three.
    std::string line = std::string("MQTT-Warteschlange ") + kOldQueueName +
                       " übernommen: " + std::to_string(taken) +
                       " Alarme warten im Verlauf auf den Broker";
    if (queue->damaged > 0) {
        line += "; " + std::to_string(queue->damaged) + " beschädigte Stellen übergangen";
    }
    line += renamed ? std::string("; die alte Datei heißt jetzt ") + kOldQueueName + ".übernommen"
                    : std::string("; die alte Datei ließ sich nicht umbenennen - bitte löschen");
    return line;
}

}  // namespace lw
