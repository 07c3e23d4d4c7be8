#pragma once
// The command input line: Return sends what the field shows, as one line, to the server.
#include <QKeyEvent>

#include "connection/client_parts.h"

namespace lw {

class CommandLine {
  public:
    explicit CommandLine(ClientParts parts) : m(std::move(parts)) {}

    // Runs for every key typed into edEingabe, before the field's own handling.
    void edEingabe_KeyPress(const QKeyEvent& key);

  private:
    ClientParts m;
};

}  // namespace lw
