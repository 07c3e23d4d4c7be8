#pragma once
// The messages about one name file, in German and in Windows-1252 like all of the client's
// text: "zvei.csv Zeile 7: ...".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class FileProblems {
  public:
    // Row messages beyond this many are only counted: a file of thousands of bad rows would
    // otherwise bury the one message that says what is wrong.
    static constexpr std::size_t kMaxRowMessages = 100;

    explicit FileProblems(std::string_view fileName);

    // A row that is left out; `text` is Windows-1252.
    void row(std::size_t line, std::string_view text);
    // Something about the file as a whole (line 0: no line to name); always reported.
    void file(std::size_t line, std::string_view text);

    // The messages in order, closed by the count of row messages left out, if any.
    std::vector<std::string> take();

  private:
    std::string message(std::size_t line, std::string_view text) const;

    std::string m_fileName;
    std::vector<std::string> m_messages;
    std::size_t m_rowMessages = 0;
};

}  // namespace lw
