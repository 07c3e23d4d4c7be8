// The connection's phases as the history keeps them: a loss once per outage, however many
// attempts fail in it, and the return when the next login is accepted; a disconnect or the
// end on purpose is no outage.
#include <gtest/gtest.h>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

#include "store/connection_history.h"

namespace lw {
namespace {

using P = ConnectionPhase;
using R = PhaseReason;

using Steps = std::vector<std::pair<P, R>>;

// One row of the parameter table. The events leave out the "start" entry, because the test body
// stores that itself and puts it in front before comparing.
struct Case {
    const char* name;
    Steps phases;
    std::vector<std::string> events;  // kinds, in order
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failed parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A whole accepted login, used as a building block: the tables put it before an outage to have
// something to lose and after it to have a return.
const Steps kLogin = {
    {P::Connecting, R::Unattended}, {P::LoggingIn, R::LoginSent}, {P::Connected, R::LoginAccepted}};

// The left side is taken by value and extended, so kLogin itself stays unchanged however often it
// is used in a sum.
Steps operator+(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ConnectionHistoryTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConnectionHistoryTest, KeepsLossesAndReturns) {
    QTemporaryDir dir;
    {
        HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        HistoryWriter writer(std::move(options));
        ConnectionPhaseState phases;
        // Declared last so that it is destroyed first, while the phases and the writer it was
        // built from still exist.
        ConnectionHistory history(phases, writer);
        writer.connectionEvent(ConnectionEventKind::Start, "Programm gestartet");
        for (const auto& [phase, reason] : GetParam().phases) {
            phases.set(phase, reason);
        }
        // The rows are read straight from the file below, so what the writer still holds has to be
        // in it by then.
        writer.flush();
    }
    std::vector<std::string> kinds;
    {
        // The handle and the query live in their own block, because Qt wants no user of a
        // connection left when removeDatabase drops it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "events");
        db.setDatabaseName(dir.filePath("verlauf.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The rowid gives the order of storing, which is what the expected kinds are compared
        // with.
        ASSERT_TRUE(q.exec("SELECT kind FROM event ORDER BY rowid"));
        while (q.next()) {
            kinds.push_back(q.value(0).toString().toStdString());
        }
    }
    QSqlDatabase::removeDatabase("events");
    std::vector<std::string> expected = {"start"};
    expected.insert(expected.end(), GetParam().events.begin(), GetParam().events.end());
    EXPECT_EQ(kinds, expected);
}

// In LostThenBackAfterFailedAttempts the phase falls to WaitingToRetry twice between the logins,
// yet one "lost" is expected, then "restored" at the second Connected. The first case has the same
// fall before any login and expects nothing.
INSTANTIATE_TEST_SUITE_P(
    Phases, ConnectionHistoryTest,
    ::testing::Values(Case{"FailedAttemptsBeforeTheFirstLoginAreNoOutage",
                           Steps{{P::Connecting, R::Unattended}, {P::WaitingToRetry, R::Refused}} +
                               kLogin,
                           {}},
                      Case{"LostThenBackAfterFailedAttempts",
                           kLogin +
                               Steps{{P::WaitingToRetry, R::ConnectionLost},
                                     {P::Connecting, R::Retry},
                                     {P::WaitingToRetry, R::NoAnswer}} +
                               kLogin,
                           {"lost", "restored"}},
                      Case{"ServerClosedCountsAsLost",
                           kLogin + Steps{{P::WaitingToRetry, R::ServerClosed}} + kLogin,
                           {"lost", "restored"}},
                      Case{"Silence",
                           kLogin + Steps{{P::WaitingToRetry, R::Silence}} + kLogin,
                           {"silence", "restored"}},
                      Case{"DisconnectOnPurposeIsNoOutage",
                           kLogin + Steps{{P::Stopped, R::ManualDisconnect}} + kLogin,
                           {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw
