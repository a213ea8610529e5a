/*
 * Tests that erasing a user's account frees the computer when that user owns it, and leaves it
 * alone otherwise. Claims go through HTTP; erasure runs the registered hooks directly.
 */
#include <gtest/gtest.h>

#include "account/account_area.h"
#include "account/owner_store.h"
#include "support/engine_fixture.h"

using namespace tavro;
using support::kAlice;
using support::kBob;

namespace {

class AccountErasure : public support::EngineFixture {
  protected:
    AccountErasure() : EngineFixture(1'800'000'000'000) {}
    void plugIn(app::Areas& areas) override { account::install(areas); }

    int claim(const std::string& userId, const std::string& token) {
        return call("POST", "/api/account/claim",
                    nlohmann::json{{"userId", userId}, {"email", token + "@exemple.fr"}}.dump(),
                    token)
            .status;
    }
    // Runs the userErased hooks in their registration order, as install left them in the areas.
    void erase(const std::string& userId) {
        for (const auto& hook : areas_->userErased) hook(userId);
    }
};

}  // namespace

TEST_F(AccountErasure, AnErasedOwnerNoLongerHoldsTheComputer) {
    ASSERT_EQ(claim(kAlice, "alice"), 200);
    // The 409 proves alice's claim blocks bob, so his 200 at the end comes from her erasure.
    EXPECT_EQ(claim(kBob, "bob"), 409);

    erase(kBob);
    ASSERT_TRUE(account::readOwner(*store_)) << "another account's erasure changes nothing";
    EXPECT_EQ(account::readOwner(*store_)->userId.value, kAlice);

    erase(kAlice);
    EXPECT_FALSE(account::readOwner(*store_));
    EXPECT_EQ(claim(kBob, "bob"), 200) << "the computer is free for the next account";
}
