#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auth/access_token.h"
#include "auth/auth_options.h"
#include "auth/auth_store.h"
#include "auth/mailbox.h"
#include "auth/one_time_code.h"
#include "auth/pending_sign_ups.h"
#include "auth/rate_limiter.h"
#include "auth/redirect_allow_list.h"
#include "auth/session_cache.h"

namespace tavro::clock {
class Clock;
}
namespace tavro::store {
class Store;
}

namespace tavro::auth {

// A bearer checked against its session: who acts, in which session, signed in when.
struct Caller {
    UserRow user;
    SessionRow session;
};

// The auth service's operations, independent of HTTP. Refusals are thrown as AuthError.
class AuthService {
  public:
    AuthService(AuthOptions options, std::string signingSecret, store::Store& store,
                const clock::Clock& clock);

    const AuthOptions& options() const { return options_; }
    const AccessTokens& tokens() const { return tokens_; }
    AuthStore& records() { return records_; }
    Mailbox& mailbox() { return mailbox_; }

    bool apiKeyAccepted(const std::optional<std::string>& key) const;
    const std::string& objectKey() const { return objectKey_; }

    void sendCode(const nlohmann::json& body, const std::string& client);
    nlohmann::json verifyCode(const nlohmann::json& body, const std::string& client);
    nlohmann::json passwordSignIn(const nlohmann::json& body, const std::string& client);
    nlohmann::json refresh(const nlohmann::json& body, const std::string& client);
    nlohmann::json exchangeCode(const nlohmann::json& body, const std::string& client);

    // The authorisation request: the flow's id, for the provider page.
    std::string authorize(const std::string& provider, const std::optional<std::string>& redirectTo,
                          const std::optional<std::string>& challenge,
                          const std::optional<std::string>& method);
    std::optional<FlowRow> pendingFlow(const std::string& flowId);
    // The person consented on the provider page: the return address carrying the code.
    std::string consent(const std::string& flowId, const std::string& email,
                        const std::string& name);
    std::string refuse(const std::string& flowId);
    std::vector<std::string> knownAccounts(const std::string& provider);

    Caller caller(const std::optional<std::string>& bearer);
    nlohmann::json userRecord(const UserRow& user);
    nlohmann::json updateUser(const Caller& caller, const nlohmann::json& body);
    void reauthenticate(const Caller& caller);
    void signOut(const Caller& caller, const std::string& scope);
    nlohmann::json settings() const;

    nlohmann::json deletionCheck(const Caller& caller);
    nlohmann::json deletionAction(const Caller& caller, const nlohmann::json& body);
    // Erases the accounts whose delay has run out; `onErase` hooks let other areas drop their data.
    int eraseDue();
    void onErase(std::function<void(const std::string& userId)> hook) {
        eraseHooks_.push_back(std::move(hook));
    }

    // The user id behind a service-mode bearer token (signature, expiry, audience, live session).
    std::optional<std::string> verifyBearer(std::string_view token);

    // Command-line tools.
    UserRow createUser(const std::string& email, const std::optional<std::string>& password);

    std::int64_t nowMs() const;

  private:
    nlohmann::json sessionFor(const UserRow& user, const SessionRow& session,
                              const std::string& refreshToken);
    nlohmann::json signIn(const UserRow& user, const std::string& provider,
                          const nlohmann::json& identityData, const std::string& method);
    // Sends a code to `email`; answers the stored hash of the code.
    std::string issueCode(const std::string& email, const std::string& purpose);
    bool acceptCode(const std::string& email, const std::string& purpose, const std::string& code);
    void limitRequests(const std::string& client);
    void limit(RateLimiter& limiter, const std::string& key, const char* code);

    AuthOptions options_;
    std::string codeKey_;
    std::string objectKey_;
    std::string refreshKey_;
    std::string flowKey_;
    AccessTokens tokens_;
    AuthStore records_;
    Mailbox mailbox_;
    RedirectAllowList redirects_;
    const clock::Clock& clock_;
    OneTimeCodePolicy codePolicy_;
    // Per address: codes spaced out, wrong passwords counted; per session: refreshes; over every
    // caller: mails sent and requests, far above what one person does.
    RateLimiter codesPerAddress_;
    RateLimiter wrongPasswordsPerAddress_;
    RateLimiter refreshesPerSession_;
    RateLimiter mailsOverall_;
    RateLimiter requestsOverall_;
    SessionCache sessions_;
    PendingSignUps pendingSignUps_;
    std::vector<std::function<void(const std::string&)>> eraseHooks_;
};

}  // namespace tavro::auth
