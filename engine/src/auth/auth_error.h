#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace tavro::auth {

// A refusal in the auth service's own shape: HTTP status, machine code and English message. The
// client library reads `code` (with the API version header), `error_code` otherwise, and `msg`; the
// interface words the codes in French itself.
struct AuthError : std::runtime_error {
    int status;
    std::string code;
    nlohmann::json extra;                // members added to the body, e.g. weak_password
    std::int64_t retryAfterSeconds = 0;  // a 429's true wait, sent as Retry-After

    AuthError(int httpStatus, std::string errorCode, const std::string& message,
              nlohmann::json more = nlohmann::json::object())
        : std::runtime_error(message),
          status(httpStatus),
          code(std::move(errorCode)),
          extra(std::move(more)) {}

    nlohmann::json body() const {
        nlohmann::json b = extra;
        b["code"] = code;
        b["error_code"] = code;
        b["msg"] = what();
        return b;
    }

    static AuthError tooMany(std::string errorCode, const std::string& message,
                             std::int64_t waitSeconds) {
        AuthError e(429, std::move(errorCode), message);
        e.retryAfterSeconds = waitSeconds < 1 ? 1 : waitSeconds;
        return e;
    }
};

}  // namespace tavro::auth
