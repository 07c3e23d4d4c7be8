#pragma once
// Where the command socket of the program on a settings folder is, found the same way by the
// program and by the command line.
#include <QString>
#include <string>

#include "core/result.h"

namespace lw {

// "leitwerk-" and a hash of the folder's canonical path: valid as a socket file name and as a
// pipe name, and the same for every spelling of the folder (relative, through a link).
QString controlSocketName(const std::string& folder);

// The folder as the messages name it: absolute, with the platform's separators.
std::string controlFolderText(const std::string& folder);

enum class EndpointUse {
    Listen,   // the program: a runtime folder that is missing is made
    Connect,  // the command line: nothing is made
};

// What QLocalServer listens on and QLocalSocket connects to. On Unix the socket lies in the
// user's runtime folder, which must belong to this user and be closed to everyone else;
// elsewhere it is a named pipe of that name. Fails with the German reason.
Result<QString> controlEndpoint(const std::string& folder, EndpointUse use);

// True when something is at the endpoint already: a living program's socket or one a crashed
// run left. QLocalServer would put its own in its place without asking.
bool endpointTaken(const QString& endpoint);

}  // namespace lw
