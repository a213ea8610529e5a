/*
 * Product name and application identifier, shared as compile-time constants.
 */
#pragma once

#include <string_view>

namespace tavro {

inline constexpr std::string_view product_name = "Tavro";
inline constexpr std::string_view application_id = "trade.tavro.desktop";

}  // namespace tavro
