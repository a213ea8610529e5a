#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/status.h"

namespace tavro {

// Whom the update client may talk to. Releases come over HTTPS only; the tests' update server on
// loopback speaks plain HTTP, which nothing but a test may allow.
enum class Transport { https_only, https_or_loopback_http_for_tests };

// Blocking GETs for the update flow (libcurl), with a size limit and timeouts so that a stalled
// or endless answer cannot hang the updates thread or fill the disk.
class HttpsClient {
  public:
    explicit HttpsClient(Transport transport = Transport::https_only);

    Status get_text(const std::string& url, std::size_t max_bytes, std::string& body) const;
    Status get_file(const std::string& url, std::size_t max_bytes,
                    const std::filesystem::path& file) const;

    // True when this client may fetch the address at all.
    bool allows(const std::string& url) const;

  private:
    Transport transport_;
};

}  // namespace tavro
