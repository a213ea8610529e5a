#pragma once
// Reading back a figure kept in JSON: a missing key or a null is no figure.
#include <nlohmann/json.hpp>
#include <optional>

#include "traders/trader_indicators.h"

namespace tavro::traders {

inline Figure number(const nlohmann::json& j, const char* key) {
    const auto f = j.find(key);
    return f == j.end() || f->is_null() ? Figure() : Figure(f->get<double>());
}

inline std::optional<int> count(const nlohmann::json& j, const char* key) {
    const auto f = j.find(key);
    return f == j.end() || f->is_null() ? std::optional<int>() : std::optional<int>(f->get<int>());
}

}  // namespace tavro::traders
