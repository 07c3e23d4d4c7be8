#include "forward/disk_queue.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace lw {

namespace {

constexpr char kDataMagic[4] = {'L', 'W', 'M', 'Q'};
constexpr char kPositionMagic[4] = {'L', 'W', 'M', 'P'};
constexpr std::uint32_t kVersion = 1;
constexpr qint64 kHeaderSize = 16;
constexpr qint64 kRecordHead = 8;
// An alarm's message is a few kilobytes at most; a larger length is a damaged record.
constexpr std::uint32_t kMaxBody = 1 << 20;
// Rewriting pays off once this much of the file is acknowledged or dropped.
constexpr qint64 kRewriteAt = 1 << 20;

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

void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint64_t get(const char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    }
    return value;
}

std::string record(const std::string& topic, const std::string& payload) {
    std::string body;
    body.reserve(2 + topic.size() + payload.size());
    put(body, topic.size(), 2);
    body += topic;
    body += payload;
    std::string out;
    out.reserve(kRecordHead + body.size());
    put(out, body.size(), 4);
    put(out, crc32(body.data(), body.size()), 4);
    out += body;
    return out;
}

// Marks the record at `offset` as dropped from a full queue, so that a restart does not bring
// it back in front of newer alarms.
constexpr std::uint64_t kDropMark = 0xFFFF;

// It carries the number dropped in this episode so far, so that a restart still knows it.
std::string dropRecord(qint64 offset, std::size_t droppedSoFar) {
    std::string body;
    put(body, kDropMark, 2);
    put(body, static_cast<std::uint64_t>(offset), 8);
    put(body, droppedSoFar, 8);
    std::string out;
    put(out, body.size(), 4);
    put(out, crc32(body.data(), body.size()), 4);
    out += body;
    return out;
}

std::string header(std::uint64_t generation) {
    std::string out(kDataMagic, 4);
    put(out, kVersion, 4);
    put(out, generation, 8);
    return out;
}

// The position file holds two slots written in turn, in place: a killed process keeps what it
// wrote, and a write torn by a power cut spoils one slot only, the older position standing.
// Slot: magic, serial, generation, offset, dropped in the current episode, alarms held only in
// memory, CRC-32. Written in place, a slot needs no new space on a full disk.
constexpr qint64 kSlotSize = 48;
// Before the slots: one record of magic, generation, offset, CRC-32, replaced as a whole.
constexpr qint64 kOldPositionSize = 24;

struct Position {
    std::uint64_t serial = 0;
    std::uint64_t generation = 0;
    qint64 offset = 0;
    std::uint64_t dropped = 0;
    std::uint64_t held = 0;
};

std::optional<Position> readSlot(const QByteArray& b, qint64 at) {
    if (b.size() < at + kSlotSize) {
        return std::nullopt;
    }
    const char* p = b.constData() + at;
    if (std::memcmp(p, kPositionMagic, 4) != 0 || get(p + 44, 4) != crc32(p, 44)) {
        return std::nullopt;
    }
    return Position{get(p + 4, 8), get(p + 12, 8), static_cast<qint64>(get(p + 20, 8)),
                    get(p + 28, 8), get(p + 36, 8)};
}

std::optional<Position> readPosition(const QByteArray& b) {
    if (b.size() == kOldPositionSize) {
        const char* p = b.constData();
        if (std::memcmp(p, kPositionMagic, 4) == 0 && get(p + 20, 4) == crc32(p, 20)) {
            return Position{0, get(p + 4, 8), static_cast<qint64>(get(p + 12, 8)), 0, 0};
        }
        return std::nullopt;
    }
    const std::optional<Position> a = readSlot(b, 0);
    const std::optional<Position> c = readSlot(b, kSlotSize);
    if (a && c) {
        return a->serial > c->serial ? a : c;
    }
    return a ? a : c;
}

std::string slot(const Position& position) {
    std::string bytes(kPositionMagic, 4);
    put(bytes, position.serial, 8);
    put(bytes, position.generation, 8);
    put(bytes, static_cast<std::uint64_t>(position.offset), 8);
    put(bytes, position.dropped, 8);
    put(bytes, position.held, 8);
    put(bytes, crc32(bytes.data(), bytes.size()), 4);
    return bytes;
}

// A record that checks out at `at`: its length fits the file, its CRC is right and its body
// is a message or a drop mark. Returns the record's whole size, or 0.
qint64 validRecordAt(const char* data, qint64 size, qint64 at) {
    if (size - at < kRecordHead + 2) {
        return 0;
    }
    const auto length = static_cast<std::uint32_t>(get(data + at, 4));
    if (length < 2 || length > kMaxBody || length > size - at - kRecordHead) {
        return 0;
    }
    const char* body = data + at + kRecordHead;
    const std::uint64_t topicLength = get(body, 2);
    const bool drop = topicLength == kDropMark && (length == 10 || length == 18);
    if (!drop && (topicLength == kDropMark || topicLength + 2 > length)) {
        return 0;
    }
    if (get(data + at + 4, 4) != crc32(body, length)) {
        return 0;
    }
    return kRecordHead + length;
}

// How many records the damaged bytes from `from` to `to` held: as many as their lengths give
// when these lead exactly to `to`, else one.
std::size_t recordsIn(const char* data, qint64 from, qint64 to) {
    std::size_t n = 0;
    for (qint64 at = from; at < to; ++n) {
        if (to - at < kRecordHead ||
            static_cast<qint64>(get(data + at, 4)) > to - at - kRecordHead) {
            return 1;
        }
        at += kRecordHead + static_cast<qint64>(get(data + at, 4));
    }
    return std::max<std::size_t>(n, 1);
}

std::uint64_t newGeneration(std::uint64_t old) {
    std::uint64_t g = QRandomGenerator::system()->generate64();
    return g == old ? g + 1 : g;
}

}  // namespace

DiskQueue::DiskQueue(std::string folder, std::size_t limit, Report report)
    : m_folder(std::move(folder)), m_limit(limit == 0 ? 1 : limit), m_report(std::move(report)) {}

DiskQueue::~DiskQueue() {
    sync();
}

void DiskQueue::say(const std::string& line) {
    if (m_report) {
        m_report(line);
    }
}

void DiskQueue::startNewFile() {
    m_generation = newGeneration(m_generation);
    QSaveFile file(QDir(QString::fromStdString(m_folder)).filePath(kDataName));
    const std::string head = header(m_generation);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(head.data(), kHeaderSize) != kHeaderSize || !file.commit()) {
        m_writeFailed = true;
    }
    m_end = kHeaderSize;
}

void DiskQueue::setAside(const QString& dataPath) {
    // Not ours, damaged at the start or not readable: kept for a look, never sent.
    const QString aside =
        dataPath + ".defekt-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QFile::rename(dataPath, aside);
    say("MQTT-Warteschlange " + dataPath.toStdString() + " unlesbar, beiseitegelegt als " +
        aside.toStdString());
}

void DiskQueue::open() {
    const QDir dir(QString::fromStdString(m_folder));
    dir.mkpath(".");
    const QString dataPath = dir.filePath(kDataName);

    // Where the last run had got to.
    std::optional<Position> position;
    {
        QFile pos(dir.filePath(kPositionName));
        if (pos.open(QIODevice::ReadOnly)) {
            position = readPosition(pos.read(2 * kSlotSize));
        }
    }
    std::optional<std::uint64_t> droppedInFile;  // the count of the last drop mark
    bool heldReported = false;
    if (position) {
        m_serial = position->serial;
        if (position->held > 0) {
            say("MQTT-Warteschlange: " + std::to_string(position->held) +
                " Alarme waren beim letzten Ende nur im Speicher (Datenträger voll oder nicht "
                "beschreibbar) und wurden nicht weitergeleitet; für Platz im Ordner " +
                m_folder + " sorgen");
            heldReported = true;
        }
    }

    std::vector<std::pair<qint64, qint64>> records;  // offset, size
    std::vector<qint64> dropped;
    QFile data(dataPath);
    qint64 cutAt = -1;
    std::size_t damaged = 0;
    if (data.open(QIODevice::ReadOnly)) {
        QByteArray copy;
        qint64 size = data.size();
        const char* bytes = nullptr;
        if (uchar* mapped = size > 0 ? data.map(0, size) : nullptr) {
            bytes = reinterpret_cast<const char*>(mapped);
        } else {
            copy = data.readAll();
            bytes = copy.constData();
            size = copy.size();
        }
        if (size >= kHeaderSize && std::memcmp(bytes, kDataMagic, 4) == 0 &&
            get(bytes + 4, 4) == kVersion) {
            m_generation = get(bytes + 8, 8);
            qint64 at = kHeaderSize;
            while (at < size) {
                const qint64 length = validRecordAt(bytes, size, at);
                if (length == 0) {
                    // Damaged: it costs only itself when a record that checks out follows.
                    qint64 next = at + 1;
                    while (next < size && validRecordAt(bytes, size, next) == 0) {
                        ++next;
                    }
                    if (next < size) {
                        damaged += recordsIn(bytes, at, next);
                        at = next;
                        continue;
                    }
                    // Cut off by a crash: new records go where it began.
                    say("MQTT-Warteschlange: unvollständigen Eintrag am Ende von " +
                        dataPath.toStdString() + " verworfen");
                    cutAt = at;
                    break;
                }
                const char* body = bytes + at + kRecordHead;
                if (get(body, 2) == kDropMark) {
                    dropped.push_back(static_cast<qint64>(get(body + 2, 8)));
                    if (length == kRecordHead + 18) {
                        droppedInFile = get(body + 10, 8);
                    }
                } else {
                    records.emplace_back(at, length);
                }
                at += length;
            }
            m_end = at;
        } else if (size > 0) {
            data.close();
            setAside(dataPath);
        }
    } else if (data.exists()) {
        // Replacing it with a new queue would lose what it holds.
        setAside(dataPath);
    }
    if (data.isOpen()) {
        data.close();
    }
    if (damaged > 0) {
        // Kept as it was for a look before the rewrite below leaves out what is damaged.
        const QString kept =
            dataPath + ".defekt-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
        QFile::copy(dataPath, kept);
        say("MQTT-Warteschlange: " + std::to_string(damaged) + " beschädigte Einträge übergangen");
        say("MQTT-Warteschlange: die beschädigte Datei bleibt als " + kept.toStdString() +
            " erhalten");
        m_rewriteDue = true;
    }
    // New records must not follow the torn one; failing that, rewrite() makes a clean file.
    if (cutAt >= 0 && !QFile::resize(dataPath, cutAt)) {
        m_writeFailed = true;
    }
    if (m_end < kHeaderSize) {
        startNewFile();
        records.clear();
    }
    // Drop marks are newer than the position when there are any: a rewrite leaves none.
    m_dropped = static_cast<std::size_t>(droppedInFile ? *droppedInFile
                                                       : (position ? position->dropped : 0));

    std::size_t first = 0;
    if (position && position->generation == m_generation) {
        // Everything before the position is acknowledged, also when the record it names is
        // the damaged one.
        first = static_cast<std::size_t>(
            std::lower_bound(records.begin(), records.end(), position->offset,
                             [](const auto& r, qint64 offset) { return r.first < offset; }) -
            records.begin());
    }
    std::sort(dropped.begin(), dropped.end());
    for (std::size_t i = first; i < records.size(); ++i) {
        if (std::binary_search(dropped.begin(), dropped.end(), records[i].first)) {
            continue;
        }
        Entry e;
        e.seq = m_nextSeq++;
        e.offset = records[i].first;
        e.size = records[i].second;
        m_liveBytes += e.size;
        m_entries.push_back(std::move(e));
    }
    m_dirty = first > 0 || m_rewriteDue || heldReported;
    while (m_entries.size() > m_limit) {
        m_liveBytes -= m_entries.front().size;
        m_entries.pop_front();
        if (m_dropped++ == 0) {
            say("MQTT-Warteschlange voll (" + std::to_string(m_limit) +
                " Alarme): die ältesten werden verworfen");
        }
        m_dirty = true;
    }

    m_file.setFileName(dataPath);
    m_reader.setFileName(dataPath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
        !m_reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_writeFailed = true;
    }
    if (m_writeFailed) {
        say("MQTT-Warteschlange " + dataPath.toStdString() +
            " kann nicht geschrieben werden; Alarme bleiben nur im Speicher, bis der Ordner "
            "beschreibbar ist");
    }
    if (m_dropped > 0 && m_entries.size() < m_limit) {
        endDropEpisode();
    }
    if (m_rewriteDue) {
        sync();
    }
}

void DiskQueue::endDropEpisode() {
    say("MQTT-Warteschlange wieder frei; " + std::to_string(m_dropped) +
        " ältere Alarme wurden nicht weitergeleitet");
    m_dropped = 0;
    m_dirty = true;
    // A mark that matches no record: the count a restart finds is 0 again.
    appendDropMark(0);
}

void DiskQueue::appendDropMark(qint64 offset) {
    if (m_writeFailed) {
        return;  // the position written after the next rewrite carries the count
    }
    const std::string mark = dropRecord(offset, m_dropped);
    const auto size = static_cast<qint64>(mark.size());
    if (m_file.write(mark.data(), size) == size) {
        m_end += size;
    } else {
        m_file.resize(m_end);
    }
}

void DiskQueue::push(const std::string& topic, const std::string& payload) {
    if (m_entries.size() >= m_limit) {
        dropOldestWaiting();
    }
    Entry e;
    e.seq = m_nextSeq++;
    std::string bytes = record(topic, payload);
    e.size = static_cast<qint64>(bytes.size());
    if (!m_writeFailed) {
        const qint64 written = m_file.write(bytes.data(), e.size);
        if (written == e.size) {
            e.offset = m_end;
            m_end += e.size;
            m_liveBytes += e.size;
        } else {
            // What was written of it must not stand before the next record.
            m_file.resize(m_end);
            m_writeFailed = true;
            say("MQTT-Warteschlange " + m_file.fileName().toStdString() +
                " kann nicht geschrieben werden; Alarme bleiben nur im Speicher, bis der Ordner "
                "beschreibbar ist");
        }
    }
    if (e.offset < 0) {
        e.memory = std::move(bytes);
    }
    m_entries.push_back(std::move(e));
    if (m_entries.back().offset < 0) {
        // Their number at least reaches the disk, so that a kill before there is room again
        // is reported at the next start instead of losing them unseen.
        m_dirty = true;
        writePosition();
    }
}

void DiskQueue::dropOldestWaiting() {
    if (m_handedOut >= m_entries.size()) {
        return;
    }
    const auto it = m_entries.begin() + static_cast<std::ptrdiff_t>(m_handedOut);
    const bool first = m_dropped++ == 0;
    if (it->offset >= 0) {
        m_liveBytes -= it->size;
        appendDropMark(it->offset);
    }
    m_entries.erase(it);
    if (first) {
        say("MQTT-Warteschlange voll (" + std::to_string(m_limit) +
            " Alarme): die ältesten werden verworfen, bis der Broker wieder erreichbar ist");
    }
    m_dirty = true;
}

bool DiskQueue::readRecord(const Entry& entry, std::string& bytes) {
    if (entry.offset < 0) {
        bytes = entry.memory;
        return true;
    }
    bytes.resize(static_cast<std::size_t>(entry.size));
    return m_reader.seek(entry.offset) && m_reader.read(bytes.data(), entry.size) == entry.size;
}

std::optional<DiskQueue::Message> DiskQueue::takeNext() {
    while (m_handedOut < m_entries.size()) {
        Entry& e = m_entries[m_handedOut];
        std::string bytes;
        if (readRecord(e, bytes) && bytes.size() >= kRecordHead + 2) {
            const std::size_t topicLength = get(bytes.data() + kRecordHead, 2);
            if (kRecordHead + 2 + topicLength <= bytes.size()) {
                ++m_handedOut;
                return Message{e.seq, bytes.substr(kRecordHead + 2, topicLength),
                               bytes.substr(kRecordHead + 2 + topicLength)};
            }
        }
        // Changed under us on disk: skipped rather than blocking every later alarm.
        say("MQTT-Warteschlange: Eintrag nicht lesbar, übersprungen");
        if (e.offset >= 0) {
            m_liveBytes -= e.size;
        }
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_handedOut));
        m_dirty = true;
    }
    return std::nullopt;
}

void DiskQueue::acknowledge(std::uint64_t seq) {
    for (std::size_t i = 0; i < m_handedOut; ++i) {
        if (m_entries[i].seq == seq) {
            m_entries[i].acked = true;
            break;
        }
    }
    while (!m_entries.empty() && m_entries.front().acked) {
        if (m_entries.front().offset >= 0) {
            m_liveBytes -= m_entries.front().size;
        }
        m_entries.pop_front();
        --m_handedOut;
        m_dirty = true;
    }
    if (m_dropped > 0 && m_entries.size() < m_limit) {
        endDropEpisode();
    }
}

bool DiskQueue::writePosition() {
    qint64 offset = m_end;
    for (const Entry& e : m_entries) {
        if (e.offset >= 0) {
            offset = e.offset;
            break;
        }
    }
    if (!m_position.isOpen()) {
        m_position.setFileName(QDir(QString::fromStdString(m_folder)).filePath(kPositionName));
        if (!m_position.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            return false;
        }
    }
    std::uint64_t held = 0;
    for (const Entry& e : m_entries) {
        held += e.offset < 0 ? 1 : 0;
    }
    const Position position{m_serial + 1, m_generation, offset, m_dropped, held};
    const std::string bytes = slot(position);
    // Never over the slot written last: that one stands if this write is torn.
    if (!m_position.seek(static_cast<qint64>(position.serial % 2) * kSlotSize) ||
        m_position.write(bytes.data(), kSlotSize) != kSlotSize) {
        return false;
    }
    m_serial = position.serial;
    return true;
}

bool DiskQueue::rewrite() {
    const QString dataPath = QDir(QString::fromStdString(m_folder)).filePath(kDataName);
    const std::uint64_t generation = newGeneration(m_generation);
    QSaveFile file(dataPath);
    // Unbuffered: a buffered QSaveFile loses a short write on a full disk and commits a cut
    // file in place of the whole queue.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    std::string bytes = header(generation);
    bool ok = file.write(bytes.data(), kHeaderSize) == kHeaderSize;
    std::vector<qint64> offsets;
    offsets.reserve(m_entries.size());
    qint64 at = kHeaderSize;
    for (const Entry& e : m_entries) {
        ok = ok && readRecord(e, bytes) &&
             file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                 static_cast<qint64>(bytes.size());
        offsets.push_back(at);
        at += e.size;
    }
    if (!ok || file.size() != at || !file.commit()) {
        return false;
    }
    m_generation = generation;
    m_end = at;
    m_liveBytes = at - kHeaderSize;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i].offset = offsets[i];
        m_entries[i].memory.clear();
        m_entries[i].memory.shrink_to_fit();
    }
    // The old handles still see the file that was replaced.
    m_file.close();
    m_reader.close();
    m_writeFailed =
        !m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
        !m_reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return !m_writeFailed;
}

void DiskQueue::sync() {
    if (!m_dirty && !m_writeFailed) {
        return;
    }
    const qint64 dead = m_end - kHeaderSize - m_liveBytes;
    const bool due = m_writeFailed || m_rewriteDue || (m_entries.empty() && m_end > kHeaderSize) ||
                     (dead > kRewriteAt && dead > m_liveBytes);
    if (due) {
        if (!rewrite()) {
            return;  // tried again on the next call; the old file still holds everything
        }
        m_rewriteDue = false;
        if (m_writeFailed) {
            return;
        }
    }
    if (writePosition()) {
        m_dirty = false;
    }
}

}  // namespace lw
