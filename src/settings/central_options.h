#pragma once
// [Verlauf] Datenbank and Station in leitwerk.ini: the central PostgreSQL history several
// stations write to. The password is never in the file: the service manager hands it over as
// the credential "verlauf-passwort", or else the user's secret store holds it.
#include <string>

#include "core/result.h"
#include "settings/secret_store.h"

namespace lw {

inline constexpr const char* kCentralPasswordCredential = "verlauf-passwort";
inline constexpr const char* kCentralPasswordKey = "Verlauf-Passwort";

struct CentralOptions {
    std::string host;  // empty: the local store only
    int port = 5432;
    std::string user;
    std::string database;
    // libpq's sslmode; "require" and stricter: TLS. Empty: libpq's default.
    std::string sslMode;
    std::string station;  // marks every row; the host name unless set

    bool enabled() const { return !host.empty(); }
};

// postgresql://benutzer@host:5432/datenbank[?sslmode=...]: the server, or a German reason why
// the text names none. A password in the text is refused without being repeated.
Result<CentralOptions> parseCentralUrl(const std::string& url);

// The name that marks this station's rows: `configured` when it is valid (1 to 64 characters,
// no control characters); empty `configured` is the host name. A German problem when an
// invalid value was replaced.
struct StationChoice {
    std::string station;
    std::string problem;
};
StationChoice chooseStation(const std::string& configured);

class IniReader;

// [Verlauf] of leitwerk.ini (loadLeitwerkIni reads the whole file); problems go to the reader.
void readCentralOptions(IniReader& ini, CentralOptions& options);

// The credential "verlauf-passwort" when the service manager gives one, else the entry of
// `store` (KeychainSecretStore(service, kCentralPasswordKey)); nullptr: the credential only.
// Empty: log in without a password. A failure carries the German line for AW.dat.
Result<std::string> centralPassword(SecretStore* store);

}  // namespace lw
