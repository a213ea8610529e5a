/*
 * Signs and checks HS256 bearer tokens with one secret shared by both directions. issue stamps the
 * times into the caller's claims, then has libjwt encode them. verify goes through shape,
 * signature, required claims, expiry, audience and issuer in that order, and reports the first
 * problem met. Claims are handed out only when all of these pass.
 */
#include "auth/access_token.h"

#include <jwt.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tavro::auth {

namespace {

struct JwtFree {
    void operator()(jwt_t* j) const { jwt_free(j); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtFree>;

// Takes over a string allocated by libjwt and frees it after copying; a null pointer becomes an
// empty string, which issue treats as a failed encoding.
std::string takeString(char* s) {
    if (s == nullptr) return {};
    std::string out(s);
    std::free(s);
    return out;
}

}  // namespace

AccessTokens::AccessTokens(std::string secret, std::string issuer, std::int64_t lifetime_seconds)
    : secret_(std::move(secret)), issuer_(std::move(issuer)), lifetime_(lifetime_seconds) {
    // HS256 calls for a key of at least 256 bits, which is 32 bytes. The member is tested because
    // the parameter has already been moved from.
    if (secret_.size() < 32) throw std::invalid_argument("token secret too short");
}

std::string AccessTokens::issue(AccessClaims& c, std::int64_t nowSeconds) const {
    // The caller's object is changed too, so it can report the same expiry that the token carries.
    c.issuedAt = nowSeconds;
    c.expiresAt = nowSeconds + lifetime_;
    const nlohmann::json claims = {
        {"iss", issuer_},
        {"sub", c.userId},
        {"aud", audience},
        {"exp", c.expiresAt},
        {"iat", c.issuedAt},
        {"email", c.email},
        {"role", c.role},
        {"aal", c.aal},
        {"amr", nlohmann::json::array({{{"method", c.signInMethod}, {"timestamp", c.signedInAt}}})},
        {"session_id", c.sessionId},
    };
    jwt_t* raw = nullptr;
    if (jwt_new(&raw) != 0) throw std::runtime_error("jwt_new failed");
    // Owned from here on, so the throws below do not leak the token object.
    JwtPtr jwt(raw);
    if (jwt_set_alg(jwt.get(), JWT_ALG_HS256,
                    reinterpret_cast<const unsigned char*>(secret_.data()),
                    static_cast<int>(secret_.size())) != 0 ||
        jwt_add_header(jwt.get(), "kid", "tavro-local") != 0 ||
        jwt_add_grants_json(jwt.get(), claims.dump().c_str()) != 0)
        throw std::runtime_error("jwt encoding failed");
    std::string token = takeString(jwt_encode_str(jwt.get()));
    if (token.empty()) throw std::runtime_error("jwt encoding failed");
    return token;
}

TokenCheck AccessTokens::verify(std::string_view token, std::int64_t nowSeconds) const {
    TokenCheck out;
    // A compact token has three parts and so exactly two dots. The size limit is applied before
    // any copy or decoding.
    if (token.empty() || token.size() > 8192 || std::count(token.begin(), token.end(), '.') != 2) {
        out.problem = TokenProblem::malformed;
        return out;
    }
    const std::string text(token);
    jwt_t* raw = nullptr;
    const int rc =
        jwt_decode(&raw, text.c_str(), reinterpret_cast<const unsigned char*>(secret_.data()),
                   static_cast<int>(secret_.size()));
    JwtPtr jwt(raw);
    if (rc != 0 || !jwt) {
        out.problem =
            TokenProblem::badSignature;  // libjwt does not tell a bad signature from bad text
        return out;
    }
    // Only our own algorithm: never "none", never another family.
    if (jwt_get_alg(jwt.get()) != JWT_ALG_HS256) {
        out.problem = TokenProblem::badSignature;
        return out;
    }
    nlohmann::json claims =
        nlohmann::json::parse(takeString(jwt_get_grants_json(jwt.get(), nullptr)), nullptr, false);
    if (!claims.is_object()) {
        out.problem = TokenProblem::malformed;
        return out;
    }
    // A claim that is absent or of another type reads as empty, so required and optional claims
    // share one path.
    const auto textOf = [&](const char* key) -> std::string {
        const auto it = claims.find(key);
        return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto numberOf = [&](const char* key) -> std::optional<std::int64_t> {
        const auto it = claims.find(key);
        if (it == claims.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<std::int64_t>();
    };
    const auto exp = numberOf("exp");
    const auto iat = numberOf("iat");
    const std::string sub = textOf("sub");
    const std::string sid = textOf("session_id");
    // iat must be present but is not compared with the clock; only exp decides the lifetime.
    if (!exp || !iat || sub.empty() || sid.empty()) {
        out.problem = TokenProblem::malformed;
        return out;
    }
    // The second of expiry is already too late: issued at 1,000 for 3,600 seconds, a token passes
    // at 4,599 and is refused at 4,600.
    if (*exp <= nowSeconds) {
        out.problem = TokenProblem::expired;
        return out;
    }
    const auto aud = claims.find("aud");
    // The JWT standard allows aud to be one string or a list, so both forms are accepted.
    const bool audienceOk =
        aud != claims.end() &&
        ((aud->is_string() && aud->get<std::string>() == audience) ||
         (aud->is_array() &&
          std::find(aud->begin(), aud->end(), nlohmann::json(audience)) != aud->end()));
    if (!audienceOk) {
        out.problem = TokenProblem::wrongAudience;
        return out;
    }
    if (textOf("iss") != issuer_) {
        out.problem = TokenProblem::wrongIssuer;
        return out;
    }
    AccessClaims c;
    c.userId = sub;
    c.sessionId = sid;
    c.email = textOf("email");
    // A missing role or aal becomes empty here; the defaults of AccessClaims do not survive these
    // assignments.
    c.role = textOf("role");
    c.aal = textOf("aal");
    c.issuedAt = *iat;
    c.expiresAt = *exp;
    // Only the first amr entry is read, matching the single one that issue writes. Without it the
    // sign-in method stays empty and its time 0, and the token is still accepted.
    if (auto it = claims.find("amr");
        it != claims.end() && it->is_array() && !it->empty() && (*it)[0].is_object()) {
        const auto& first = (*it)[0];
        if (auto m = first.find("method"); m != first.end() && m->is_string())
            c.signInMethod = m->get<std::string>();
        if (auto t = first.find("timestamp"); t != first.end() && t->is_number_integer())
            c.signedInAt = t->get<std::int64_t>();
    }
    out.claims = std::move(c);
    return out;
}

}  // namespace tavro::auth
