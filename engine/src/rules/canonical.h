#pragma once
// The canonical text of a rule set and its fingerprint.
//
// Canonical text: compact JSON, object keys sorted by their UTF-8 bytes, every number written as
// its exact decimal (number_text.h: 30, 30.0 and 3e1 are all `30`), strings escaped as JSON
// requires and otherwise kept as UTF-8. Two spellings of the same rules give the same text, so the
// same fingerprint: the SHA-256 of that text, in lower-case hexadecimal.
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tavro::rules {

std::string canonicalJson(const nlohmann::json& rules);

std::string fingerprint(const nlohmann::json& rules);

}  // namespace tavro::rules
