#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/form_encoding.h"

namespace tavro {

// What the browser hands back at the end of a sign-in, read from a tavro://auth/callback address.
struct NotTavro {};  // not an absolute tavro:// address: nothing to say about it
struct NoReturn {};  // a tavro:// address that is no sign-in return
using ReturnReading = std::variant<NotTavro, NoReturn, FormPairs>;

inline constexpr std::size_t kMaxReturnValueBytes = 1000;

// The relayed pairs in their fixed order (code, error, error_code, error_description), each from
// the query first, then from the fragment.
ReturnReading read_return(std::string_view address);

// The log's words for a return: "a code", "the error {value}" or "an error".
std::string describe_return(const FormPairs& pairs);

// Where the window goes to hand the return to the interface: the shell's origin, path "/".
std::string return_destination(std::string_view origin, const FormPairs& pairs);

}  // namespace tavro
