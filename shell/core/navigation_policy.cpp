/*
 * Sorts the addresses the web view asks for. An allowed page loads in place; for anything else the
 * answer is deny, and open_outside hands http, https and mailto addresses to the opener and drops
 * other schemes. Opening an authorisation page also records the time in the shared awaited state.
 */
#include "core/navigation_policy.h"

#include <string>
#include <utility>

#include "core/download_policy.h"

namespace tavro {

NavigationPolicy::NavigationPolicy(OriginPattern auth_project, Opener& opener,
                                   sign_in::Awaited& awaited, MonotonicClock now)
    : auth_project_(std::move(auth_project)),
      opener_(opener),
      awaited_(awaited),
      now_(std::move(now)) {}

NavigationDecision NavigationPolicy::navigation(std::string_view address) {
    if (is_allowed_page(address)) return NavigationDecision::allow;
    open_outside(address);
    return NavigationDecision::deny;
}

NavigationDecision NavigationPolicy::new_window(std::string_view address) {
    open_outside(address);
    return NavigationDecision::deny;
}

void NavigationPolicy::open_outside(std::string_view address) {
    const std::string scheme = scheme_of(address);
    if (scheme != "http" && scheme != "https" && scheme != "mailto") return;
    if (auto parsed = parse_address(address);
        parsed && is_authorisation_page(*parsed, auth_project_)) {
        // Marked before the opener runs, so the wait is already recorded when the browser hands a
        // return back.
        awaited_.mark(now_());
    }
    opener_.open(std::string(address));
}

}  // namespace tavro
