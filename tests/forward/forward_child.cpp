// The forwarder in a process of its own, for the tests that kill it.
// Usage: forward_child PORT QUEUE_FOLDER COUNT INTERVAL_MS [--drain]
// Hands alarm 0 to COUNT-1 of test::mixedAlarms to the history writer, one every INTERVAL_MS,
// each with a new id as the program's pipeline gives it, and prints "accepted <i>" once alarm i
// is in the store's outbox, the point after which the program acts on an alarm. With --drain it
// ends when the broker has acknowledged everything; otherwise it runs until it is killed.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/alarm_events.h"
#include "alarms/alarm_id.h"
#include "forwarding_fixture.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "Usage: forward_child PORT QUEUE_FOLDER COUNT INTERVAL_MS [--drain]\n");
        return 2;
    }
    lw::MqttOptions options;
    options.server = "127.0.0.1";
    options.port = std::atoi(argv[1]);
    options.prefix = "lw";
    options.clientId = "lw-child";
    const int count = std::atoi(argv[3]);
    const int interval = std::atoi(argv[4]);
    const bool drain = argc > 5 && std::string(argv[5]) == "--drain";

    lw::test::Forwarding forwarding(
        options, argv[2],
        [](std::uint64_t kept) {
            std::printf("accepted %llu\n", static_cast<unsigned long long>(kept - 1));
            std::fflush(stdout);
        },
        std::chrono::seconds(1));
    lw::MqttForwarder& forwarder = forwarding.forwarder;
    forwarder.start();

    std::vector<lw::AlarmEvent> events = lw::test::mixedEvents(count);
    lw::AlarmIdSource ids;
    for (lw::AlarmEvent& event : events) {
        event.id = ids.next();
    }
    int next = 0;
    QTimer feed;
    feed.setInterval(interval);
    // The writer says when the outbox is empty; an outbox it finds empty at the start too.
    auto finishWhenDrained = [&] {
        if (drain && next >= count) {
            QCoreApplication::quit();
        }
    };
    QObject::connect(&feed, &QTimer::timeout, [&] {
        if (next >= count) {
            feed.stop();
            return;
        }
        forwarding.writer.alarm(events[static_cast<std::size_t>(next)]);
        ++next;
    });
    QObject::connect(&forwarder, &lw::MqttForwarder::drained, finishWhenDrained);
    feed.start();
    return QCoreApplication::exec();
}
