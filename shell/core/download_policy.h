#pragma once

#include <string_view>

namespace tavro {

// What the window may save for the user: only files the page made of its own bytes, that is
// blob: addresses of an in-application origin and data: addresses. A download of anything else
// (an address of the outside, an asset the web view could not show) is refused.
bool is_allowed_download(std::string_view address);

// What the window may show as its page: the interface, or the blank page. Anything else reaching
// the top frame (a blob: or data: address the page navigated to) is stopped before it shows.
bool is_allowed_page(std::string_view address);

}  // namespace tavro
