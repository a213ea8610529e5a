/*
 * Turns the kind names of route patterns into ParamKind values, tests path segments against a kind
 * and picks the 404 text for a mismatch. Id kinds are handed to the checkers of the ids library,
 * while keys and integers are checked by the local helpers. A new kind needs a case in each of the
 * three public functions.
 */
#include "ids/path_param.h"

#include "ids/prefixed_ids.h"
#include "ids/user_id.h"

namespace tavro::ids {

bool parseParamKind(std::string_view name, ParamKind& kind) {
    if (name == "uuid")
        kind = ParamKind::uuid;
    else if (name == "key")
        kind = ParamKind::key;
    else if (name == "integer")
        kind = ParamKind::integer;
    else if (name == "strategy")
        kind = ParamKind::strategy;
    else if (name == "file")
        kind = ParamKind::file;
    else if (name == "run")
        kind = ParamKind::run;
    else
        return false;
    return true;
}

namespace {

// Keys: lowercase letters, digits, '-' and '_', 1 to 64 characters, starting with a letter or
// digit.
bool isKey(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // '-' and '_' pass only after the first character: "a-1" is a key, "-a1" is not.
        if (!alnum && (i == 0 || (c != '-' && c != '_'))) return false;
    }
    return true;
}

// Non-negative decimal integers without leading zeros, at most 18 digits (fits in int64).
bool isInteger(std::string_view s) {
    // The length test before the zero test lets "0" through while "007" fails. 18 nines stay below
    // the int64 maximum of about 9.2e18, so a later conversion cannot overflow.
    if (s.empty() || s.size() > 18 || (s.size() > 1 && s[0] == '0')) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool matchesParamKind(ParamKind kind, std::string_view segment) {
    switch (kind) {
        case ParamKind::uuid:
            return isUuid(segment);
        case ParamKind::key:
            return isKey(segment);
        case ParamKind::integer:
            return isInteger(segment);
        case ParamKind::strategy:
            return isStrategyId(segment);
        case ParamKind::file:
            return isFileId(segment);
        case ParamKind::run:
            return isRunId(segment);
    }
    return false;
}

const char* notFoundText(ParamKind kind) {
    switch (kind) {
        case ParamKind::strategy:
            return texts::unknownStrategy;
        case ParamKind::file:
            return texts::unknownFile;
        case ParamKind::run:
            return texts::unknownRun;
        case ParamKind::uuid:
        case ParamKind::key:
        case ParamKind::integer:
            break;
    }
    // Reached by the kinds that break out of the switch, so callers must test for null before
    // using the text.
    return nullptr;
}

}  // namespace tavro::ids
