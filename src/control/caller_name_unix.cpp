// The login name from the user database: USER is not set everywhere (services, su, cron).
#include <pwd.h>
#include <unistd.h>

#include <QString>
#include <vector>

#include "control/caller_name.h"

namespace lw {

std::string callerLoginName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return found->pw_name;
    }
    for (const char* name : {"USER", "LOGNAME"}) {
        if (const QString value = qEnvironmentVariable(name); !value.isEmpty()) {
            return value.toStdString();
        }
    }
    return "unbekannt";
}

}  // namespace lw
