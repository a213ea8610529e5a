#pragma once
// What the agent knows of one strategy between turns: the points it noted, the pending questions,
// the draft of the rules. Kept as one JSON document next to the conversation's events.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "rules/issue.h"

namespace tavro::agent {

struct Source {
    std::optional<std::string> file;
    std::optional<int> page;
    std::optional<int> message;
};

// Point statuses, in the order the sheet tallies them.
namespace status {
inline constexpr const char* toAsk = "to_ask";
inline constexpr const char* asked = "asked";
inline constexpr const char* translated = "translated";
inline constexpr const char* judgment = "judgment";
inline constexpr const char* byDefault = "default";
inline constexpr const char* notSupported = "not_supported";
inline constexpr const char* setAside = "set_aside";
}  // namespace status

bool pending(const std::string& status);
bool settled(const std::string& status);

struct Point {
    std::string id;  // P1, P2…
    std::string topic;
    std::string words;
    Source source;
    std::string status;
    std::vector<std::string> rules;  // the lines it became
    std::string note;
    std::string slot;      // what it fills in the rules (french_reader.h)
    nlohmann::json value;  // what it means there; null while it waits for the trader
};

struct Option {
    std::string label;
    std::string description;
};

struct Question {
    std::string header;
    std::string question;
    std::vector<Option> options;
    bool multiSelect = false;
    std::vector<std::string> points;
    std::string slot;  // what an answer settles
};

struct QuestionSet {
    std::string id;  // Q1, Q2…
    std::vector<Question> items;
};

struct Draft {
    nlohmann::json strategy;
    bool valid = false;
    std::vector<rules::Issue> issues;
    std::vector<std::string> lines;
    std::optional<std::string> strategyType;
    std::int64_t updatedAt = 0;
    std::optional<int> version;
};

struct Conversation {
    std::vector<Point> points;
    std::optional<QuestionSet> questions;
    std::optional<Draft> draft;
    nlohmann::json base;      // rules read back from the library's lines, null when none
    std::string description;  // the trader's words, for the rules' description
    int messages = 0;         // M1, M2…
    int questionSets = 0;
};

nlohmann::json toJson(const Conversation& c);
Conversation conversationFrom(const nlohmann::json& j);

}  // namespace tavro::agent
