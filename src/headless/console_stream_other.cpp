/*
 * Writes through the stream's buffer; a failed flush counts as nothing written.
 */
#include "headless/console_stream.h"

namespace lw {

std::size_t writeToStream(std::FILE* stream, std::string_view bytes) {
    const std::size_t done = std::fwrite(bytes.data(), 1, bytes.size(), stream);
    return std::fflush(stream) == 0 ? done : 0;
}

}  // namespace lw
