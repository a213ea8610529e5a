#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro::auth {

// Where a browser sign-in may return: the desktop's callback address, or a page of the preview (the
// engine's own https origins). Anything else is refused rather than silently replaced, so a forged
// authorisation address never carries a code to someone else's site.
class RedirectAllowList {
  public:
    static constexpr std::string_view desktopCallback = "tavro://auth/callback";

    explicit RedirectAllowList(std::vector<std::string> previewOrigins);

    bool allows(std::string_view address) const;
    // The preview's home, used when a request names no return address.
    std::string defaultAddress() const;

  private:
    std::vector<std::string> origins_;
};

}  // namespace tavro::auth
