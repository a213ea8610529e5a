#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/monotonic_clock.h"

namespace tavro {

// Why the web view's content process ended.
enum class WebProcessEnd { crashed, over_memory_limit, ended_by_the_shell };

// What the window does about it: the log line, whether it reloads the page at once, and the
// notice it shows the user.
struct PageRecoveryStep {
    std::string log_line;
    bool reload = false;
    std::string notice;
};

// A page whose process has ended shows a frozen picture and no longer polls: the window reloads
// it and says so. A page that ends again within a minute of its reload is not reloaded in a loop:
// the user reloads it from the notice.
class PageRecovery {
  public:
    static constexpr std::chrono::seconds loop_window{60};

    explicit PageRecovery(MonotonicClock now = steady_now) : now_(std::move(now)) {}

    PageRecoveryStep web_process_ended(WebProcessEnd why);
    // The user asked for the reload from the notice.
    void reloaded_by_the_user();

  private:
    MonotonicClock now_;
    std::optional<MonotonicInstant> last_reload_;
};

inline constexpr const char* page_reloaded_notice =
    "La page de Tavro s'est arrêtée de façon inattendue : elle a été rechargée. Ce que tu "
    "n'avais pas enregistré a pu être perdu.";
inline constexpr const char* page_stopped_notice =
    "La page de Tavro s'est encore arrêtée de façon inattendue. Recharge-la quand tu veux.";
inline constexpr const char* page_reload_button = "Recharger";

}  // namespace tavro
