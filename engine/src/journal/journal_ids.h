#pragma once
// The journal's record ids: a prefix and 16 lower-case hexadecimal digits (never integer-like),
// and field ids, "f" and 8 of them.
#include <string>
#include <string_view>

namespace tavro::journal {

std::string newJournalId(std::string_view prefix);
// Whether `text` is `prefix` and 16 lower-case hexadecimal digits.
bool isJournalId(std::string_view prefix, std::string_view text);
std::string newFieldId();

}  // namespace tavro::journal
