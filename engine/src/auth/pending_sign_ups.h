#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

namespace tavro::auth {

// Sign-up data sent with a code request for an address that has no account yet. It is held beside
// the code it came with and given to the account only when that very code is verified: a request
// for someone else's address never sets anything on their account. Kept in memory for the code's
// short life; a restart in between forgets it and the account starts without metadata.
class PendingSignUps {
  public:
    static constexpr std::size_t maxEntries = 10'000;

    void put(const std::string& email, const std::string& codeHash, nlohmann::json data,
             std::int64_t expiresAtMs, std::int64_t nowMs);
    // The data sent with the code whose hash is `codeHash`, forgotten as it is taken.
    std::optional<nlohmann::json> take(const std::string& email, const std::string& codeHash,
                                       std::int64_t nowMs);

  private:
    struct Entry {
        std::string codeHash;
        nlohmann::json data;
        std::int64_t expiresAt;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tavro::auth
