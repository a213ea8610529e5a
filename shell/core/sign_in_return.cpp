/*
 * Reads a sign-in return out of an address, words it for the log and builds the address that
 * relays it. read_return keeps four known keys and drops the others, so the two later functions
 * work on a short list in a fixed order. Its result is one of three cases, which the caller must
 * tell apart.
 */
#include "core/sign_in_return.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/address.h"

namespace tavro {
namespace {

constexpr std::array<std::string_view, 4> kRelayedKeys = {"code", "error", "error_code",
                                                          "error_description"};

// Gives the first match when a key is repeated. The pointer leads into `pairs` and lasts no longer
// than they do.
const std::string* find_value(const FormPairs& pairs, std::string_view key) {
    for (const auto& [name, value] : pairs) {
        if (name == key) return &value;
    }
    return nullptr;
}

const std::string* find_value(const std::optional<FormPairs>& pairs, std::string_view key) {
    return pairs ? find_value(*pairs, key) : nullptr;
}

// Limits what reaches the log to 1 to 64 lowercase letters or underscores: "access_denied" passes,
// "Access denied" does not.
bool is_error_word(const std::string& value) {
    return !value.empty() && value.size() <= 64 &&
           std::all_of(value.begin(), value.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

}  // namespace

ReturnReading read_return(std::string_view address) {
    auto parsed = parse_address(address);
    if (!parsed || parsed->scheme != "tavro") return NotTavro{};
    if (!parsed->has_authority || parsed->host != "auth" || parsed->path != "/callback")
        return NoReturn{};

    std::optional<FormPairs> query, fragment;
    if (parsed->query) query = decode_form(*parsed->query);
    if (parsed->fragment) fragment = decode_form(*parsed->fragment);

    FormPairs found;
    for (auto key : kRelayedKeys) {
        const std::string* value = find_value(query, key);
        // The fragment is consulted only when the query lacks the key; an empty value in the query
        // still counts as found.
        if (!value) value = find_value(fragment, key);
        if (!value) continue;
        // One oversized value refuses the whole return rather than being cut or skipped: 1000
        // bytes pass, 1001 do not.
        if (value->size() > kMaxReturnValueBytes) return NoReturn{};
        found.emplace_back(std::string(key), *value);
    }
    if (found.empty()) return NoReturn{};
    return found;
}

std::string describe_return(const FormPairs& pairs) {
    if (find_value(pairs, "code")) return "a code";
    const std::string* error = find_value(pairs, "error_code");
    // error_code is preferred to error; if the chosen one is no plain word, the text falls back to
    // "an error" without trying the other.
    if (!error) error = find_value(pairs, "error");
    if (error && is_error_word(*error)) return "the error " + *error;
    return "an error";
}

std::string return_destination(std::string_view origin, const FormPairs& pairs) {
    return std::string(origin) + "/?" + encode_form(pairs);
}

}  // namespace tavro
