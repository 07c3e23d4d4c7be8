#pragma once
// The headless client against the simulator, with a real Mosquitto broker of its own on a free
// loopback port; AW.dat lies beside telnet.ini in bin/.
#include <memory>

#include "../forward/broker.h"
#include "end_to_end_fixture.h"

namespace lw::e2e {

class BrokerFixture : public EndToEndFixture {
  protected:
    void SetUp() override {
        EndToEndFixture::SetUp();
        logPath = binDir / "AW.dat";
        fs::create_directory(scratch.path() / "broker");
        broker = std::make_unique<test::Broker>(scratch.path() / "broker", test::freePort());
        broker->start();
    }

    std::unique_ptr<test::Broker> broker;
};

}  // namespace lw::e2e
