/*
 * Takes the first non-empty value of USERNAME and USER from the environment, otherwise
 * "unbekannt".
 */
#include <QString>

#include "control/caller_name.h"

namespace lw {

std::string callerLoginName() {
    for (const char* name : {"USERNAME", "USER"}) {
        if (const QString value = qEnvironmentVariable(name); !value.isEmpty()) {
            return value.toStdString();
        }
    }
    return "unbekannt";
}

}  // namespace lw
