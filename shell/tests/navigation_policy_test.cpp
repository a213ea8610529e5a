/*
 * Feeds tables of addresses to NavigationPolicy and checks what comes out of it: the decision
 * returned, the addresses handed to the opener, and the sign-in mark left in Awaited. Fixture
 * joins the policy to a recording opener and a clock moved by hand, so no real browser is started
 * and no time has to pass. The last test covers the parser that makes the origin pattern the
 * policy is built with.
 */
#include "core/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro {
namespace {

// Keeps the addresses in call order and launches nothing, so a test can check which were opened
// and how often.
class RecordingOpener : public Opener {
  public:
    void open(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};

struct Fixture {
    // The parse result is dereferenced unchecked, so the pattern must be a valid one. The clock
    // lambda captures this, which ties the policy to this very Fixture: a copy would still read
    // the first one's now.
    explicit Fixture(std::string_view pattern = "https://*.supabase.co")
        : policy(*parse_origin_pattern(pattern), opener, awaited, [this] { return now; }) {}
    RecordingOpener opener;
    sign_in::Awaited awaited;
    // Starting away from zero keeps a real mark distinct from a default-constructed instant.
    MonotonicInstant now = MonotonicInstant{} + std::chrono::hours(5);
    // Declared last because members are built in declaration order: the opener, the mark and the
    // clock must exist before the policy receives them, and they outlive it on destruction.
    NavigationPolicy policy;
};

struct NavigationCase {
    const char* address;
    NavigationDecision decision;
    bool opened;
};

TEST(NavigationPolicy, DecidesTopFrameNavigations) {
    const NavigationCase cases[] = {
        {"about:blank", NavigationDecision::allow, false},
        {"about:blank#top", NavigationDecision::deny, false},
        {"about:srcdoc", NavigationDecision::deny, false},
        {"http://tavro.localhost", NavigationDecision::allow, false},
        {"http://tavro.localhost/?code=abc", NavigationDecision::allow, false},
        {"http://tavro.localhost:80/journal#x", NavigationDecision::allow, false},
        {"tavro://localhost/", NavigationDecision::allow, false},
        {"tavro://localhost/?code=abc", NavigationDecision::allow, false},
        {"http://tavro.localhost:8080/", NavigationDecision::deny, true},
        {"tavro://localhost:1/", NavigationDecision::deny, false},
        {"https://tavro.localhost/", NavigationDecision::deny, true},
        {"http://tavro.localhost.evil.example/", NavigationDecision::deny, true},
        {"http://tavro.localhost@evil.example/", NavigationDecision::deny, true},
        {"tavro://auth/callback?code=abc", NavigationDecision::deny, false},
        {"https://example.com/page", NavigationDecision::deny, true},
        {"mailto:aide@tavro.trade", NavigationDecision::deny, true},
        {"file:///etc/passwd", NavigationDecision::deny, false},
        {"ftp://example.com/", NavigationDecision::deny, false},
        {"wss://example.com/", NavigationDecision::deny, false},
        {"javascript:alert(1)", NavigationDecision::deny, false},
        {"data:text/html,hi", NavigationDecision::deny, false},
    };
    for (const auto& c : cases) {
        // A new Fixture for each row keeps earlier openings out of the comparison below.
        Fixture f;
        EXPECT_EQ(f.policy.navigation(c.address), c.decision) << c.address;
        EXPECT_EQ(f.opener.opened,
                  c.opened ? std::vector<std::string>{c.address} : std::vector<std::string>{})
            << c.address;
    }
}

TEST(NavigationPolicy, NeverGrantsANewWindow) {
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://example.com/article", true},
        {"http://example.com/", true},
        {"mailto:aide@tavro.trade?subject=Bonjour", true},
        {"tavro://localhost/", false},
        {"about:blank", false},
        {"blob:tavro://localhost/1234", false},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The decision is deny even when the address is opened, since opening happens outside the
        // shell's own windows.
        EXPECT_EQ(f.policy.new_window(c.address), NavigationDecision::deny) << c.address;
        EXPECT_EQ(f.opener.opened.size(), c.opened ? 1u : 0u) << c.address;
    }
}

TEST(NavigationPolicy, MarksASignInOnlyForTheAuthorisePage) {
    // The mark needs https, a matching host and port, and exactly the path /auth/v1/authorize; a
    // query is ignored, a trailing slash is not. The wildcard must stand for a non-empty label
    // followed by a dot, so supabase.co, .supabase.co and evilsupabase.co all fail, while letter
    // case in the host does not matter. A pattern with port 8443 refuses both 9443 and no port.
    const struct {
        const char* pattern;
        const char* address;
        bool awaited;
    } cases[] = {
        {"https://*.supabase.co",
         "https://abcdefghijklmnopqrst.supabase.co/auth/v1/authorize?provider=google", true},
        {"https://*.supabase.co", "https://ABC.Supabase.co/auth/v1/authorize", true},
        {"https://*.supabase.co", "https://abc.supabase.co/auth/v1/token", false},
        {"https://*.supabase.co", "https://abc.supabase.co/auth/v1/authorize/", false},
        {"https://*.supabase.co", "https://supabase.co/auth/v1/authorize", false},
        {"https://*.supabase.co", "https://.supabase.co/auth/v1/authorize", false},
        {"https://*.supabase.co", "https://abc.supabase.co.evil.example/auth/v1/authorize", false},
        {"https://*.supabase.co", "https://evilsupabase.co/auth/v1/authorize", false},
        {"https://*.supabase.co", "http://abc.supabase.co/auth/v1/authorize", false},
        {"https://*.supabase.co", "https://abc.supabase.co:8443/auth/v1/authorize", false},
        {"https://localhost:8443", "https://localhost:8443/auth/v1/authorize?provider=apple", true},
        {"https://localhost:8443", "https://localhost/auth/v1/authorize", false},
        {"https://localhost:8443", "https://localhost:9443/auth/v1/authorize", false},
        {"https://localhost:8443", "https://sub.localhost:8443/auth/v1/authorize", false},
    };
    for (const auto& c : cases) {
        Fixture f(c.pattern);
        f.policy.new_window(c.address);
        auto mark = f.awaited.take();
        EXPECT_EQ(mark.has_value(), c.awaited) << c.pattern << " " << c.address;
        if (mark) {
            EXPECT_EQ(*mark, f.now);
        }
        // Each address here is opened exactly once, marked or not: the mark is an extra effect and
        // does not decide the opening.
        EXPECT_EQ(f.opener.opened.size(), 1u) << c.address;
    }
}

TEST(NavigationPolicy, ASecondOpeningReplacesTheMark) {
    Fixture f("https://localhost:8443");
    f.policy.navigation("https://localhost:8443/auth/v1/authorize");
    f.now += std::chrono::seconds(30);
    f.policy.navigation("https://localhost:8443/auth/v1/authorize");
    // The first opening was 30 seconds earlier, so equality with the moved clock shows the later
    // mark won; an empty result would also compare unequal.
    EXPECT_EQ(f.awaited.take(), f.now);
}

TEST(OriginPattern, RefusesWhatIsNoHttpsOrigin) {
    // Refused in turn: nothing at all, no scheme, plain http, no host, a path after the host, and
    // a port above 65535.
    for (const char* bad : {"", "localhost:8443", "http://localhost:8443", "https://",
                            "https://x.co/path", "https://x.co:99999"}) {
        EXPECT_FALSE(parse_origin_pattern(bad)) << bad;
    }
}

}  // namespace
}  // namespace tavro
