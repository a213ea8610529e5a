#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavro::auth {

// The engine's outgoing mail: one file per message in <data>/mailbox/ (folder 0700, files 0600), so
// codes reach the person at the computer and nowhere else. Nothing of a message goes to the log.
class Mailbox {
  public:
    explicit Mailbox(std::filesystem::path folder);

    void deliverCode(const std::string& email, const std::string& purpose, const std::string& code,
                     std::int64_t nowMs, std::int64_t expiresAtMs);
    // The newest code sent to `email` that has not expired.
    std::optional<std::string> latestCode(const std::string& email, std::int64_t nowMs) const;

    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

}  // namespace tavro::auth
