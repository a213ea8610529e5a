/*
 * Takes one PageRecovery through three ends of the web process and checks the log line, the reload
 * decision and the notice. The clock is moved by hand, and each step depends on the reload before
 * it.
 */
#include "core/page_recovery.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

using namespace std::chrono_literals;

TEST(PageRecovery, ReloadsAndSaysSoButNeverInALoop) {
    MonotonicInstant now{};
    PageRecovery recovery([&] { return now; });

    PageRecoveryStep first = recovery.web_process_ended(WebProcessEnd::crashed);
    EXPECT_EQ(first.log_line, "web: the page's process crashed, the page reloaded");
    EXPECT_TRUE(first.reload);
    EXPECT_EQ(first.notice, page_reloaded_notice);

    // 59 seconds after the reload is still inside the minute, so this end counts as a repeat.
    now += 59s;
    PageRecoveryStep again = recovery.web_process_ended(WebProcessEnd::over_memory_limit);
    EXPECT_EQ(again.log_line,
              "web: the page's process went over its memory limit again within a minute of its "
              "reload, not reloaded");
    EXPECT_FALSE(again.reload);
    EXPECT_EQ(again.notice, page_stopped_notice);

    // The user reloads from the notice; an end a minute later is a new one, reloaded again.
    recovery.reloaded_by_the_user();
    // Exactly 60 seconds is already outside it, counted from the user's reload.
    now += 60s;
    PageRecoveryStep later = recovery.web_process_ended(WebProcessEnd::ended_by_the_shell);
    EXPECT_EQ(later.log_line, "web: the page's process was ended by the shell, the page reloaded");
    EXPECT_TRUE(later.reload);
}

}  // namespace
}  // namespace tavro
