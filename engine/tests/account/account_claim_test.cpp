/*
 * Tests claiming and releasing the computer over HTTP, then reads the owner back from the store to
 * see what was really kept. The claim helper signs in as alice and names alice in the body, so its
 * email is the part under test; the second test calls the routes directly to make the session and
 * the body disagree.
 */
#include <gtest/gtest.h>

#include "account/account_area.h"
#include "account/owner_store.h"
#include "support/engine_fixture.h"

using namespace tavro;
using support::kAlice;

namespace {

class AccountClaim : public support::EngineFixture {
  protected:
    AccountClaim() : EngineFixture(1'800'000'000'000) {}
    void plugIn(app::Areas& areas) override { account::install(areas); }

    int claim(const std::string& email) {
        return call("POST", "/api/account/claim",
                    nlohmann::json{{"userId", kAlice}, {"email", email}}.dump(), "alice")
            .status;
    }
};

}  // namespace

// The owner's address follows the auth service's rule, so it is the one the account signs in with.
TEST_F(AccountClaim, KeepsTheAddressAsTheAuthServiceWritesIt) {
    // In order: no at sign, no domain, no local part, a domain without a dot, a space, an empty
    // domain label, two at signs.
    for (const std::string bad : {"alice", "alice@", "@exemple.fr", "alice@exemple",
                                  "a b@exemple.fr", "alice@exemple..fr", "alice@@exemple.fr"})
        EXPECT_EQ(claim(bad), 422) << bad;
    // The refused claims must leave no owner behind, or the 200 below would prove less.
    EXPECT_FALSE(account::readOwner(*store_));

    ASSERT_EQ(claim("  Alice@Exemple.FR "), 200);
    ASSERT_TRUE(account::readOwner(*store_));
    EXPECT_EQ(account::readOwner(*store_)->email, "alice@exemple.fr");
}

// A session claims or releases the computer for its own account only, whatever the body names.
TEST_F(AccountClaim, ASessionCannotClaimOrReleaseForAnotherAccount) {
    const auto forBob =
        nlohmann::json{{"userId", support::kBob}, {"email", "bob@exemple.fr"}}.dump();
    EXPECT_EQ(call("POST", "/api/account/claim", forBob, "alice").status, 403);
    EXPECT_FALSE(account::readOwner(*store_));

    ASSERT_EQ(claim("alice@exemple.fr"), 200);
    const auto releaseAlice = nlohmann::json{{"userId", kAlice}}.dump();
    // Bob's session names the true owner and is still refused: knowing the owner's id is not
    // enough to release.
    EXPECT_EQ(call("POST", "/api/account/release", releaseAlice, "bob").status, 403);
    ASSERT_TRUE(account::readOwner(*store_));
    EXPECT_EQ(account::readOwner(*store_)->userId.value, kAlice);
    EXPECT_EQ(call("POST", "/api/account/release", releaseAlice, "alice").body["released"], true);
    EXPECT_FALSE(account::readOwner(*store_));
}
