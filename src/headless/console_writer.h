#pragma once
// Writes text to one standard stream on a thread of its own, so that a reader that stalls or
// has gone never holds up the event thread. What waits to be written is bounded: beyond that,
// further lines are counted instead of kept, and once the reader takes again one line says how
// many are missing. Lines always go out whole, each piece of at most kPieceBytes bytes in one
// write (a pipe takes such a write in one piece even when another stream shares it), and never
// run together.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace lw {

class ConsoleWriter {
  public:
    static constexpr std::size_t kCapacity = 4 * 1024 * 1024;
    static constexpr std::size_t kPieceBytes = 4096;

    // Writes the bytes and returns how many got out; runs on the writer's thread and may
    // take as long as the reader does.
    using Sink = std::function<std::size_t(std::string_view bytes)>;
    // The line (with its LF) that says how many lines could not be written; called on either
    // thread, never after stop.
    using Notice = std::function<std::string(std::size_t missing)>;

    ConsoleWriter(Sink sink, Notice notice, std::size_t capacity = kCapacity);
    // finish with a second to spare.
    ~ConsoleWriter();
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    // Hands over whole lines, each ended by LF; never waits for the reader.
    void write(std::string_view lines);
    // Waits at most limit until everything handed over has been written; true when it has.
    bool waitWritten(std::chrono::milliseconds limit);
    // Takes no more lines; what is held goes on out. finish ends the writer.
    void stop();
    // Ends the writer: what is held gets up to limit to go out, then a writer still stuck
    // with its reader is left behind, so that it never keeps the program from ending.
    // True when everything got out. Later writes are dropped.
    bool finish(std::chrono::milliseconds limit);

  private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

}  // namespace lw
