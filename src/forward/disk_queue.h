#pragma once
// The alarms on their way to the broker, kept on disk so that neither a broker away for hours
// nor a killed process loses one.
//
// Files in the queue's folder:
//   mqtt-warteschlange.dat  a header ("LWMQ", version, generation) and records appended in
//                           order: length, CRC-32, then the topic's length, topic and message;
//                           a topic length of 0xFFFF marks instead the record at the offset
//                           that follows as dropped from a full queue, with the number dropped
//                           so far. A damaged record is skipped: the next one whose length and
//                           CRC check out follows it.
//   mqtt-warteschlange.pos  generation and offset of the first record not yet acknowledged and
//                           the number dropped, in two slots written in turn in place.
// A record is appended with one write, without waiting for the disk: a killed process keeps
// it, a power cut may cut the last one, which the next start drops. When everything is
// acknowledged, or most of the file is, the file is rewritten with the records still pending
// under a new generation, so an old offset never points into a new file.
#include <QFile>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace lw {

class DiskQueue {
  public:
    using Report = std::function<void(const std::string&)>;

    struct Message {
        std::uint64_t seq = 0;  // for acknowledge()
        std::string topic;
        std::string payload;
    };

    // `limit`: the most messages kept; beyond it the oldest not yet handed out is dropped.
    // `report` gets German lines for AW.dat: a dropped torn record, damaged records skipped, a
    // full queue (once an episode, and the number dropped when there is room again, also after
    // a restart), a file that cannot be written.
    DiskQueue(std::string folder, std::size_t limit, Report report);
    ~DiskQueue();
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    // Takes over what an earlier run left, in order. Call once, before anything else.
    void open();

    // Appends a message. Never throws; when the file cannot be written the message is kept in
    // memory until the next rewrite of the file succeeds.
    void push(const std::string& topic, const std::string& payload);

    // The oldest message not yet handed out; handed out it waits for acknowledge().
    std::optional<Message> takeNext();
    // The broker has it (or it can never be sent): it leaves the queue.
    void acknowledge(std::uint64_t seq);

    std::size_t pending() const { return m_entries.size(); }
    // The file could not be written: alarms wait in memory until sync() succeeds.
    bool writeFailed() const { return m_writeFailed; }
    std::size_t handedOut() const { return m_handedOut; }

    // Writes the acknowledged position and rewrites the file when that is due. Cheap when
    // nothing changed; call from a timer and before the end.
    void sync();

    static constexpr const char* kDataName = "mqtt-warteschlange.dat";
    static constexpr const char* kPositionName = "mqtt-warteschlange.pos";

  private:
    struct Entry {
        std::uint64_t seq = 0;
        qint64 offset = -1;  // of the record in the file; -1: only in memory
        qint64 size = 0;     // of the whole record
        bool acked = false;
        std::string memory;  // the record itself when it is not in the file
    };

    bool readRecord(const Entry& entry, std::string& record);
    void appendDropMark(qint64 offset);
    void endDropEpisode();
    bool rewrite();
    bool writePosition();
    void startNewFile();
    void setAside(const QString& dataPath);
    void dropOldestWaiting();
    void say(const std::string& line);

    std::string m_folder;
    std::size_t m_limit;
    Report m_report;
    QFile m_file;  // appends
    QFile m_reader;
    QFile m_position;            // written in place
    std::uint64_t m_serial = 0;  // of the position slot written last
    std::uint64_t m_generation = 0;
    qint64 m_end = 0;  // of the valid data
    qint64 m_liveBytes = 0;
    std::deque<Entry> m_entries;
    std::size_t m_handedOut = 0;  // a prefix of m_entries
    std::uint64_t m_nextSeq = 1;
    bool m_dirty = false;
    bool m_writeFailed = false;
    bool m_rewriteDue = false;  // damaged records must leave the file
    std::size_t m_dropped = 0;  // in the current episode of a full queue; kept across restarts
};

}  // namespace lw
