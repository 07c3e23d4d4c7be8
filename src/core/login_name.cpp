/*
 * Takes the first of three environment variables that is not blank.
 */
#include "core/login_name.h"

#include <QString>
#include <QtGlobal>

namespace lw {

std::string loginName() {
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        // Unset and whitespace-only values both end up empty here and pass to the next name.
        if (!value.isEmpty()) {
            return value.toStdString();
        }
    }
    return "unbekannt";
}

}  // namespace lw
