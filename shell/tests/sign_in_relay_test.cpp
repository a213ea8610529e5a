/*
 * Checks how a browser sign-in's return address is read, turned into a page address, and shown in
 * the running window or refused with a log line. The parsing is tested directly; the other tests
 * hand whole command lines to a relay whose window, log and clock live in memory. They share one
 * rule: a wait is marked at an instant, and a return is shown only if it finds that mark at most
 * 600 seconds old, using it up. A test therefore marks the wait before it hands over a return, and
 * time moves only when the test changes it.
 */
#include "core/sign_in_relay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sign_in_return.h"

namespace tavro {
namespace {

using std::chrono::seconds;

class RecordingWindow : public RelayWindow {
  public:
    bool exists() override { return open; }
    void raise() override { ++raised; }
    // The address is recorded even when a failure is set, so a test can tell a failed navigation
    // from one never tried.
    Status navigate(const std::string& address) override {
        navigated.push_back(address);
        return failure ? Status::failure(*failure) : Status();
    }
    bool open = true;
    int raised = 0;
    std::optional<std::string> failure;
    std::vector<std::string> navigated;
};

// Members are initialised in the order of their declaration, so relay must stay last: its
// constructor receives the others. The clock is a lambda that reads now at each call, so a test
// may change now after construction.
struct Relay {
    Relay()
        : relay(
              awaited, window, [this](std::string_view line) { log.emplace_back(line); },
              "tavro://localhost", [this] { return now; }) {}
    void await_since(seconds ago) { awaited.mark(now - ago); }
    void hand(std::vector<std::string> arguments) { relay.second_instance(arguments, "/home/u"); }
    sign_in::Awaited awaited;
    RecordingWindow window;
    std::vector<std::string> log;
    // Starting three hours in keeps every marked instant after the clock's zero: 601 seconds
    // earlier is still 10199 seconds.
    MonotonicInstant now = MonotonicInstant{} + std::chrono::hours(3);
    SignInRelay relay;
};

// The two refusals differ in effect: this one leaves the wait in place, while a return refused for
// its age also empties it.
constexpr const char* kNoReturn = "sign-in: a tavro:// address that is no return, ignored";
constexpr const char* kNotAwaited = "sign-in: a return with no sign-in awaited, ignored";

// The cases fix these rules: the query wins over the fragment, the first of two equal names wins,
// unknown names such as state are dropped, and the pairs come out in a fixed order, code first.
// Values are decoded and encoded again: "%41%2" is read as "A%2" and written as "A%252". A
// description names an error only in a plain form of at most 64 characters, so that "Bad_code" and
// "otp2" become just "an error".
TEST(SignInReturn, ReadsTheRelayedPairs) {
    // A value may have 1000 characters; one more, even in the description, and the whole address
    // counts as no return.
    const std::string long_ok(1000, 'a'), long_bad(1001, 'a');
    const struct {
        std::string address;
        // A null kind means the address must be accepted but its long destination is not compared.
        const char* kind;  // "not-tavro", "no-return", or the destination's query
        const char* description;
    } cases[] = {
        {"tavro://auth/callback?code=abc", "code=abc", "a code"},
        {"tavro://auth/"
         "callback#error=access_denied&error_description=L%27utilisateur+a+refus%C3%A9",
         "error=access_denied&error_description=L%27utilisateur+a+refus%C3%A9",
         "the error access_denied"},
        {"tavro://auth/callback?error_description=x&error_code=otp_expired&error=e&code=c&state=s",
         "code=c&error=e&error_code=otp_expired&error_description=x", "a code"},
        {"tavro://auth/callback?error=server_error&error_code=Bad_code",
         "error=server_error&error_code=Bad_code", "an error"},
        {"tavro://auth/callback?error=server_error&error_code=otp2",
         "error=server_error&error_code=otp2", "an error"},
        {"tavro://auth/callback?error=" + std::string(64, 'x'), nullptr, "the error"},
        {"tavro://auth/callback?error=" + std::string(65, 'x'), nullptr, "an error"},
        {"tavro://auth/callback?error=", "error=", "an error"},
        {"tavro://auth/callback?code=fromquery#code=fromfragment&error=e", "code=fromquery&error=e",
         "a code"},
        {"tavro://auth/callback?code=a&code=b", "code=a", "a code"},
        {"tavro://auth/callback?code=" + long_ok, nullptr, "a code"},
        {"tavro://auth/callback?code=" + long_bad, "no-return", nullptr},
        {"tavro://auth/callback?code=ok#error_description=" + long_bad, "no-return", nullptr},
        {"tavro://auth/callback?code=%41%2", "code=A%252", "a code"},
        {"tavro://auth/callback?state=s", "no-return", nullptr},
        {"tavro://auth/callback", "no-return", nullptr},
        {"tavro://auth/other?code=abc", "no-return", nullptr},
        {"tavro://auth/callback/?code=abc", "no-return", nullptr},
        {"tavro://localhost/callback?code=abc", "no-return", nullptr},
        {"TAVRO://auth/callback?code=abc", "code=abc", "a code"},
        {"https://auth/callback?code=abc", "not-tavro", nullptr},
        {"callback?code=abc", "not-tavro", nullptr},
        {"tavro://auth/callback?code=a b", "not-tavro", nullptr},
    };
    for (const auto& c : cases) {
        // Some addresses run past 1000 characters, so the trace shows only their start.
        SCOPED_TRACE(c.address.substr(0, 90));
        auto reading = read_return(c.address);
        // A std::string must not be built from a null pointer, hence the empty string for the
        // unchecked destination.
        const std::string kind = c.kind ? c.kind : "";
        if (kind == "not-tavro") {
            EXPECT_TRUE(std::holds_alternative<NotTavro>(reading));
            continue;
        }
        if (kind == "no-return") {
            EXPECT_TRUE(std::holds_alternative<NoReturn>(reading));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<FormPairs>(reading));
        const auto& pairs = std::get<FormPairs>(reading);
        if (c.kind) {
            EXPECT_EQ(return_destination("tavro://localhost", pairs), "tavro://localhost/?" + kind);
        }
        const std::string description = describe_return(pairs);
        // "the error" is a short form in the table for the case whose name is 64 times x, the
        // longest that is still shown.
        if (std::string(c.description) == "the error") {
            EXPECT_EQ(description, "the error " + std::string(64, 'x'));
        } else {
            EXPECT_EQ(description, c.description);
        }
    }
}

TEST(SignInRelay, ShowsAnAwaitedCodeAtTheShellOrigin) {
    Relay r;
    r.await_since(seconds(42));
    r.hand({"tavro", "tavro://auth/callback?code=abc"});
    EXPECT_EQ(r.window.raised, 1);
    EXPECT_EQ(r.window.navigated, std::vector<std::string>{"tavro://localhost/?code=abc"});
    EXPECT_EQ(r.log, std::vector<std::string>{"sign-in: a return with a code, shown"});
}

TEST(SignInRelay, AcceptsReturnsUpToSixHundredSeconds) {
    // Both ends of the range are tried: 0 and 600 seconds are accepted, 601 is not.
    for (auto [age, shown] :
         {std::pair{seconds(0), true}, {seconds(600), true}, {seconds(601), false}}) {
        Relay r;
        r.await_since(age);
        r.hand({"tavro", "tavro://auth/callback#error=access_denied"});
        EXPECT_EQ(r.window.navigated.size(), shown ? 1u : 0u) << age.count();
        EXPECT_EQ(
            r.log,
            std::vector<std::string>{shown ? "sign-in: a return with the error access_denied, shown"
                                           : kNotAwaited})
            << age.count();
        EXPECT_FALSE(r.awaited.take()) << "an examined return empties the marker";
    }
    // One millisecond past the limit is already too late, so the age must not be rounded down to
    // whole seconds before it is compared.
    Relay just_over;
    just_over.await_since(seconds(600));
    just_over.now += std::chrono::milliseconds(1);
    just_over.hand({"tavro", "tavro://auth/callback?code=abc"});
    EXPECT_EQ(just_over.log, std::vector<std::string>{kNotAwaited});
}

TEST(SignInRelay, OneOpeningAllowsOneReturn) {
    Relay r;
    r.await_since(seconds(5));
    r.hand({"tavro", "tavro://auth/callback?code=abc"});
    r.hand({"tavro", "tavro://auth/callback?code=abc"});
    EXPECT_EQ(r.window.navigated.size(), 1u);
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"sign-in: a return with a code, shown", kNotAwaited}));
    // The refused second return still raises the window, as any second launch does.
    EXPECT_EQ(r.window.raised, 2);
}

TEST(SignInRelay, LeavesForeignArgumentsAlone) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> log;
    } cases[] = {
        {{"tavro"}, {}},
        {{"tavro", "tavro://auth/callback?code=abc", "extra"}, {}},
        {{"tavro", "https://localhost:8443/auth/callback?code=abc"}, {}},
        {{"tavro", "not an address"}, {}},
        {{"tavro", "tavro://elsewhere/callback?code=abc"}, {kNoReturn}},
        {{"tavro", "tavro://auth/callback?code=" + std::string(1001, 'c')}, {kNoReturn}},
    };
    for (const auto& c : cases) {
        Relay r;
        r.await_since(seconds(1));
        r.hand(c.arguments);
        EXPECT_EQ(r.window.raised, 1);
        EXPECT_EQ(r.log, c.log);
        EXPECT_TRUE(r.window.navigated.empty());
        // take empties the marker as it reads it, so this check comes last.
        EXPECT_TRUE(r.awaited.take()) << "a return that is not examined keeps the wait";
    }
}

// The reason from the failed Status ends the log line, which replaces the one that says "shown".
TEST(SignInRelay, ReportsANavigationFailure) {
    Relay r;
    r.await_since(seconds(1));
    r.window.failure = "the web view is gone";
    r.hand({"tavro", "tavro://auth/callback?code=abc"});
    EXPECT_EQ(r.log,
              std::vector<std::string>{"sign-in: cannot show the return: the web view is gone"});
}

// Without a window nothing is raised, shown or logged, yet the wait is used up: the same return
// cannot be shown later.
TEST(SignInRelay, ShowsNothingWhenTheWindowIsGone) {
    Relay r;
    r.window.open = false;
    r.await_since(seconds(1));
    r.hand({"tavro", "tavro://auth/callback?code=abc"});
    EXPECT_EQ(r.window.raised, 0);
    EXPECT_TRUE(r.window.navigated.empty());
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(r.awaited.take());
}

}  // namespace
}  // namespace tavro
