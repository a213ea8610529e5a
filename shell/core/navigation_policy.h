#pragma once

#include <string_view>

#include "core/auth_page.h"
#include "core/monotonic_clock.h"
#include "core/opener.h"
#include "core/sign_in_awaited.h"

namespace tavro {

enum class NavigationDecision { allow, deny };

// The web view shows only the interface: every other navigation or new window is stopped here,
// and web and mail addresses go to the system's default handler instead.
class NavigationPolicy {
  public:
    NavigationPolicy(OriginPattern auth_project, Opener& opener, sign_in::Awaited& awaited,
                     MonotonicClock now = steady_now);

    // Before the top frame navigates.
    NavigationDecision navigation(std::string_view address);
    // When the page asks for a new window: never granted.
    NavigationDecision new_window(std::string_view address);
    void open_outside(std::string_view address);

  private:
    OriginPattern auth_project_;
    Opener& opener_;
    sign_in::Awaited& awaited_;
    MonotonicClock now_;
};

}  // namespace tavro
