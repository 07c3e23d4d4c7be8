// Systems without systemd (Windows): there is no service manager to tell anything.
#include "headless/service_notify.h"

namespace lw {

ServiceNotify::ServiceNotify(QObject* parent) : QObject(parent) {}

void ServiceNotify::ready(const std::string&) {}

void ServiceNotify::status(const std::string&) {}

void ServiceNotify::stopping() {
    m_stopping = true;
}

}  // namespace lw
