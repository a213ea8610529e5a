/*
 * Receives the arguments of a second launch and, when they carry an awaited sign-in return,
 * navigates the window to it. The return is read first, then the shared awaited state is taken,
 * then the window is used. Each refusal after the reading ends the call, and the log gets a
 * description of the return, not its values.
 */
#include "core/sign_in_relay.h"

#include <utility>

#include "core/sign_in_return.h"

namespace tavro {

SignInRelay::SignInRelay(sign_in::Awaited& awaited, RelayWindow& window, LogSink log,
                         std::string origin, MonotonicClock now)
    : awaited_(awaited),
      window_(window),
      log_(std::move(log)),
      origin_(std::move(origin)),
      now_(std::move(now)) {}

void SignInRelay::second_instance(const std::vector<std::string>& arguments, const std::string&) {
    if (window_.exists()) window_.raise();
    // A return needs exactly two arguments, the address being the second; any other launch just
    // raises the window.
    if (arguments.size() != 2) return;

    ReturnReading reading = read_return(arguments[1]);
    if (std::holds_alternative<NotTavro>(reading)) return;
    if (std::holds_alternative<NoReturn>(reading)) {
        log_("sign-in: a tavro:// address that is no return, ignored");
        return;
    }
    const auto& pairs = std::get<FormPairs>(reading);
    const std::string destination = return_destination(origin_, pairs);

    // Taking empties the wait even if the return is then refused as late, so one sign-in admits
    // one return at most. A wait of exactly 600 s still passes.
    auto awaited_since = awaited_.take();
    if (!awaited_since || now_() - *awaited_since > kSignInWait) {
        log_("sign-in: a return with no sign-in awaited, ignored");
        return;
    }
    if (!window_.exists()) return;

    const std::string description = describe_return(pairs);
    if (Status shown = window_.navigate(destination); shown.ok()) {
        log_("sign-in: a return with " + description + ", shown");
    } else {
        log_("sign-in: cannot show the return: " + shown.error());
    }
}

}  // namespace tavro
