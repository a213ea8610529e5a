/*
 * Turns sign-in requests into accounts, sessions and tokens. The mailed code, the password and the
 * provider flow each prove an identity and then end in signIn, which records a session; sessionFor
 * builds the token response for it, and for refresh too. A provider flow runs through authorize,
 * then consent or refuse, then exchangeCode. Lasting state goes through records_, while sessions_
 * remembers access tokens that already passed, so the code here that ends a session also tells
 * sessions_ to forget it. Refusals are thrown as AuthError, mostly before anything is written.
 */
#include "auth/auth_service.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "auth/auth_error.h"
#include "auth/body_fields.h"
#include "auth/iso_time.h"
#include "auth/password.h"
#include "auth/pkce.h"
#include "auth/refresh_rotation.h"
#include "auth/token_material.h"
#include "auth/user_metadata.h"
#include "clock/clock.h"
#include "ids/email_address.h"
#include "log/log.h"

namespace tavro::auth {

using nlohmann::json;

namespace {

// Ten minutes, or 600000 ms, counted from authorize. Consent, refusal and exchange all test the
// same stored moment, so the three steps share this one allowance.
constexpr std::int64_t flowLifetimeMs = 10 * 60 * 1000;

// An absent field reads as an empty string, so callers need only one test for missing and empty
// input.
std::string text(const json& body, const char* key) { return textField(body, key).value_or(""); }

// An event that has not happened is sent as an explicit null, so the member is still present in
// the body.
json isoOrNull(const std::optional<std::int64_t>& ms) {
    return ms ? json(isoTime(*ms)) : json(nullptr);
}

AuthError badEmail() { return AuthError(400, "email_address_invalid", "Email address is invalid"); }
// One answer covers every reason a code can fail, because acceptCode reduces the verdict to yes or
// no.
AuthError codeRefused() { return AuthError(403, "otp_expired", "Token has expired or is invalid"); }

}  // namespace

// Each key is the signing secret behind its own prefix, so a hash made for one use does not match
// in another. The parameter options is moved from first, which is why later initialisers read
// options_; C++ initialises members in declaration order, so options_ must stay declared ahead of
// tokens_, mailbox_, redirects_ and codesPerAddress_. Limiters take a count and a window in
// milliseconds: the default 60 second mail interval becomes 60000.
AuthService::AuthService(AuthOptions options, std::string signingSecret, store::Store& store,
                         const clock::Clock& clock)
    : options_(std::move(options)),
      codeKey_("one-time-codes:" + signingSecret),
      objectKey_("objects:" + signingSecret),
      refreshKey_("refresh-tokens:" + signingSecret),
      flowKey_("authorisation-codes:" + signingSecret),
      tokens_(signingSecret, options_.ownOrigin + "/auth/v1", options_.accessTokenSeconds),
      records_(store),
      mailbox_(options_.dataDir / "mailbox"),
      redirects_(options_.previewOrigins),
      clock_(clock),
      codesPerAddress_(1, options_.emailIntervalSeconds * 1000),
      wrongPasswordsPerAddress_(10, 5 * 60 * 1000),
      refreshesPerSession_(30, 60 * 1000),
      mailsOverall_(200, 3600 * 1000),
      requestsOverall_(10000, 5 * 60 * 1000) {}

std::int64_t AuthService::nowMs() const { return clock_.nowMs(); }

// An engine configured without a key accepts no caller at all, not even one that sends an empty
// key.
bool AuthService::apiKeyAccepted(const std::optional<std::string>& key) const {
    // The length test must come first: the comparison below reads key->size() bytes from both
    // strings and would run past a shorter configured key.
    if (!key || options_.publishableKey.empty() || key->size() != options_.publishableKey.size())
        return false;
    // CRYPTO_memcmp takes the same time wherever the first difference lies, unlike ==.
    return CRYPTO_memcmp(key->data(), options_.publishableKey.data(), key->size()) == 0;
}

// Returns only when the request may go on; otherwise it throws a 429, so callers need no result to
// check.
void AuthService::limit(RateLimiter& limiter, const std::string& key, const char* code) {
    // One reading of the clock serves both calls, so the announced wait belongs to the very
    // decision that refused.
    const std::int64_t now = nowMs();
    if (limiter.allow(key, now)) return;
    throw AuthError::tooMany(code, "Request rate limit reached", limiter.waitSeconds(key, now));
}

// The budget is per client, 10000 requests in five minutes. The methods that take a client call
// this first, before they parse the body or read a record.
void AuthService::limitRequests(const std::string& client) {
    limit(requestsOverall_, client, "over_request_rate_limit");
}

// Builds the public view of an account from its row and its identities. It reads the identities
// afresh but trusts the row it is given, so callers pass one loaded after their last write.
json AuthService::userRecord(const UserRow& u) {
    const auto ids = records_.identities(u.id);
    json providers = json::array();
    json identities = json::array();
    for (const auto& i : ids) {
        providers.push_back(i.provider);
        // The copy is completed with the account's own id and address, which overwrite whatever
        // the stored identity data holds under those names.
        json data = i.identityData;
        data["sub"] = u.id;
        data["email"] = u.email;
        data["email_verified"] = true;
        identities.push_back({{"identity_id", i.identityId},
                              {"id", u.id},
                              {"user_id", u.id},
                              {"identity_data", data},
                              {"provider", i.provider},
                              {"last_sign_in_at", isoTime(i.lastSignInAt)},
                              {"created_at", isoTime(i.createdAt)},
                              {"updated_at", isoTime(i.lastSignInAt)},
                              {"email", u.email}});
    }
    // An account without identities, such as one just made by a tool, still needs a provider:
    // front() below is undefined on an empty array.
    if (providers.empty()) providers.push_back("email");
    return {{"id", u.id},
            {"aud", "authenticated"},
            {"role", "authenticated"},
            {"email", u.email},
            {"email_confirmed_at", isoOrNull(u.emailConfirmedAt)},
            {"confirmed_at", isoOrNull(u.emailConfirmedAt)},
            {"phone", ""},
            {"last_sign_in_at", isoOrNull(u.lastSignInAt)},
            {"app_metadata", {{"provider", providers.front()}, {"providers", providers}}},
            {"user_metadata", u.userMetadata},
            {"identities", identities},
            {"created_at", isoTime(u.createdAt)},
            {"updated_at", isoTime(u.updatedAt)},
            {"is_anonymous", false}};
}

// Expects a session that is already recorded and the plain refresh token, which the caller has at
// hand only now since the records keep its hash.
json AuthService::sessionFor(const UserRow& user, const SessionRow& session,
                             const std::string& refreshToken) {
    json record = userRecord(user);
    AccessClaims c;
    c.userId = user.id;
    c.sessionId = session.id;
    c.email = user.email;
    c.signInMethod = session.method;
    // Stored times are in milliseconds and token claims in seconds: 1700000000500 becomes
    // 1700000000. The value is the session's authentication time, not the time of issue, so a
    // refresh does not pass for a new sign-in.
    c.signedInAt = session.authenticatedAt / 1000;
    // Nothing above sets c.expiresAt, which the response reads below, so this call is relied on to
    // fill it and must stay ahead of the return.
    const std::string access = tokens_.issue(c, nowMs() / 1000);
    return {{"access_token", access},
            {"token_type", "bearer"},
            {"expires_in", tokens_.lifetimeSeconds()},
            {"expires_at", c.expiresAt},
            {"refresh_token", refreshToken},
            {"user", record}};
}

// The common end of every sign-in. It proves nothing itself: callers must have checked the code,
// password or verifier first.
json AuthService::signIn(const UserRow& user, const std::string& provider, const json& identityData,
                         const std::string& method) {
    const std::string refreshToken = newOpaqueToken();
    // Only the SHA-256 of the refresh token is handed to the records; the token itself leaves in
    // the response and cannot be read back later.
    const SessionRow session =
        records_.signIn(user.id, provider, identityData, method, sha256Hex(refreshToken), nowMs());
    // The row passed in may predate changes, for example the metadata verifyCode has just written,
    // so the response is built from a new read.
    const auto fresh = records_.userById(user.id);
    if (!fresh) throw AuthError(404, "user_not_found", "User not found");
    return sessionFor(*fresh, session, refreshToken);
}

// Returns the hash of the code, not the code: sendCode uses it to tie sign-up data to this one
// mail.
std::string AuthService::issueCode(const std::string& email, const std::string& purpose) {
    const std::int64_t now = nowMs();
    // The purpose is part of the key, so a recent sign-in code does not delay a reauthentication
    // code to the same address.
    const std::string key = purpose + ":" + email;
    if (!codesPerAddress_.allow(key, now)) {
        const auto wait = codesPerAddress_.waitSeconds(key, now);
        throw AuthError::tooMany("over_email_send_rate_limit",
                                 "For security purposes, you can only request this after " +
                                     std::to_string(wait) + " seconds.",
                                 wait);
    }
    // Tested after the address limit, so repeated requests for one address are turned away without
    // drawing on the budget all addresses share.
    if (!mailsOverall_.allow("mails", now))
        throw AuthError::tooMany("over_email_send_rate_limit", "Email rate limit exceeded",
                                 mailsOverall_.waitSeconds("mails", now));
    const std::string code = newOneTimeCode();
    const std::int64_t expires = now + codePolicy_.lifetimeMs;
    // Purpose and address go into the hash, so a code mailed for signing in cannot confirm a
    // password change, nor serve another address.
    const std::string hash = oneTimeCodeHash(codeKey_, purpose, email, code);
    records_.putCode(email, purpose, hash, now, expires);
    mailbox_.deliverCode(email, purpose, code, now, expires);
    log::info("auth: a code was put in the mailbox");
    return hash;
}

bool AuthService::acceptCode(const std::string& email, const std::string& purpose,
                             const std::string& code) {
    // A malformed code is not refused here but passed on as an empty candidate, so consumeCode
    // gives the verdict on bad input as well.
    const std::string candidate =
        oneTimeCodeWellFormed(code) ? oneTimeCodeHash(codeKey_, purpose, email, code) : "";
    return records_.consumeCode(email, purpose, candidate, nowMs(), codePolicy_) ==
           CodeVerdict::accepted;
}

// Answers nothing on success; the code goes only to the mailbox.
void AuthService::sendCode(const json& body, const std::string& client) {
    limitRequests(client);
    const std::string email = ids::normaliseEmail(text(body, "email"));
    if (email.empty()) throw badEmail();
    const json* data = objectField(body, "data");
    // Checked before the code is issued, so unacceptable metadata costs neither a mail nor the
    // address's turn.
    if (data) checkUserMetadata(*data);
    // A missing flag means yes. Only an explicit false makes an unknown address fail.
    const bool mayCreate = flagField(body, "create_user").value_or(true);
    const auto user = records_.userByEmail(email);
    if (!user && !mayCreate) throw AuthError(422, "otp_disabled", "Signups not allowed for otp");
    // Throws when a limit is reached, and so leaves the data kept for an earlier code untouched.
    const std::string hash = issueCode(email, "email");
    // No account is made, and no sign-up data kept on one, before the address is verified.
    if (!user || !user->emailConfirmedAt)
        pendingSignUps_.put(email, hash, data ? *data : json::object(),
                            nowMs() + codePolicy_.lifetimeMs, nowMs());
}

json AuthService::verifyCode(const json& body, const std::string& client) {
    limitRequests(client);
    const std::string type = text(body, "type");
    // The three types are synonyms here: each is checked against a code issued for the purpose
    // "email".
    if (type != "email" && type != "magiclink" && type != "signup")
        throw AuthError(400, "validation_failed", "Verify requires a verification type of email");
    const std::string email = ids::normaliseEmail(text(body, "email"));
    if (email.empty()) throw badEmail();
    const std::string token = text(body, "token");
    // Must precede ensureUser, so that a wrong code never creates an account.
    if (!acceptCode(email, "email", token)) throw codeRefused();
    UserRow user = records_.ensureUser(email, nowMs());
    if (!user.emailConfirmedAt) {
        // The owner has just proved the address: only the data sent with this very code counts,
        // whatever an earlier, unverified request left.
        const auto data =
            pendingSignUps_.take(email, oneTimeCodeHash(codeKey_, "email", email, token), nowMs());
        // Without matching sign-up data an empty object is written rather than nothing, which
        // clears metadata left on the unconfirmed account.
        records_.updateUser(user.id, std::nullopt, data.value_or(json::object()), nowMs());
    }
    return signIn(user, "email", json::object(), "otp");
}

json AuthService::passwordSignIn(const json& body, const std::string& client) {
    limitRequests(client);
    const std::string email = ids::normaliseEmail(text(body, "email"));
    const std::string password = text(body, "password");
    // Input that is no valid address shares the single key "-", so such attempts are limited
    // together.
    const std::string key = email.empty() ? std::string("-") : email;
    const std::int64_t now = nowMs();
    // Only looks at the count. Failures are added further down, so correct passwords never use up
    // the ten allowed in five minutes.
    if (const auto wait = wrongPasswordsPerAddress_.waitSeconds(key, now); wait > 0)
        throw AuthError::tooMany("over_request_rate_limit", "Request rate limit reached", wait);
    const auto user = email.empty() ? std::nullopt : records_.userByEmail(email);
    // Every refusal costs one Argon2id check, so its delay says nothing about the address.
    bool matches = false;
    // An account that has no password takes the other branch, and so costs and answers the same as
    // an unknown address.
    if (user && !user->passwordHash.empty())
        matches = passwordMatches(user->passwordHash, password);
    else
        passwordCheckWithoutAccount(password);
    // An empty password is refused even if it were to match. Past this point user is set, because
    // matches can only become true when it is.
    if (!matches || password.empty()) {
        wrongPasswordsPerAddress_.note(key, now);
        throw AuthError(400, "invalid_credentials", "Invalid login credentials");
    }
    return signIn(*user, "email", json::object(), "password");
}

json AuthService::refresh(const json& body, const std::string& client) {
    limitRequests(client);
    const std::string presented = text(body, "refresh_token");
    // The upper bound keeps oversized input from being hashed and looked up.
    if (presented.empty() || presented.size() > 256)
        throw AuthError(400, "validation_failed", "Refresh token is required");
    // Counted per session rather than per token, since the token changes at each rotation. An
    // unknown token has no session to count and is refused below.
    if (const auto session = records_.sessionOfRefreshToken(sha256Hex(presented)))
        limit(refreshesPerSession_, *session, "over_request_rate_limit");
    // The successor is a keyed hash of the presented token, so a client that repeats a refresh
    // within the reuse interval can be given the same new token instead of a competing one.
    const RefreshOutcome outcome = records_.refresh(
        presented, [this](const std::string& t) { return refreshSuccessor(refreshKey_, t); },
        nowMs(), refreshReuseIntervalMs);
    if (outcome.kind == RefreshOutcome::Kind::replayed) {
        // Without this, verifyBearer would go on accepting the ended session's access tokens from
        // memory.
        sessions_.forgetSession(outcome.sessionId);
        log::warn("auth: a rotated refresh token was presented again; its session was ended");
        throw AuthError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
    // Also guards the dereferences of outcome.session that follow.
    if (outcome.kind != RefreshOutcome::Kind::rotated || !outcome.session)
        throw AuthError(400, "refresh_token_not_found",
                        "Invalid Refresh Token: Refresh Token Not Found");
    const auto user = records_.userById(outcome.session->userId);
    if (!user)
        throw AuthError(400, "refresh_token_not_found",
                        "Invalid Refresh Token: Refresh Token Not Found");
    return sessionFor(*user, *outcome.session, outcome.refreshToken);
}

// Stores a flow that has no user yet and returns its id; consent later attaches the account.
std::string AuthService::authorize(const std::string& provider,
                                   const std::optional<std::string>& redirectTo,
                                   const std::optional<std::string>& challenge,
                                   const std::optional<std::string>& method) {
    if (provider != "google" && provider != "apple")
        throw AuthError(400, "validation_failed",
                        "Unsupported provider: Provider could not be found");
    const std::string target = redirectTo.value_or(redirects_.defaultAddress());
    // The only check of the redirect address: consent and refuse send the browser to the stored
    // value without testing it again.
    if (!redirects_.allows(target))
        throw AuthError(400, "validation_failed", "Unsupported redirect address");
    if (options_.disabledProviders.contains(provider))
        throw AuthError(400, "provider_disabled", "Unsupported provider: provider is not enabled");
    if (!challenge || !pkceChallengeValid(*challenge))
        throw AuthError(400, "validation_failed", "PKCE flow requires a valid code_challenge");
    std::string m = method.value_or("");
    // "S256" and "s256" are both accepted, while a missing method is refused rather than taken as
    // plain. The unsigned char parameter matters because std::tolower is undefined for negative
    // values.
    std::transform(m.begin(), m.end(), m.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (m != "s256")
        throw AuthError(400, "validation_failed", "Code challenge method must be s256");
    FlowRow flow;
    flow.id = newUuid();
    flow.provider = provider;
    flow.codeChallenge = *challenge;
    flow.redirectTo = target;
    flow.expiresAt = nowMs() + flowLifetimeMs;
    records_.putFlow(flow, nowMs());
    return flow.id;
}

std::optional<FlowRow> AuthService::pendingFlow(const std::string& flowId) {
    auto flow = records_.flow(flowId);
    // The end moment itself counts as expired.
    if (!flow || flow->expiresAt <= nowMs()) return std::nullopt;
    return flow;
}

namespace {
// Picks the separator: "/cb" gives "/cb?code=1", and "/cb?a=1" gives "/cb?a=1&code=1". The query
// must already be percent-encoded.
std::string withQuery(const std::string& address, const std::string& query) {
    return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}
}  // namespace

std::string AuthService::consent(const std::string& flowId, const std::string& rawEmail,
                                 const std::string& name) {
    // A flow already consented to (and not yet exchanged) is found too: a second consent, from a
    // second click or tab, is answered like the first.
    const auto flow = records_.flow(flowId, true);
    if (!flow || flow->expiresAt <= nowMs())
        throw AuthError(404, "flow_state_not_found",
                        "invalid flow state, no valid flow state found");
    const std::string email = ids::normaliseEmail(rawEmail);
    if (email.empty()) throw badEmail();
    const auto alreadyUsed = [] {
        return AuthError(409, "flow_state_already_used",
                         "This sign-in request was already granted to another account");
    };
    // Looks the address up without creating it, so a consent under a different address is refused
    // before any account is made for it.
    if (flow->userId) {
        const auto user = records_.userByEmail(email);
        if (!user || user->id != *flow->userId) throw alreadyUsed();
    }
    const UserRow user = records_.ensureUser(email, nowMs());
    std::string trimmed = name.substr(0, 80);
    if (!trimmed.empty()) {
        json meta = user.userMetadata;
        // A name already on the account wins over the one typed on the consent page.
        if (!meta.contains("full_name")) {
            meta["full_name"] = trimmed;
            checkUserMetadata(meta);
            records_.updateUser(user.id, std::nullopt, meta, nowMs());
        }
    }
    // The code is a keyed hash of the flow, so a second consent to the same flow (two clicks, two
    // tabs) is given the very code of the first rather than one that was never stored.
    const std::string code = refreshSuccessor(flowKey_, flow->id);
    // Returns the account that holds the flow. Two consents can both pass the earlier test while
    // the flow is still free, so this answer, not that test, decides between them.
    const auto holder = records_.grantFlow(flow->id, user.id, sha256Hex(code));
    if (!holder)
        throw AuthError(404, "flow_state_not_found",
                        "invalid flow state, no valid flow state found");
    if (*holder != user.id) throw alreadyUsed();
    return withQuery(flow->redirectTo, "code=" + code);
}

std::string AuthService::refuse(const std::string& flowId) {
    const auto flow = pendingFlow(flowId);
    if (!flow)
        throw AuthError(404, "flow_state_not_found",
                        "invalid flow state, no valid flow state found");
    // Dropped before the answer is built, so the refused flow cannot be consented to afterwards.
    records_.dropFlow(flow->id);
    return withQuery(
        flow->redirectTo,
        "error=access_denied&error_code=access_denied&error_description=" +
            std::string("La+connexion+a+%C3%A9t%C3%A9+refus%C3%A9e+sur+la+page+du+fournisseur."));
}

std::vector<std::string> AuthService::knownAccounts(const std::string& provider) {
    return records_.emailsWithProvider(provider);
}

json AuthService::exchangeCode(const json& body, const std::string& client) {
    limitRequests(client);
    const std::string code = text(body, "auth_code");
    const std::string verifier = text(body, "code_verifier");
    if (code.empty() || verifier.empty())
        throw AuthError(400, "validation_failed",
                        "invalid request: both auth code and code verifier should be non-empty");
    // Found by hash, the same form in which consent stored the code.
    const auto flow = records_.takeFlowByCode(sha256Hex(code));
    if (!flow || !flow->userId || flow->userId->empty())
        throw AuthError(404, "flow_state_not_found",
                        "invalid flow state, no valid flow state found");
    if (flow->expiresAt <= nowMs())
        throw AuthError(400, "flow_state_expired", "flow state has expired");
    // Ties the exchange to whoever began the flow: the code from the redirect is useless without
    // the verifier behind the challenge given to authorize.
    if (!pkceMatches(verifier, flow->codeChallenge))
        throw AuthError(400, "bad_code_verifier",
                        "code challenge does not match previously saved code verifier");
    const auto user = records_.userById(*flow->userId);
    if (!user) throw AuthError(404, "user_not_found", "User not found");
    return signIn(*user, flow->provider, json{{"provider_stand_in", true}}, "oauth");
}

// Reads the session and user from the records each time, not from sessions_, and returns them as
// they stand now for the account methods to work on.
Caller AuthService::caller(const std::optional<std::string>& bearer) {
    if (!bearer || bearer->empty())
        throw AuthError(401, "no_authorization", "This endpoint requires a valid Bearer token");
    const TokenCheck check = tokens_.verify(*bearer, nowMs() / 1000);
    if (!check.claims)
        throw AuthError(403, "bad_jwt", "invalid JWT: unable to parse or verify signature");
    const auto session = records_.session(check.claims->sessionId);
    // A valid signature is not enough: an unexpired token stops working once its session is gone.
    if (!session || session->userId != check.claims->userId)
        throw AuthError(403, "session_not_found",
                        "Session from session_id claim in JWT does not exist");
    const auto user = records_.userById(session->userId);
    if (!user) throw AuthError(403, "user_not_found", "User from sub claim in JWT does not exist");
    return Caller{*user, *session};
}

// The quick check for other services: it returns the user id, or nothing where caller would throw.
std::optional<std::string> AuthService::verifyBearer(std::string_view token) {
    const std::int64_t now = nowMs();
    // A hit skips both the signature and the records, which is why ending a session must also
    // clear it here.
    if (auto remembered = sessions_.find(token, now)) return remembered;
    // Taken before the session is read and handed to put afterwards. Keep this order, so that a
    // session ended in between can be noticed.
    const auto ticket = sessions_.ticket();
    const TokenCheck check = tokens_.verify(token, now / 1000);
    if (!check.claims) return std::nullopt;
    const auto session = records_.session(check.claims->sessionId);
    if (!session || session->userId != check.claims->userId) return std::nullopt;
    // The claim is in seconds and the cache counts in milliseconds.
    sessions_.put(token, session->id, session->userId, check.claims->expiresAt * 1000, now, ticket);
    return session->userId;
}

json AuthService::updateUser(const Caller& c, const json& body) {
    // Clients may send the current address back, in any form that normalises to it; only a
    // different one is refused.
    if (const auto email = textField(body, "email");
        email && ids::normaliseEmail(*email) != c.user.email)
        throw AuthError(422, "email_change_not_supported",
                        "Changing the e-mail address is not available");
    std::optional<std::string> newHash;
    if (const auto given = textField(body, "password")) {
        const std::string& password = *given;
        const auto reasons = passwordWeaknesses(password);
        if (!reasons.empty())
            throw AuthError(422, "weak_password", "Password is too weak",
                            json{{"weak_password", {{"reasons", reasons}}}});
        if (!c.user.passwordHash.empty() && passwordMatches(c.user.passwordHash, password))
            throw AuthError(422, "same_password",
                            "New password should be different from the old password.");
        // With the default of 86400 seconds, a sign-in exactly 24 hours old still counts as
        // recent, and one a millisecond older needs a mailed code.
        const bool recent =
            nowMs() - c.session.authenticatedAt <= options_.reauthenticateAfterSeconds * 1000;
        if (!recent) {
            const std::string nonce = text(body, "nonce");
            if (nonce.empty())
                throw AuthError(400, "reauthentication_needed",
                                "Password update requires reauthentication");
            // Comes after the strength and sameness checks, so a rejected password does not use up
            // the code.
            if (!acceptCode(c.user.email, "reauthentication", nonce))
                throw AuthError(400, "reauthentication_not_valid",
                                "Verification code is not valid");
        }
        newHash = hashPassword(password);
    }
    std::optional<json> metadata;
    if (const json* d = objectField(body, "data")) {
        checkUserMetadata(*d);
        json merged = c.user.userMetadata;
        // A patch, not a replacement: {"a": null, "b": 2} applied to {"a": 1} leaves {"b": 2}.
        for (const auto& [k, v] : d->items()) {
            if (v.is_null())
                merged.erase(k);
            else
                merged[k] = v;
        }
        // Checked again because a patch that is acceptable alone may not be once merged with what
        // is stored.
        checkUserMetadata(merged);
        metadata = std::move(merged);
    }
    // The first write to the account row, after all checks. An absent value stands for a part the
    // request did not mention.
    records_.updateUser(c.user.id, newHash, metadata, nowMs());
    const auto fresh = records_.userById(c.user.id);
    if (!fresh) throw AuthError(404, "user_not_found", "User not found");
    return userRecord(*fresh);
}

// The code has its own purpose, and updateUser takes it back as the nonce.
void AuthService::reauthenticate(const Caller& c) { issueCode(c.user.email, "reauthentication"); }

void AuthService::signOut(const Caller& c, const std::string& scope) {
    if (scope == "local") {
        records_.endSession(c.session.id);
        sessions_.forgetSession(c.session.id);
    } else if (scope == "global" || scope == "others") {
        records_.endUserSessions(c.user.id,
                                 scope == "others" ? std::optional(c.session.id) : std::nullopt);
        // Drops the kept session's tokens too when the scope is "others"; the next verifyBearer
        // finds its record and remembers it again.
        sessions_.forgetUser(c.user.id);
    } else {
        throw AuthError(400, "validation_failed", "Unsupported logout scope");
    }
}

json AuthService::settings() const {
    // Reads the same set from which authorize refuses Google and Apple, so what is advertised
    // agrees with what is accepted.
    const auto on = [&](const char* p) { return !options_.disabledProviders.contains(p); };
    return {{"external",
             {{"email", on("email")},
              {"phone", false},
              {"google", on("google")},
              {"apple", on("apple")},
              {"anonymous_users", false}}},
            {"disable_signup", false},
            {"mailer_autoconfirm", false},
            {"phone_autoconfirm", false},
            {"sms_provider", ""},
            {"saml_enabled", false},
            {"mfa_enabled", false}};
}

// Reports only a cancelled request or none; a pending one is announced by deletionAction.
json AuthService::deletionCheck(const Caller& c) {
    if (const auto requested = records_.takeCancelledDeletion(c.user.id))
        return {{"state", "cancelled"}, {"requestedAt", isoTime(*requested)}};
    return {{"state", "none"}, {"requestedAt", nullptr}};
}

json AuthService::deletionAction(const Caller& c, const json& body) {
    const std::string action = text(body, "action");
    if (action == "request") {
        // Stricter than a password change, and no mailed code can stand in: after the default 600
        // seconds the person has to sign in again.
        if (nowMs() - c.session.authenticatedAt > options_.deletionProofSeconds * 1000)
            throw AuthError(403, "proof_needed", "La preuve a expiré : confirme de nouveau.");
        const std::int64_t now = nowMs();
        // The default delay is 2592000000 ms, 30 days, which does not fit in 32 bits.
        const std::int64_t eraseAfter = now + options_.deletionDelayMs;
        records_.requestDeletion(c.user.id, now, eraseAfter);
        // Makes the next verifyBearer consult the records instead of a remembered token.
        sessions_.forgetUser(c.user.id);
        log::info("auth: an account deletion was requested");
        return {{"state", "pending"},
                {"requestedAt", isoTime(now)},
                {"eraseAfter", isoTime(eraseAfter)}};
    }
    if (action == "cancel") {
        // Having nothing to cancel is an answer, "none", not an error.
        const bool cancelled = records_.cancelDeletion(c.user.id);
        return {{"state", cancelled ? "cancelled" : "none"}};
    }
    throw AuthError(400, "validation_failed", "Action inconnue : « request » ou « cancel ».");
}

int AuthService::eraseDue() {
    const auto due = records_.usersDueForErasure(nowMs());
    for (const auto& id : due) {
        // Hooks run while the account still exists. If one throws, the account stays due and the
        // rest of the run is abandoned, so a hook must bear being called again for the same id.
        for (const auto& hook : eraseHooks_) hook(id);
        records_.eraseUser(id);
        sessions_.forgetUser(id);
    }
    if (!due.empty())
        log::info("auth: " + std::to_string(due.size()) + " account(s) erased after their delay");
    // Runs even when no account is due.
    records_.sweepExpired(nowMs());
    return static_cast<int>(due.size());
}

// Makes an account without any mailed proof: the address is confirmed at once. Without a password
// the hash stays empty, so passwordSignIn refuses the account and a mailed code is the way in.
UserRow AuthService::createUser(const std::string& rawEmail,
                                const std::optional<std::string>& password) {
    const std::string email = ids::normaliseEmail(rawEmail);
    if (email.empty()) throw badEmail();
    if (records_.userByEmail(email))
        throw AuthError(422, "email_exists",
                        "A user with this email address has already been registered");
    std::string hash;
    if (password) {
        const auto reasons = passwordWeaknesses(*password);
        if (!reasons.empty()) throw AuthError(422, "weak_password", "Password is too weak");
        hash = hashPassword(*password);
    }
    UserRow u = records_.createUser(email, nowMs(), hash);
    records_.confirmEmail(u.id, nowMs());
    if (password)
        records_.updateUser(u.id, std::nullopt, json{{"tavro_password_set_at", isoTime(nowMs())}},
                            nowMs());
    // Read again because u was loaded before the confirmation and the metadata were written.
    return *records_.userById(u.id);
}

}  // namespace tavro::auth
