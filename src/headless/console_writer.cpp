#include "headless/console_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace lw {

namespace {

std::size_t countLines(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

struct ConsoleWriter::Shared {
    struct Piece {
        std::string text;
        // For a notice: the lines it reports, counted again when it cannot be written.
        std::size_t reports = 0;
    };

    Shared(Sink s, Notice n, std::size_t c)
        : sink(std::move(s)), notice(std::move(n)), capacity(c) {}

    // With the lock held: queues the notice for the lines missing so far when it fits.
    bool queueNotice() {
        if (missing == 0) {
            return true;
        }
        std::string text = notice(missing);
        if (bytes + text.size() > capacity) {
            return false;
        }
        bytes += text.size();
        queue.push_back({std::move(text), missing});
        missing = 0;
        return true;
    }

    const Sink sink;
    const Notice notice;
    const std::size_t capacity;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;
    std::deque<Piece> queue;
    // Queued and being written.
    std::size_t bytes = 0;
    std::size_t missing = 0;
    bool stopping = false;
};

ConsoleWriter::ConsoleWriter(Sink sink, Notice notice, std::size_t capacity)
    : m_shared(std::make_shared<Shared>(std::move(sink), std::move(notice), capacity)),
      m_thread([shared = m_shared] { run(shared); }) {}

ConsoleWriter::~ConsoleWriter() {
    finish(std::chrono::seconds(1));
}

void ConsoleWriter::run(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    for (;;) {
        Shared::Piece piece;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&s] { return !s.queue.empty() || s.stopping; });
            if (s.queue.empty()) {
                return;
            }
            piece = std::move(s.queue.front());
            s.queue.pop_front();
        }
        const std::size_t out = std::min(s.sink(piece.text), piece.text.size());
        {
            const std::lock_guard lock(s.mutex);
            s.bytes -= piece.text.size();
            if (out < piece.text.size()) {
                // A reader that has gone: the lines count as missing, a line cut off as well.
                const std::string_view rest = std::string_view(piece.text).substr(out);
                s.missing += piece.reports > 0 ? piece.reports : countLines(rest);
            } else if (s.queue.empty() && !s.stopping) {
                // The reader takes again and nothing new has come: the gap is told now. Not
                // once stopping: the notice may need what the owner takes with it at the end.
                s.queueNotice();
            }
        }
        s.written.notify_all();
    }
}

void ConsoleWriter::write(std::string_view lines) {
    Shared& s = *m_shared;
    {
        const std::lock_guard lock(s.mutex);
        while (!lines.empty()) {
            const std::size_t end = lines.find('\n');
            const std::size_t size = end == std::string_view::npos ? lines.size() : end + 1;
            const std::string_view line = lines.substr(0, size);
            lines.remove_prefix(size);
            if (s.stopping || !s.queueNotice() || s.bytes + line.size() > s.capacity) {
                ++s.missing;
                continue;
            }
            s.bytes += line.size();
            if (!s.queue.empty() && s.queue.back().reports == 0 &&
                s.queue.back().text.size() + line.size() <= kPieceBytes) {
                s.queue.back().text += line;
            } else {
                s.queue.push_back({std::string(line), 0});
            }
        }
    }
    s.wake.notify_one();
}

bool ConsoleWriter::waitWritten(std::chrono::milliseconds limit) {
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    return s.written.wait_for(lock, limit, [&s] { return s.bytes == 0; });
}

void ConsoleWriter::stop() {
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->stopping) {
            return;
        }
        m_shared->queueNotice();
        m_shared->stopping = true;
    }
    m_shared->wake.notify_one();
}

bool ConsoleWriter::finish(std::chrono::milliseconds limit) {
    if (!m_thread.joinable()) {
        return waitWritten(std::chrono::milliseconds(0));
    }
    stop();
    const bool done = waitWritten(limit);
    if (done) {
        m_thread.join();
    } else {
        // Stuck in a write nobody takes: it keeps what it needs and ends with the process.
        m_thread.detach();
    }
    return done;
}

}  // namespace lw
