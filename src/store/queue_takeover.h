#pragma once
// The forwarding queue of earlier versions, mqtt-warteschlange.dat and its position file
// mqtt-warteschlange.pos, taken over into the outbox of verlauf.db once: its messages not yet
// acknowledged, in order, each with the alarm it carries. Then both files are renamed
// "…übernommen", so that a second start finds nothing to take.
#include <QSqlDatabase>
#include <optional>
#include <string>
#include <vector>

#include "store/history_alarm.h"
#include "store/history_outbox.h"

namespace lw {

inline constexpr const char* kOldQueueName = "mqtt-warteschlange.dat";
inline constexpr const char* kOldQueuePositionName = "mqtt-warteschlange.pos";

struct OldQueue {
    std::vector<OutboxMessage> messages;  // not yet acknowledged, oldest first
    std::size_t damaged = 0;              // stretches of the file that could not be read
};

// Nothing when `folder` has no such file.
std::optional<OldQueue> readOldQueue(const std::string& folder);

// The alarm a message carries, from its JSON; nothing when it carries none.
std::optional<HistoryAlarm> alarmOfMessage(const std::string& payload);

// Takes the old queue in `folder` over into `db` (the writer's connection, no transaction
// open) and renames its files. Returns the German line for AW.dat, or nothing when there was
// no file. A failure leaves the file where it is, for the next start. `markCentral`: its
// alarms go to the central history as well.
std::optional<std::string> takeOverOldQueue(QSqlDatabase& db, const std::string& folder,
                                            bool markCentral = false);

}  // namespace lw
