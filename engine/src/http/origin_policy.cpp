/*
 * Decides which Host and Origin values are accepted by comparing them with short fixed lists. The
 * port given at construction is built into the engine's own origins, so a new port needs a new
 * object; the Host check is static and does not depend on it.
 */
#include "http/origin_policy.h"

#include <algorithm>

namespace tavro::http {

namespace {
constexpr std::string_view kAppOrigins[] = {"http://tavro.localhost", "tavro://localhost"};

// Accepts one to five digits, so a host ending in a bare colon is refused.
bool validPort(std::string_view p) {
  if (p.empty() || p.size() > 5) return false;
  return std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

OriginPolicy::OriginPolicy(int port) {
  const auto p = std::to_string(port);
  // The order matters: ownOriginFor picks entries by index.
  own_ = {"https://localhost:" + p, "https://127.0.0.1:" + p, "https://[::1]:" + p};
}

bool OriginPolicy::loopbackHost(std::string_view host) {
  std::string_view name = host;
  if (host.starts_with("[")) {
    const auto close = host.find(']');
    if (close == host.npos) return false;
    // The brackets stay part of the name: "[::1]:8443" splits into "[::1]" and ":8443".
    name = host.substr(0, close + 1);
    const auto rest = host.substr(close + 1);
    if (!rest.empty() && !(rest[0] == ':' && validPort(rest.substr(1)))) return false;
  } else if (const auto colon = host.find(':'); colon != host.npos) {
    name = host.substr(0, colon);
    // An IPv6 address without brackets fails here, as "::1" leaves ":1" for the port.
    if (!validPort(host.substr(colon + 1))) return false;
  }
  return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
}

bool OriginPolicy::ownOrigin(std::string_view origin) const {
  return std::find(own_.begin(), own_.end(), origin) != own_.end();
}

bool OriginPolicy::allowedOrigin(std::string_view origin) const {
  return ownOrigin(origin) ||
         std::find(std::begin(kAppOrigins), std::end(kAppOrigins), origin) != std::end(kAppOrigins);
}

std::string OriginPolicy::ownOriginFor(std::string_view host) const {
  // Only the start is compared, since Host may carry a port; the port in the result is the one
  // from construction.
  if (host.starts_with("127.0.0.1")) return own_[1];
  if (host.starts_with("[::1]")) return own_[2];
  return own_[0];
}

const std::string& OriginPolicy::allowedHeaders() {
  static const std::string list =
      "Authorization, Content-Type, X-File-Name, apikey, x-client-info, x-supabase-api-version, "
      "Accept, Accept-Profile, Content-Profile, Prefer, x-upsert, x-metadata, cache-control, x-region";
  return list;
}

}  // namespace tavro::http
