#pragma once
#include <string>

namespace tavro::rules {

// One problem of a rule set: where (a path such as `entries[0].when[1].left.period`, empty for the
// whole object) and what, in French, ready for a 422 answer.
struct Issue {
    std::string path;
    std::string message;
    bool operator==(const Issue&) const = default;
};

}  // namespace tavro::rules
