#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SimProcess.h"

// A test on the virtual LAN: simulated cards in the cards namespace, lumochron-cli
// in the PC namespace, broadcasting from 10.77.0.1.
class LanTest : public ::testing::Test {
protected:
    ::testing::AssertionResult StartCards(const std::vector<std::string>& cards) {
        std::string error;
        if (!sim.Start(cards, error)) {
            return ::testing::AssertionFailure() << error;
        }
        return ::testing::AssertionSuccess();
    }

    static CommandResult Cli(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--local-ip", "10.77.0.1", "--lang", "en"});
        return RunCli(arguments);
    }

    // The logged requests with this command code, once at least count are there
    // (or after a second).
    std::vector<SimRequest> RequestsOf(int command, std::size_t count = 0) const {
        std::vector<SimRequest> all = sim.Requests();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (true) {
            std::vector<SimRequest> matching;
            std::copy_if(all.begin(), all.end(), std::back_inserter(matching),
                         [&](const SimRequest& r) { return r.command == command; });
            if (matching.size() >= count || std::chrono::steady_clock::now() >= deadline) {
                return matching;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            all = sim.Requests();
        }
    }

    SimProcess sim;
};

std::vector<std::string> Lines(const std::string& text);
