#include <gtest/gtest.h>

#include "auth/auth_area.h"
#include "auth/mailbox.h"
#include "support/engine_fixture.h"

using namespace tavro;
using nlohmann::json;

namespace {

const std::string key = TAVRO_TEST_PUBLISHABLE_KEY;

class AuthRoutes : public support::EngineFixture {
  protected:
    AuthRoutes() : EngineFixture(1'800'000'000'000) {}
    void plugIn(app::Areas& areas) override {
        options_.dataDir = dir_.path();
        auth::install(areas);
    }

    http::Response request(const std::string& method, const std::string& path,
                           const std::string& body, const std::string& bearer,
                           const std::string& type = "application/json") {
        return send(method, path, body, {{"apikey", key}, {"Content-Type", type}}, bearer);
    }

    // A signed-in user through the code routes: its id and access token.
    std::pair<std::string, std::string> signIn(const std::string& email) {
        EXPECT_EQ(request("POST", "/auth/v1/otp", json{{"email", email}}.dump(), key).status, 200);
        const auto code =
            auth::Mailbox(dir_.path() / "mailbox").latestCode(email, clock_.nowMs()).value_or("");
        const auto r =
            request("POST", "/auth/v1/verify",
                    json{{"email", email}, {"token", code}, {"type", "email"}}.dump(), key);
        const json session = json::parse(r.body);
        return {session["user"]["id"], session["access_token"]};
    }
};

}  // namespace

TEST_F(AuthRoutes, SigningAPictureAddressRefusesAnyExpiryButAWholeNumberOfSeconds) {
    const auto [id, token] = signIn("camille@exemple.fr");
    const std::string object = "/storage/v1/object/avatars/" + id + "/avatar.jpg";
    ASSERT_EQ(request("POST", object, std::string("\xff\xd8\xff\xe0 jpeg", 9), token, "image/jpeg")
                  .status,
              200);
    const std::string sign = "/storage/v1/object/sign/avatars/" + id + "/avatar.jpg";
    const struct {
        const char* body;
        int status;
    } cases[] = {
        {R"({"expiresIn":true})", 400},
        {R"({"expiresIn":null})", 400},
        {R"({"expiresIn":[]})", 400},
        {R"({"expiresIn":"1"})", 400},
        {R"({"expiresIn":1.5})", 400},
        {R"({})", 400},
        {R"({"expiresIn":0})", 400},
        {R"({"expiresIn":604801})", 400},
        {R"({"expiresIn":18446744073709551615})", 400},
        {R"({"expiresIn":60})", 200},
    };
    for (const auto& c : cases) {
        const auto r = request("POST", sign, c.body, token);
        EXPECT_EQ(r.status, c.status) << c.body << ": " << r.body;
        const json answer = json::parse(r.body);
        if (c.status == 200) {
            EXPECT_TRUE(answer["signedURL"].is_string()) << r.body;
        } else {
            EXPECT_EQ(answer["message"].get<std::string>().rfind("Le champ « expiresIn »", 0), 0u)
                << r.body;
        }
    }
}

TEST_F(AuthRoutes, ARefusedCodeRequestSaysTheTrueWaitInItsHeader) {
    signIn("camille@exemple.fr");
    clock_.advance(15'000);
    const auto r = request("POST", "/auth/v1/otp", R"({"email":"camille@exemple.fr"})", key);
    ASSERT_EQ(r.status, 429) << r.body;
    EXPECT_EQ(header(r, "Retry-After"), "45");
    EXPECT_NE(r.body.find("after 45 seconds"), std::string::npos) << r.body;
    clock_.advance(45'000);
    EXPECT_EQ(request("POST", "/auth/v1/otp", R"({"email":"camille@exemple.fr"})", key).status,
              200);
}

// The photo's folder is its owner's alone: another account can neither write, sign, read through a
// signed address made for another path, nor remove it.
TEST_F(AuthRoutes, AProfilePhotoIsReadAndWrittenByItsOwnerOnly) {
    const auto [camille, camilleToken] = signIn("camille@exemple.fr");
    const auto [dominique, dominiqueToken] = signIn("dominique@exemple.fr");
    const std::string object = "/storage/v1/object/avatars/" + camille + "/avatar.jpg";
    const std::string sign = "/storage/v1/object/sign/avatars/" + camille + "/avatar.jpg";
    const std::string jpeg("\xff\xd8\xff\xe0 jpeg", 9);

    EXPECT_EQ(request("PUT", object, jpeg, dominiqueToken, "image/jpeg").status, 403);
    ASSERT_EQ(request("PUT", object, jpeg, camilleToken, "image/jpeg").status, 200);
    EXPECT_EQ(request("POST", sign, R"({"expiresIn":60})", dominiqueToken).status, 403);
    EXPECT_EQ(request("POST", sign, R"({"expiresIn":60})", key).status, 403);

    const auto signedAnswer = request("POST", sign, R"({"expiresIn":60})", camilleToken);
    ASSERT_EQ(signedAnswer.status, 200);
    const std::string address = json::parse(signedAnswer.body)["signedURL"];
    const auto read = send("GET", "/storage/v1" + address, "", {}, "");
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.body, jpeg);
    // The same token on the other account's path is refused, and it expires after its 60 seconds.
    const std::string elsewhere = "/storage/v1/object/sign/avatars/" + dominique + "/avatar.jpg" +
                                  address.substr(address.find('?'));
    EXPECT_EQ(send("GET", elsewhere, "", {}, "").status, 400);
    clock_.advance(61'000);
    EXPECT_EQ(send("GET", "/storage/v1" + address, "", {}, "").status, 400);

    const std::string removal = json{{"prefixes", {camille + "/avatar.jpg"}}}.dump();
    const auto refused = request("DELETE", "/storage/v1/object/avatars", removal, dominiqueToken);
    EXPECT_EQ(json::parse(refused.body), json::array());
    const auto removed = request("DELETE", "/storage/v1/object/avatars", removal, camilleToken);
    EXPECT_EQ(json::parse(removed.body).size(), 1u);
}
