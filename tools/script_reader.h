#pragma once
// The line format leitwerk-sim's and leitwerk-chaos's scripts share: one action a line, its
// word first, blank lines and "#" comments left out, CR LF line ends allowed; whole numbers;
// "repeat N" ... "end" blocks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::sim {

struct ScriptLine {
    std::size_t number = 0;  // 1-based
    std::string_view word;
    // The text after exactly one separator behind the word, every blank after it kept: a
    // POCSAG line without text ends in one.
    std::string_view payload;
    std::string_view argument;  // the payload without blanks around it
};

// "line N: message".
std::string scriptError(std::size_t line, const std::string& message);

// Hands each action line to take, which returns "" or what is wrong with it; stops at the
// first fault. "" or the fault as scriptError gives it.
std::string readScriptLines(std::string_view text,
                            const std::function<std::string(const ScriptLine&)>& take);

// Nine digits at most: eleven days of milliseconds or a billion repetitions, and never an
// overflow.
std::optional<std::uint64_t> parseScriptNumber(std::string_view s);

// Pairs each "repeat" with its "end", by their indexes in the script.
class RepeatBlocks {
  public:
    void open(std::size_t index) { m_open.push_back(index); }
    // The index of the repeat this end closes; nullopt for an end without repeat.
    std::optional<std::size_t> close();
    // The innermost repeat still open at the end of the script.
    std::optional<std::size_t> unclosed() const;

  private:
    std::vector<std::size_t> m_open;
};

}  // namespace lw::sim
