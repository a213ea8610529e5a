#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavro::http {

// Which pages may call the engine and how a request proves it comes from the preview.
class OriginPolicy {
 public:
  explicit OriginPolicy(int port);

  // `Host` names a loopback address (localhost, 127.0.0.1, [::1], with or without a port).
  // Anything else is refused outright, which keeps pages of other sites from reaching us
  // through a rebound DNS name.
  static bool loopbackHost(std::string_view host);

  // The in-application origins and the preview's (the engine's own).
  bool allowedOrigin(std::string_view origin) const;
  // The engine's own origins: https://localhost:<port>, https://127.0.0.1:<port>, https://[::1]:<port>.
  bool ownOrigin(std::string_view origin) const;
  // The own origin matching a Host header (for links the engine writes); localhost by default.
  std::string ownOriginFor(std::string_view host) const;

  // Headers the clients send: ours and those of the auth client library.
  static const std::string& allowedHeaders();

 private:
  std::vector<std::string> own_;
};

}  // namespace tavro::http
