#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded, as browsers read and write it: pairs split on "&", name and
// value on the first "=", "+" is a blank, percent escapes decoded to bytes (a broken escape is
// kept).
FormPairs decode_form(std::string_view text);
std::string encode_form(const FormPairs& pairs);

}  // namespace tavro
