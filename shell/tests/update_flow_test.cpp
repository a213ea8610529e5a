/*
 * Checks that the update flow waits 20 seconds and then, with no endpoint configured, logs one
 * line and shows no dialog. The log and the sleep write into the same list, so the comparison also
 * fixes their order.
 */
#include "core/update_flow.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tavro {
namespace {

struct NoDialogs : MessageDialogs {
    std::optional<std::size_t> ask(const DialogRequest&) override {
        ++asked;
        return std::nullopt;
    }
    int asked = 0;
};

// This flow should end before any installation, so a call gets a failure.
struct NoInstaller : ReleaseInstaller {
    Status install(const std::filesystem::path&, const std::function<void()>&) override {
        return Status::failure("not expected");
    }
};

TEST(UpdateFlow, WaitsThenLogsOneLineWhenNoEndpointIsConfigured) {
    std::vector<std::string> events;
    NoDialogs dialogs;
    NoInstaller installer;
    const std::array<std::string_view, 0> none{};
    // The sleep given here only notes the delay and returns, so the test does not take 20 seconds.
    run_update_flow({none, "", "0.1.20"},
                    {[&](std::string_view line) { events.emplace_back(line); },
                     [&](std::chrono::seconds delay) {
                         events.push_back("sleep " + std::to_string(delay.count()));
                     },
                     dialogs, installer});
    EXPECT_EQ(events, (std::vector<std::string>{
                          "sleep 20", "updates: not checked (no update endpoint is configured)"}));
    EXPECT_EQ(dialogs.asked, 0);
}

}  // namespace
}  // namespace tavro
