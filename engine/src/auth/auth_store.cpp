/*
 * Keeps users, identities, sessions, refresh tokens, one-time codes, sign-in flows, stored objects
 * and account deletion state in SQLite tables. Methods hand the store a callback, through read for
 * pure queries and write for changes, and the callback turns rows into plain structs. A sign-in
 * creates a session with its first refresh token; refresh then replaces that token link by link,
 * and ending a session removes its tokens along with it. Codes and flows are short-lived rows,
 * consumed on use or swept after expiry. Times come in as arguments, so the caller's clock decides
 * what is expired, revoked or due.
 */
#include "auth/auth_store.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "auth/refresh_rotation.h"
#include "auth/token_material.h"
#include "store/optional_column.h"
#include "store/store.h"

namespace tavro::auth {

namespace {

// An empty optional is bound as SQL NULL, since SQLiteCpp's one-argument bind stores null at that
// index.
void bindOpt(SQLite::Statement& s, int index, const std::optional<std::string>& v) {
    if (v)
        s.bind(index, *v);
    else
        s.bind(index);
}

// Reads by position, so the column numbers here must stay in step with the select list in
// userColumns. A null password hash becomes an empty string, which callers therefore see for an
// account without a password.
UserRow readUser(SQLite::Statement& q) {
    UserRow u;
    u.id = q.getColumn(0).getString();
    u.email = q.getColumn(1).getString();
    u.passwordHash = q.getColumn(2).isNull() ? std::string() : q.getColumn(2).getString();
    // Passing false turns off parse exceptions: malformed text gives a discarded value, which is
    // not an object, so the next line replaces it with {}. One damaged row thus cannot make every
    // lookup of that user throw.
    u.userMetadata = nlohmann::json::parse(q.getColumn(3).getString(), nullptr, false);
    if (!u.userMetadata.is_object()) u.userMetadata = nlohmann::json::object();
    u.createdAt = q.getColumn(4).getInt64();
    u.updatedAt = q.getColumn(5).getInt64();
    u.emailConfirmedAt = store::optionalInt64(q.getColumn(6));
    u.lastSignInAt = store::optionalInt64(q.getColumn(7));
    u.deletionRequestedAt = store::optionalInt64(q.getColumn(8));
    u.eraseAfter = store::optionalInt64(q.getColumn(9));
    return u;
}

// The trailing space matters, because callers append their WHERE clause directly to this text. A
// column added here has to go at the end or have the indexes in readUser shifted with it.
constexpr const char* userColumns =
    "SELECT id, email, password_hash, user_metadata, created_at, updated_at, email_confirmed_at, "
    "last_sign_in_at, deletion_requested_at, erase_after FROM auth_users ";

// The braces fill SessionRow by position, so the order of its fields, of these columns and of
// sessionColumns must all agree: id, user, method, time of authentication, time of last refresh.
SessionRow readSession(SQLite::Statement& q) {
    return SessionRow{q.getColumn(0).getString(), q.getColumn(1).getString(),
                      q.getColumn(2).getString(), q.getColumn(3).getInt64(),
                      q.getColumn(4).getInt64()};
}

constexpr const char* sessionColumns =
    "SELECT id, user_id, method, authenticated_at, refreshed_at FROM auth_sessions ";

// Takes the open database instead of going through the store, so refresh can call it inside its
// own write callback and see the changes just made there.
std::optional<SessionRow> sessionById(SQLite::Database& db, const std::string& id) {
    SQLite::Statement q(db, std::string(sessionColumns) + "WHERE id = ?");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    return readSession(q);
}

// Runs a statement with exactly one text parameter; statements that bind numbers or several values
// are prepared by hand elsewhere.
void exec(SQLite::Database& db, const char* sql, const std::string& a) {
    SQLite::Statement s(db, sql);
    s.bind(1, a);
    s.exec();
}

// Removes the refresh tokens before the session they point to, so no token row is left behind
// naming a session that has gone.
void endSessionIn(SQLite::Database& db, const std::string& id) {
    exec(db, "DELETE FROM auth_refresh_tokens WHERE session_id = ?", id);
    exec(db, "DELETE FROM auth_sessions WHERE id = ?", id);
}

// The order is essential: the tokens are found through the user's rows in auth_sessions, so
// deleting the sessions first would leave the subquery empty and the tokens in place.
void endUserSessionsIn(SQLite::Database& db, const std::string& userId) {
    exec(db,
         "DELETE FROM auth_refresh_tokens WHERE session_id IN (SELECT id FROM auth_sessions WHERE "
         "user_id = ?)",
         userId);
    exec(db, "DELETE FROM auth_sessions WHERE user_id = ?", userId);
}

// Takes the hash of the token, never the token itself. The insert does not set revoked_at; refresh
// counts a token as live for as long as that column is null.
void issueToken(SQLite::Database& db, const std::string& sessionId, const std::string& hash,
                std::int64_t now) {
    SQLite::Statement s(
        db,
        "INSERT INTO auth_refresh_tokens (token_hash, session_id, created_at) VALUES (?, ?, ?)");
    s.bind(1, hash);
    s.bind(2, sessionId);
    s.bind(3, now);
    s.exec();
}

}  // namespace

AuthStore::AuthStore(store::Store& store) : store_(store) {}

std::optional<UserRow> AuthStore::userById(const std::string& id) {
    return store_.read([&](SQLite::Database& db) -> std::optional<UserRow> {
        SQLite::Statement q(db, std::string(userColumns) + "WHERE id = ?");
        q.bind(1, id);
        if (!q.executeStep()) return std::nullopt;
        return readUser(q);
    });
}

std::optional<UserRow> AuthStore::userByEmail(const std::string& email) {
    return store_.read([&](SQLite::Database& db) -> std::optional<UserRow> {
        SQLite::Statement q(db, std::string(userColumns) + "WHERE email = ?");
        q.bind(1, email);
        if (!q.executeStep()) return std::nullopt;
        return readUser(q);
    });
}

// A plain insert: the email has a unique constraint, which the ON CONFLICT clause in ensureUser
// relies on, so a second account with the same address makes SQLiteCpp throw. Use ensureUser where
// the account may already exist.
UserRow AuthStore::createUser(const std::string& email, std::int64_t now,
                              const std::string& passwordHash) {
    return store_.write([&](SQLite::Database& db) -> UserRow {
        UserRow u;
        u.id = newUuid();
        u.email = email;
        u.passwordHash = passwordHash;
        u.createdAt = u.updatedAt = now;
        SQLite::Statement s(db,
                            "INSERT INTO auth_users (id, email, password_hash, user_metadata, "
                            "created_at, updated_at) "
                            "VALUES (?, ?, ?, '{}', ?, ?)");
        s.bind(1, u.id);
        s.bind(2, email);
        // An empty hash is stored as NULL rather than as empty text, the counterpart of readUser
        // turning NULL back into an empty string.
        bindOpt(s, 3,
                passwordHash.empty() ? std::nullopt : std::optional<std::string>(passwordHash));
        s.bind(4, now);
        s.bind(5, now);
        s.exec();
        return u;
    });
}

// Finds or creates in one write callback. When the address is already taken the insert does
// nothing and the fresh id is discarded; the query that follows then returns the existing row,
// with its own id, password hash and metadata untouched.
UserRow AuthStore::ensureUser(const std::string& email, std::int64_t now) {
    return store_.write([&](SQLite::Database& db) -> UserRow {
        SQLite::Statement s(db,
                            "INSERT INTO auth_users (id, email, user_metadata, created_at, "
                            "updated_at) VALUES (?, ?, '{}', ?, ?) ON CONFLICT (email) DO NOTHING");
        s.bind(1, newUuid());
        s.bind(2, email);
        s.bind(3, now);
        s.bind(4, now);
        s.exec();
        SQLite::Statement q(db, std::string(userColumns) + "WHERE email = ?");
        q.bind(1, email);
        // The result needs no check: after the insert a row with this email exists, either the new
        // one or the one that caused the conflict.
        q.executeStep();
        return readUser(q);
    });
}

// An absent argument leaves its column as it is, while metadata that is given replaces the whole
// stored object; merging with the old values is up to the caller. updated_at moves on every call,
// even when both optionals are empty.
void AuthStore::updateUser(const std::string& userId,
                           const std::optional<std::string>& passwordHash,
                           const std::optional<nlohmann::json>& metadata, std::int64_t now) {
    store_.write([&](SQLite::Database& db) {
        if (passwordHash) {
            SQLite::Statement s(db, "UPDATE auth_users SET password_hash = ? WHERE id = ?");
            s.bind(1, *passwordHash);
            s.bind(2, userId);
            s.exec();
        }
        if (metadata) {
            SQLite::Statement s(db, "UPDATE auth_users SET user_metadata = ? WHERE id = ?");
            s.bind(1, metadata->dump());
            s.bind(2, userId);
            s.exec();
        }
        SQLite::Statement s(db, "UPDATE auth_users SET updated_at = ? WHERE id = ?");
        s.bind(1, now);
        s.bind(2, userId);
        s.exec();
    });
}

// Oldest identity first, with the provider name as tie-breaker so that identities created in the
// same millisecond keep a stable order. Identity data that does not parse to an object is read as
// {}, as with user metadata.
std::vector<IdentityRow> AuthStore::identities(const std::string& userId) {
    return store_.read([&](SQLite::Database& db) -> std::vector<IdentityRow> {
        SQLite::Statement q(db,
                            "SELECT provider, identity_id, identity_data, created_at, "
                            "last_sign_in_at FROM auth_identities "
                            "WHERE user_id = ? ORDER BY created_at, provider");
        q.bind(1, userId);
        std::vector<IdentityRow> out;
        while (q.executeStep()) {
            IdentityRow r;
            r.provider = q.getColumn(0).getString();
            r.identityId = q.getColumn(1).getString();
            r.identityData = nlohmann::json::parse(q.getColumn(2).getString(), nullptr, false);
            if (!r.identityData.is_object()) r.identityData = nlohmann::json::object();
            r.createdAt = q.getColumn(3).getInt64();
            r.lastSignInAt = q.getColumn(4).getInt64();
            out.push_back(std::move(r));
        }
        return out;
    });
}

// Records a completed sign-in in one write callback: the identity is added or updated, the user
// row is stamped, then a session and its first refresh token are created. The credentials must
// have been checked before, since nothing here verifies them. The caller keeps the raw refresh
// token and passes its hash.
SessionRow AuthStore::signIn(const std::string& userId, const std::string& provider,
                             const nlohmann::json& identityData, const std::string& method,
                             const std::string& refreshTokenHash, std::int64_t now) {
    return store_.write([&](SQLite::Database& db) -> SessionRow {
        {
            // One identity per user and provider. On a repeated sign-in the conflict branch
            // updates only the last sign-in time and the data, so the original identity_id and
            // created_at survive and the new uuid bound below is dropped.
            SQLite::Statement s(db,
                                "INSERT INTO auth_identities (user_id, provider, identity_id, "
                                "identity_data, created_at, "
                                "last_sign_in_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, "
                                "provider) DO UPDATE SET "
                                "last_sign_in_at = excluded.last_sign_in_at, identity_data = "
                                "excluded.identity_data");
            s.bind(1, userId);
            s.bind(2, provider);
            s.bind(3, newUuid());
            s.bind(4, identityData.dump());
            s.bind(5, now);
            s.bind(6, now);
            s.exec();
        }
        {
            // Signing in cancels a pending deletion. SQLite evaluates the right-hand sides against
            // the old row, so the request time is copied before it is cleared: a request made at
            // 1000 leaves deletion_cancelled_requested_at = 1000 and the other two NULL. With
            // nothing pending, COALESCE keeps an earlier cancellation that has not been collected
            // yet. The first email confirmation time is likewise kept.
            SQLite::Statement s(db,
                                "UPDATE auth_users SET last_sign_in_at = ?, email_confirmed_at = "
                                "COALESCE(email_confirmed_at, ?), "
                                "deletion_cancelled_requested_at = COALESCE(deletion_requested_at, "
                                "deletion_cancelled_requested_at), deletion_requested_at = NULL, "
                                "erase_after = NULL "
                                "WHERE id = ?");
            s.bind(1, now);
            s.bind(2, now);
            s.bind(3, userId);
            s.exec();
        }
        // The authentication and refresh times start equal; refresh later moves only refreshed_at,
        // so authenticated_at keeps telling when the person last proved who they are in this
        // session.
        SessionRow session{newUuid(), userId, method, now, now};
        {
            SQLite::Statement s(
                db,
                "INSERT INTO auth_sessions (id, user_id, method, authenticated_at, refreshed_at) "
                "VALUES (?, ?, ?, ?, ?)");
            s.bind(1, session.id);
            s.bind(2, userId);
            s.bind(3, method);
            s.bind(4, now);
            s.bind(5, now);
            s.exec();
        }
        issueToken(db, session.id, refreshTokenHash, now);
        return session;
    });
}

std::optional<SessionRow> AuthStore::session(const std::string& id) {
    return store_.read(
        [&](SQLite::Database& db) -> std::optional<SessionRow> { return sessionById(db, id); });
}

void AuthStore::endSession(const std::string& id) {
    store_.write([&](SQLite::Database& db) { endSessionIn(db, id); });
}

// Ends the user's sessions except the one named in keep; with no keep, all of them go. A keep id
// that belongs to another user matches nothing and so spares nothing.
void AuthStore::endUserSessions(const std::string& userId, const std::optional<std::string>& keep) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement q(db, "SELECT id FROM auth_sessions WHERE user_id = ?");
        q.bind(1, userId);
        std::vector<std::string> ids;
        while (q.executeStep()) ids.push_back(q.getColumn(0).getString());
        // The ids are gathered and the query reset before the first delete, so that no cursor is
        // still walking auth_sessions while its rows are being removed.
        q.reset();
        for (const auto& id : ids)
            if (!keep || id != *keep) endSessionIn(db, id);
    });
}

// COALESCE keeps the first confirmation time, so repeated calls change nothing. An unknown user id
// matches no row and passes silently.
void AuthStore::confirmEmail(const std::string& userId, std::int64_t now) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement s(db,
                            "UPDATE auth_users SET email_confirmed_at = "
                            "COALESCE(email_confirmed_at, ?) WHERE id = ?");
        s.bind(1, now);
        s.bind(2, userId);
        s.exec();
    });
}

// Lists at most ten addresses, those that signed in through this provider most recently coming
// first.
std::vector<std::string> AuthStore::emailsWithProvider(const std::string& provider) {
    return store_.read([&](SQLite::Database& db) -> std::vector<std::string> {
        SQLite::Statement q(
            db,
            "SELECT u.email FROM auth_users u JOIN auth_identities i ON i.user_id = u.id "
            "WHERE i.provider = ? ORDER BY i.last_sign_in_at DESC LIMIT 10");
        q.bind(1, provider);
        std::vector<std::string> out;
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

// Trades a refresh token for its successor in one write callback, so lookup, verdict and rotation
// belong together. It takes the raw token, because successor derives the next token from it, while
// the table holds hashes only. successor must return the same result for the same input, or a
// repeated request could not find the chain again. Whenever no token can be given, the outcome
// keeps its initial kind.
RefreshOutcome AuthStore::refresh(const std::string& presented,
                                  const std::function<std::string(const std::string&)>& successor,
                                  std::int64_t now, std::int64_t reuseIntervalMs) {
    return store_.write([&](SQLite::Database& db) -> RefreshOutcome {
        RefreshOutcome out;
        SQLite::Statement q(db,
                            "SELECT session_id, revoked_at FROM auth_refresh_tokens WHERE "
                            "token_hash = ?");
        q.bind(1, sha256Hex(presented));
        // An unknown token touches no session: without a row there is nothing to tell which
        // session it would belong to.
        if (!q.executeStep()) return out;
        // Both values are copied out before the reset, after which the columns of this statement
        // can no longer be read.
        const std::string sessionId = q.getColumn(0).getString();
        const auto revokedAt = store::optionalInt64(q.getColumn(1));
        q.reset();
        switch (judgeRefresh(revokedAt, now, reuseIntervalMs)) {
            case RefreshVerdict::replay:
                // A token judged a replay costs the whole session: its live token goes too, so
                // whoever holds that one must sign in again. The session id is returned so the
                // caller can still tell which session ended.
                endSessionIn(db, sessionId);
                out.kind = RefreshOutcome::Kind::replayed;
                out.sessionId = sessionId;
                return out;
            case RefreshVerdict::rotateLive: {
                // Follow the chain from the presented token to the session's live one: a few steps
                // at most, since each revocation here is recent.
                std::string token = presented;
                // Recomputes the chain rather than reading it, since raw tokens are not stored. If
                // A was shown and A and B are revoked, step 0 derives B and finds it revoked, step
                // 1 derives C, finds revoked_at null and returns C. No new token is issued, so
                // requests repeated with A all end at the same live token. The bound of eight
                // steps keeps the loop finite.
                for (int step = 0; step < 8; ++step) {
                    token = successor(token);
                    SQLite::Statement c(db,
                                        "SELECT revoked_at FROM auth_refresh_tokens WHERE "
                                        "token_hash = ? AND session_id = ?");
                    c.bind(1, sha256Hex(token));
                    c.bind(2, sessionId);
                    // A derived token with no row in this session means the chain stops here, so
                    // deriving further would be pointless.
                    if (!c.executeStep()) break;
                    if (c.getColumn(0).isNull()) {
                        // The session is loaded before the outcome is marked as rotated, so a
                        // missing session row yields no token.
                        out.session = sessionById(db, sessionId);
                        if (!out.session) return out;
                        out.kind = RefreshOutcome::Kind::rotated;
                        out.refreshToken = token;
                        out.sessionId = sessionId;
                        return out;
                    }
                }
                return out;  // no live successor on this chain: the token is not honoured
            }
            case RefreshVerdict::rotate: {
                // Revoking every live token of the session keeps it one chain, whichever token was
                // shown.
                SQLite::Statement r(db,
                                    "UPDATE auth_refresh_tokens SET revoked_at = ? WHERE "
                                    "session_id = ? AND revoked_at IS NULL");
                r.bind(1, now);
                r.bind(2, sessionId);
                r.exec();
                // The successor comes from the token shown, not from random data, which is what
                // lets the rotateLive case find it again from the same token.
                const std::string next = successor(presented);
                issueToken(db, sessionId, sha256Hex(next), now);
                SQLite::Statement u(db, "UPDATE auth_sessions SET refreshed_at = ? WHERE id = ?");
                u.bind(1, now);
                u.bind(2, sessionId);
                u.exec();
                out.session = sessionById(db, sessionId);
                if (!out.session) return out;
                out.kind = RefreshOutcome::Kind::rotated;
                out.refreshToken = next;
                out.sessionId = sessionId;
                return out;
            }
        }
        return out;
    });
}

// Expects the hash, unlike refresh, which hashes the raw token itself. Revoked tokens are found as
// well, so an answer says which session a token belongs to, not that it can still be used.
std::optional<std::string> AuthStore::sessionOfRefreshToken(const std::string& tokenHash) {
    return store_.read([&](SQLite::Database& db) -> std::optional<std::string> {
        SQLite::Statement q(db, "SELECT session_id FROM auth_refresh_tokens WHERE token_hash = ?");
        q.bind(1, tokenHash);
        if (!q.executeStep()) return std::nullopt;
        return q.getColumn(0).getString();
    });
}

// Replaces the row it conflicts with as a whole, so a newly sent code puts the earlier one out of
// use and starts again with zero attempts.
void AuthStore::putCode(const std::string& email, const std::string& purpose,
                        const std::string& hash, std::int64_t now, std::int64_t expiresAt) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement s(db,
                            "INSERT OR REPLACE INTO auth_codes (email, purpose, code_hash, "
                            "created_at, expires_at, attempts) "
                            "VALUES (?, ?, ?, ?, ?, 0)");
        s.bind(1, email);
        s.bind(2, purpose);
        s.bind(3, hash);
        s.bind(4, now);
        s.bind(5, expiresAt);
        s.exec();
    });
}

namespace {

// Works on an open database so that code can use it for a plain look and consumeCode within its
// write callback. The expiry time is returned, not filtered on, leaving that decision to the
// policy check.
std::optional<StoredCode> storedCode(SQLite::Database& db, const std::string& email,
                                     const std::string& purpose) {
    SQLite::Statement q(db,
                        "SELECT code_hash, expires_at, attempts FROM auth_codes WHERE email = "
                        "? AND purpose = ?");
    q.bind(1, email);
    q.bind(2, purpose);
    if (!q.executeStep()) return std::nullopt;
    return StoredCode{q.getColumn(0).getString(), q.getColumn(1).getInt64(),
                      q.getColumn(2).getInt()};
}

}  // namespace

std::optional<StoredCode> AuthStore::code(const std::string& email, const std::string& purpose) {
    return store_.read([&](SQLite::Database& db) { return storedCode(db, email, purpose); });
}

// Judges a candidate and records the result in the same write callback, so the attempt count
// judged is the one then updated. No stored code gives nullopt, which is distinct from a wrong
// one. A wrong guess keeps the row and raises attempts, say from 0 to 1; any other verdict deletes
// it, so an accepted code works once.
std::optional<CodeVerdict> AuthStore::consumeCode(const std::string& email,
                                                  const std::string& purpose,
                                                  const std::string& candidateHash,
                                                  std::int64_t now,
                                                  const OneTimeCodePolicy& policy) {
    return store_.write([&](SQLite::Database& db) -> std::optional<CodeVerdict> {
        const auto found = storedCode(db, email, purpose);
        if (!found) return std::nullopt;
        const StoredCode& stored = *found;
        CodeVerdict verdict = judgeOneTimeCode(stored, candidateHash, now, policy);
        // An empty candidate hash must never pass, even if the stored hash were empty too and the
        // two compared equal. It is then counted as a wrong attempt like any other.
        if (candidateHash.empty() && verdict == CodeVerdict::accepted) verdict = CodeVerdict::wrong;
        if (verdict == CodeVerdict::wrong) {
            SQLite::Statement s(db,
                                "UPDATE auth_codes SET attempts = attempts + 1 WHERE email = ? "
                                "AND purpose = ?");
            s.bind(1, email);
            s.bind(2, purpose);
            s.exec();
        } else {
            SQLite::Statement s(db, "DELETE FROM auth_codes WHERE email = ? AND purpose = ?");
            s.bind(1, email);
            s.bind(2, purpose);
            s.exec();
        }
        return verdict;
    });
}

// Stores the flow without a user or code hash; both are filled in by grantFlow. A reused id is not
// overwritten, as this is a plain insert.
void AuthStore::putFlow(const FlowRow& f, std::int64_t now) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement s(db,
                            "INSERT INTO auth_flows (id, provider, code_challenge, redirect_to, "
                            "created_at, expires_at) "
                            "VALUES (?, ?, ?, ?, ?, ?)");
        s.bind(1, f.id);
        s.bind(2, f.provider);
        s.bind(3, f.codeChallenge);
        s.bind(4, f.redirectTo);
        s.bind(5, now);
        s.bind(6, f.expiresAt);
        s.exec();
    });
}

namespace {
constexpr const char* flowColumns =
    "SELECT id, provider, code_challenge, redirect_to, expires_at, user_id FROM auth_flows ";
// userId stays empty until the flow has been granted. The column numbers follow flowColumns.
FlowRow readFlow(SQLite::Statement& q) {
    FlowRow f;
    f.id = q.getColumn(0).getString();
    f.provider = q.getColumn(1).getString();
    f.codeChallenge = q.getColumn(2).getString();
    f.redirectTo = q.getColumn(3).getString();
    f.expiresAt = q.getColumn(4).getInt64();
    f.userId = store::optionalText(q.getColumn(5));
    return f;
}
}  // namespace

// With granted false, only a flow still waiting for consent is found; with granted true the filter
// is dropped, so waiting and granted flows both match. Expiry is not part of the query: callers
// have expiresAt in the row.
std::optional<FlowRow> AuthStore::flow(const std::string& id, bool granted) {
    return store_.read([&](SQLite::Database& db) -> std::optional<FlowRow> {
        SQLite::Statement q(db, std::string(flowColumns) + "WHERE id = ?" +
                                    (granted ? "" : " AND auth_code_hash IS NULL"));
        q.bind(1, id);
        if (!q.executeStep()) return std::nullopt;
        return readFlow(q);
    });
}

// The first grant wins: the update applies only while no code hash is set. Returns the user the
// flow now belongs to, so if user A granted it and B tries later, B's call returns A's id and the
// stored hash stays that of A's grant. An unknown flow gives nullopt.
std::optional<std::string> AuthStore::grantFlow(const std::string& flowId,
                                                const std::string& userId,
                                                const std::string& authCodeHash) {
    return store_.write([&](SQLite::Database& db) -> std::optional<std::string> {
        SQLite::Statement s(db,
                            "UPDATE auth_flows SET user_id = ?, auth_code_hash = ? WHERE id = ? "
                            "AND auth_code_hash IS NULL");
        s.bind(1, userId);
        s.bind(2, authCodeHash);
        s.bind(3, flowId);
        // exec returns the number of changed rows, so a positive count means this call made the
        // grant.
        if (s.exec() > 0) return userId;
        SQLite::Statement q(db, "SELECT user_id FROM auth_flows WHERE id = ?");
        q.bind(1, flowId);
        if (!q.executeStep()) return std::nullopt;
        return store::optionalText(q.getColumn(0));
    });
}

void AuthStore::dropFlow(const std::string& flowId) {
    store_.write(
        [&](SQLite::Database& db) { exec(db, "DELETE FROM auth_flows WHERE id = ?", flowId); });
}

// Finds the flow and deletes it in one write callback, so an authorisation code can be exchanged
// only once. The row goes whatever happens next: a caller that then rejects the exchange cannot
// try again with the same code.
std::optional<FlowRow> AuthStore::takeFlowByCode(const std::string& authCodeHash) {
    return store_.write([&](SQLite::Database& db) -> std::optional<FlowRow> {
        SQLite::Statement q(db, std::string(flowColumns) + "WHERE auth_code_hash = ?");
        q.bind(1, authCodeHash);
        if (!q.executeStep()) return std::nullopt;
        FlowRow f = readFlow(q);
        q.reset();
        exec(db, "DELETE FROM auth_flows WHERE id = ?", f.id);
        return f;
    });
}

// Marks the account and ends all its sessions, so the person has to sign in again to act, and that
// sign-in withdraws the request. Any older cancellation mark is cleared, so it cannot be reported
// for this new request.
void AuthStore::requestDeletion(const std::string& userId, std::int64_t now,
                                std::int64_t eraseAfter) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement s(db,
                            "UPDATE auth_users SET deletion_requested_at = ?, erase_after = ?, "
                            "deletion_cancelled_requested_at = NULL WHERE id = ?");
        s.bind(1, now);
        s.bind(2, eraseAfter);
        s.bind(3, userId);
        s.exec();
        endUserSessionsIn(db, userId);
    });
}

// Keeps the time of the request as the cancellation mark, read from the old row before it is
// cleared. The condition on deletion_requested_at makes a second call return false and leaves the
// mark from the first intact.
bool AuthStore::cancelDeletion(const std::string& userId) {
    return store_.write([&](SQLite::Database& db) -> bool {
        SQLite::Statement s(
            db,
            "UPDATE auth_users SET deletion_cancelled_requested_at = deletion_requested_at, "
            "deletion_requested_at = NULL, erase_after = NULL WHERE id = ? AND "
            "deletion_requested_at IS NOT NULL");
        s.bind(1, userId);
        return s.exec() > 0;
    });
}

// Hands out the cancellation mark once: after a cancelled request from time 1000 the first call
// returns 1000 and clears it, the next returns nullopt. An unknown user also gives nullopt.
std::optional<std::int64_t> AuthStore::takeCancelledDeletion(const std::string& userId) {
    return store_.write([&](SQLite::Database& db) -> std::optional<std::int64_t> {
        SQLite::Statement q(db,
                            "SELECT deletion_cancelled_requested_at FROM auth_users WHERE id = ?");
        q.bind(1, userId);
        if (!q.executeStep()) return std::nullopt;
        auto at = store::optionalInt64(q.getColumn(0));
        q.reset();
        if (at) {
            exec(db, "UPDATE auth_users SET deletion_cancelled_requested_at = NULL WHERE id = ?",
                 userId);
        }
        return at;
    });
}

// The limit is inclusive: an account with erase_after 5000 is due at 5000 but not at 4999.
// Cancelling sets erase_after to NULL, which takes the account off this list.
std::vector<std::string> AuthStore::usersDueForErasure(std::int64_t now) {
    return store_.read([&](SQLite::Database& db) -> std::vector<std::string> {
        SQLite::Statement q(
            db, "SELECT id FROM auth_users WHERE erase_after IS NOT NULL AND erase_after <= ?");
        q.bind(1, now);
        std::vector<std::string> out;
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

// Removes the user's rows from all the auth tables used here. The user row has to go last, because
// the codes are stored by email and the subquery looks that address up in auth_users. Whether the
// account is due is not checked, so callers decide that first.
void AuthStore::eraseUser(const std::string& userId) {
    store_.write([&](SQLite::Database& db) {
        endUserSessionsIn(db, userId);
        exec(db, "DELETE FROM auth_identities WHERE user_id = ?", userId);
        exec(db, "DELETE FROM auth_flows WHERE user_id = ?", userId);
        exec(db, "DELETE FROM auth_objects WHERE owner_id = ?", userId);
        exec(db, "DELETE FROM auth_codes WHERE email = (SELECT email FROM auth_users WHERE id = ?)",
             userId);
        exec(db, "DELETE FROM auth_users WHERE id = ?", userId);
    });
}

// Writes the object under its bucket and path, replacing a conflicting row entirely, the owner
// included. Whether the caller may overwrite it has to be settled beforehand.
void AuthStore::putObject(const std::string& bucket, const std::string& path,
                          const StoredObject& o) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement s(db,
                            "INSERT OR REPLACE INTO auth_objects (bucket, path, owner_id, "
                            "content_type, cache_control, "
                            "content, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, bucket);
        s.bind(2, path);
        s.bind(3, o.ownerId);
        s.bind(4, o.contentType);
        s.bind(5, o.cacheControl);
        // Bound with pointer and length, so SQLite stores a blob and zero bytes within the content
        // are kept.
        s.bind(6, o.content.data(), static_cast<int>(o.content.size()));
        s.bind(7, o.updatedAt);
        s.exec();
    });
}

std::optional<StoredObject> AuthStore::object(const std::string& bucket, const std::string& path) {
    return store_.read([&](SQLite::Database& db) -> std::optional<StoredObject> {
        SQLite::Statement q(
            db,
            "SELECT owner_id, content_type, cache_control, content, updated_at FROM auth_objects "
            "WHERE bucket = ? AND path = ?");
        q.bind(1, bucket);
        q.bind(2, path);
        if (!q.executeStep()) return std::nullopt;
        StoredObject o;
        o.ownerId = q.getColumn(0).getString();
        o.contentType = q.getColumn(1).getString();
        o.cacheControl = q.getColumn(2).getString();
        const SQLite::Column blob = q.getColumn(3);
        // The length comes from the blob, not from a terminator, so binary content is copied
        // whole. The copy is needed because the blob's memory belongs to the statement, which ends
        // with this callback.
        o.content.assign(static_cast<const char*>(blob.getBlob()),
                         static_cast<std::size_t>(blob.getBytes()));
        o.updatedAt = q.getColumn(4).getInt64();
        return o;
    });
}

// Returns false when there was no such object, so callers can tell a removal from a miss.
bool AuthStore::removeObject(const std::string& bucket, const std::string& path) {
    return store_.write([&](SQLite::Database& db) -> bool {
        SQLite::Statement s(db, "DELETE FROM auth_objects WHERE bucket = ? AND path = ?");
        s.bind(1, bucket);
        s.bind(2, path);
        return s.exec() > 0;
    });
}

// Housekeeping for codes and flows that were never used; a row expiring exactly at now is already
// removed. Sessions and refresh tokens have no expiry column here and are left alone.
void AuthStore::sweepExpired(std::int64_t now) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement a(db, "DELETE FROM auth_codes WHERE expires_at <= ?");
        a.bind(1, now);
        a.exec();
        SQLite::Statement b(db, "DELETE FROM auth_flows WHERE expires_at <= ?");
        b.bind(1, now);
        b.exec();
    });
}

}  // namespace tavro::auth
