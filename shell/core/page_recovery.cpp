/*
 * Turns the end of the page's process into a step for the window, using last_reload_, which both
 * an automatic reload and the user's own set.
 */
#include "core/page_recovery.h"

namespace tavro {
namespace {

const char* what_happened(WebProcessEnd why) {
    switch (why) {
        case WebProcessEnd::crashed:
            return "crashed";
        case WebProcessEnd::over_memory_limit:
            return "went over its memory limit";
        case WebProcessEnd::ended_by_the_shell:
            return "was ended by the shell";
    }
    return "ended";
}

}  // namespace

PageRecoveryStep PageRecovery::web_process_ended(WebProcessEnd why) {
    const MonotonicInstant now = now_();
    const std::string line = std::string("web: the page's process ") + what_happened(why);
    // After a reload at 0 s, an end at 59 s stops here, while one at 60 s reloads again. Clearing
    // the time makes the next end count as a first one, unless the user's reload sets it anew.
    if (last_reload_ && now - *last_reload_ < loop_window) {
        last_reload_.reset();
        return {line + " again within a minute of its reload, not reloaded", false,
                page_stopped_notice};
    }
    last_reload_ = now;
    return {line + ", the page reloaded", true, page_reloaded_notice};
}

void PageRecovery::reloaded_by_the_user() { last_reload_ = now_(); }

}  // namespace tavro
