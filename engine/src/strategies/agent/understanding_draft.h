#pragma once
// The draft's rules as the points write them, with where each condition comes from, and what the
// other units of the understanding share with it: point ids, cut texts, the direction.
#include <map>
#include <string>

#include "strategies/agent/understanding.h"

namespace tavro::agent::understanding {

std::string cutChars(const std::string& text, std::size_t most);
std::string nextPointId(const Conversation& c);
bool singleSlot(const std::string& slot);

// The direction the settled points give: the last one said, less the sides excluded after it;
// `conflict` when what the trader excluded is the side said.
struct Direction {
    std::string side = "long";
    bool said = false;
    bool conflict = false;
};
Direction directionOf(const Conversation& c, const std::string& without = {});

// Where each condition of the rules comes from: its path and the point that wrote it.
using Origins = std::map<std::string, std::string>;
nlohmann::json rulesOf(const Conversation& c, const std::string& name, const std::string& without,
                       Origins* origins);

}  // namespace tavro::agent::understanding
