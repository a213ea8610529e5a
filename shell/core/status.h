#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tavro {

// The outcome of an operation that gives nothing back: success, or a failure described in words.
// Errors cross the seam between the core and a platform as values, never as exceptions.
class Status {
  public:
    Status() = default;
    static Status failure(std::string error) { return Status(std::move(error)); }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return *error_; }

  private:
    explicit Status(std::string error) : error_(std::move(error)) {}
    std::optional<std::string> error_;
};

}  // namespace tavro
