#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/log_sink.h"
#include "core/monotonic_clock.h"
#include "core/sign_in_awaited.h"
#include "core/status.h"

namespace tavro {

// The main window as the relay needs it.
class RelayWindow {
  public:
    virtual ~RelayWindow() = default;
    virtual bool exists() = 0;
    // To the front with the focus, restoring it when minimised; failures are ignored.
    virtual void raise() = 0;
    virtual Status navigate(const std::string& address) = 0;
};

inline constexpr std::chrono::seconds kSignInWait{600};

// Handles a second launch's arguments: a sign-in return that was awaited is handed to the
// interface by reloading the window at the shell's origin with the return's pairs.
class SignInRelay {
  public:
    SignInRelay(sign_in::Awaited& awaited, RelayWindow& window, LogSink log, std::string origin,
                MonotonicClock now = steady_now);

    void second_instance(const std::vector<std::string>& arguments,
                         const std::string& working_folder);

  private:
    sign_in::Awaited& awaited_;
    RelayWindow& window_;
    LogSink log_;
    std::string origin_;
    MonotonicClock now_;
};

}  // namespace tavro
