/*
 * Collects the messages about one file in the order they come. Those about rows are kept up to a
 * limit, those about the file without one, and take() closes the list with the number of rows
 * passed over.
 */
#include "names/file_problems.h"

#include <utility>

#include "core/cp1252_from_utf8.h"
#include "core/text.h"

namespace lw {

FileProblems::FileProblems(std::string_view fileName)
    : m_fileName(blankControls(std::string(fileName))) {}

void FileProblems::row(std::size_t line, std::string_view text) {
    // Counts on past the limit, as take() needs the excess.
    if (++m_rowMessages <= kMaxRowMessages) {
        m_messages.push_back(message(line, text));
    }
}

void FileProblems::file(std::size_t line, std::string_view text) {
    m_messages.push_back(message(line, text));
}

std::vector<std::string> FileProblems::take() {
    std::vector<std::string> out = std::move(m_messages);
    if (m_rowMessages > kMaxRowMessages) {
        out.push_back(message(0, std::to_string(m_rowMessages - kMaxRowMessages) +
                                     cp1252FromUtf8(" weitere fehlerhafte Zeilen übergangen")));
    }
    // A moved-from vector has no specified content; cleared, and with the count at 0, the object
    // can collect anew.
    m_messages.clear();
    m_rowMessages = 0;
    return out;
}

std::string FileProblems::message(std::size_t line, std::string_view text) const {
    std::string out = m_fileName;
    if (line != 0) {
        out += " Zeile ";
        out += std::to_string(line);
    }
    out += ": ";
    out += text;
    return out;
}

}  // namespace lw
