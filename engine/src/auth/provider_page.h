#pragma once

#include <string>
#include <vector>

namespace tavro::auth {

// The local page standing in for Google's or Apple's sign-in: it says what it is, lets the person
// pick or type an address, and consent or refuse.
std::string providerPage(const std::string& provider, const std::string& flowId,
                         const std::vector<std::string>& knownAccounts, const std::string& problem);

std::string htmlEscape(const std::string& text);

}  // namespace tavro::auth
