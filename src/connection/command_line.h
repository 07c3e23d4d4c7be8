#pragma once
// The command input line: Return sends what the field shows, as one line, to the server.
#include "connection/client_parts.h"

namespace lw {

class CommandLine {
  public:
    explicit CommandLine(ClientParts parts) : m(std::move(parts)) {}

    // The code of every character typed into edEingabe (13 for Return), before the field's
    // own handling.
    void edEingabe_KeyPress(int keyAscii);

  private:
    ClientParts m;
};

}  // namespace lw
