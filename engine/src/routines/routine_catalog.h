#pragma once
// What a routine can be made of: templates with their defaults, blocks, channels, sessions.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "routines/routine_settings.h"

namespace tavro::routines {

struct Entry {
    std::string_view id;
    std::string_view label;
    bool available;
    std::string_view note;
};

// In their enumeration order.
const std::vector<Entry>& blockEntries();
const std::vector<Entry>& channelEntries();
const std::vector<std::string_view>& templateIds();
bool blockAvailable(std::string_view id);
bool channelAvailable(std::string_view id);
int blockOrder(std::string_view id);    // -1 when unknown
int channelOrder(std::string_view id);  // -1 when unknown
std::string_view blockLabel(std::string_view id);
std::string_view templateLabel(std::string_view id);
std::string_view sessionLabel(std::string_view id);

// A session's exchange: its zone and local opening and closing.
struct SessionPlace {
    std::string_view id, label, exchange, zone;
    int opensMinute, closesMinute;  // minutes after local midnight
};
const std::vector<SessionPlace>& sessionPlaces();
const SessionPlace* findSession(std::string_view id);

nlohmann::json catalogJson();

}  // namespace tavro::routines
