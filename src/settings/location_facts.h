#pragma once
// Reads what decides where telnet.ini and AW.dat live, and makes the chosen folders.
#include <optional>
#include <string>

#include "core/result.h"
#include "settings/file_locations.h"

namespace lw {

LocationFacts gatherLocationFacts(const std::string& programDir,
                                  const std::optional<std::string>& configDir,
                                  const std::optional<std::string>& dataDir);

// The locations for this program, where it was started from, with --config (configDir) and
// --daten (dataDir).
FileLocations locateFiles(const std::optional<std::string>& configDir,
                          const std::optional<std::string>& dataDir);

// Creates the folders of the chosen locations that do not exist yet. Fails with a German
// message when one cannot be made.
Result<> makeLocationFolders(const FileLocations& locations);

}  // namespace lw
