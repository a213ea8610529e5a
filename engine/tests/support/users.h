#pragma once
#include <string>

namespace tavro::support {

// Two users for tests that keep data apart per owner.
inline const std::string kAlice = "0b6f3c9e-6d1a-4f0e-9a57-3c2d1e0f4a11";
inline const std::string kBob = "7e1d2c3b-4a59-4687-9b0c-1d2e3f405162";

}  // namespace tavro::support
