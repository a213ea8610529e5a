#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auth/one_time_code.h"

namespace tavro::store {
class Store;
}

namespace tavro::auth {

struct UserRow {
    std::string id;
    std::string email;
    std::string passwordHash;  // empty: no password
    nlohmann::json userMetadata = nlohmann::json::object();
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::int64_t> emailConfirmedAt;
    std::optional<std::int64_t> lastSignInAt;
    std::optional<std::int64_t> deletionRequestedAt;
    std::optional<std::int64_t> eraseAfter;
};

struct IdentityRow {
    std::string provider;  // "email", "google", "apple"
    std::string identityId;
    nlohmann::json identityData = nlohmann::json::object();
    std::int64_t createdAt = 0;
    std::int64_t lastSignInAt = 0;
};

struct SessionRow {
    std::string id;
    std::string userId;
    std::string method;  // "otp", "password", "oauth"
    std::int64_t authenticatedAt = 0;
    std::int64_t refreshedAt = 0;
};

struct FlowRow {
    std::string id;
    std::string provider;
    std::string codeChallenge;
    std::string redirectTo;
    std::int64_t expiresAt = 0;
    std::optional<std::string> userId;
};

struct StoredObject {
    std::string ownerId;
    std::string contentType;
    std::string cacheControl;
    std::string content;
    std::int64_t updatedAt = 0;
};

// What a refresh did: the session it belongs to and the refresh token to hand out, or why it was
// refused (a replay names the session it ended).
struct RefreshOutcome {
    enum class Kind { rotated, notFound, replayed } kind = Kind::notFound;
    std::optional<SessionRow> session;
    std::string refreshToken;
    std::string sessionId;
};

// The auth area's records in the engine's database. Every change is one transaction.
class AuthStore {
  public:
    explicit AuthStore(store::Store& store);

    std::optional<UserRow> userById(const std::string& id);
    std::optional<UserRow> userByEmail(const std::string& email);
    UserRow createUser(const std::string& email, std::int64_t now,
                       const std::string& passwordHash = {});
    // The account of an address, made (unconfirmed, without metadata) when there is none yet.
    UserRow ensureUser(const std::string& email, std::int64_t now);
    // Both changes of a user update land together or not at all.
    void updateUser(const std::string& userId, const std::optional<std::string>& passwordHash,
                    const std::optional<nlohmann::json>& metadata, std::int64_t now);
    std::vector<IdentityRow> identities(const std::string& userId);

    // A completed sign-in: notes the identity, opens a session with its first refresh token, and
    // cancels a pending deletion (remembering when it had been asked, for the deletion check).
    SessionRow signIn(const std::string& userId, const std::string& provider,
                      const nlohmann::json& identityData, const std::string& method,
                      const std::string& refreshTokenHash, std::int64_t now);
    std::optional<SessionRow> session(const std::string& id);
    void endSession(const std::string& id);
    // Ends every session of the user, but `keep` when given.
    void endUserSessions(const std::string& userId, const std::optional<std::string>& keep);
    void confirmEmail(const std::string& userId, std::int64_t now);
    std::vector<std::string> emailsWithProvider(const std::string& provider);
    // Rotates `presented` to `successor(presented)`, in one transaction (see refresh_rotation.h).
    RefreshOutcome refresh(const std::string& presented,
                           const std::function<std::string(const std::string&)>& successor,
                           std::int64_t now, std::int64_t reuseIntervalMs);
    std::optional<std::string> sessionOfRefreshToken(const std::string& tokenHash);

    void putCode(const std::string& email, const std::string& purpose, const std::string& hash,
                 std::int64_t now, std::int64_t expiresAt);
    std::optional<StoredCode> code(const std::string& email, const std::string& purpose);
    // Judges one attempt and records its effect (a failed attempt counted, the code forgotten
    // otherwise) in one write transaction, so parallel attempts are judged one after the other.
    // `candidateHash` is empty for a malformed code; no value when no code is pending.
    std::optional<CodeVerdict> consumeCode(const std::string& email, const std::string& purpose,
                                           const std::string& candidateHash, std::int64_t now,
                                           const OneTimeCodePolicy& policy);

    void putFlow(const FlowRow& flow, std::int64_t now);
    // A flow still waiting for consent; with `granted`, also one consented to but not yet
    // exchanged.
    std::optional<FlowRow> flow(const std::string& id, bool granted = false);
    // Grants a flow to a user once; answers the user the flow is granted to after the call (the
    // first consent's when it was already granted), none when the flow is gone.
    std::optional<std::string> grantFlow(const std::string& flowId, const std::string& userId,
                                         const std::string& authCodeHash);
    void dropFlow(const std::string& flowId);
    // Takes (and forgets) the flow an authorisation code belongs to: a code serves once.
    std::optional<FlowRow> takeFlowByCode(const std::string& authCodeHash);

    // Deletion: asked (sessions end everywhere), cancelled, reported once by the check.
    void requestDeletion(const std::string& userId, std::int64_t now, std::int64_t eraseAfter);
    bool cancelDeletion(const std::string& userId);
    std::optional<std::int64_t> takeCancelledDeletion(const std::string& userId);
    std::vector<std::string> usersDueForErasure(std::int64_t now);
    void eraseUser(const std::string& userId);

    void putObject(const std::string& bucket, const std::string& path, const StoredObject& object);
    std::optional<StoredObject> object(const std::string& bucket, const std::string& path);
    bool removeObject(const std::string& bucket, const std::string& path);

    void sweepExpired(std::int64_t now);

  private:
    store::Store& store_;
};

}  // namespace tavro::auth
