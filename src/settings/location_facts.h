#pragma once
// Reads what decides where telnet.ini and AW.dat live, and makes the chosen folders.
#include <optional>
#include <string>

#include "core/result.h"
#include "settings/file_locations.h"

namespace lw {

LocationFacts gatherLocationFacts(const std::string& programDir,
                                  const std::optional<std::string>& configDir);

// The locations for this program, where it was started from and with --config (configDir).
FileLocations locateFiles(const std::optional<std::string>& configDir);

// Creates the folders of the chosen locations that do not exist yet. Fails with a German
// message when one cannot be made.
Result<> makeLocationFolders(const FileLocations& locations);

}  // namespace lw
