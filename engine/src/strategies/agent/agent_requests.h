#pragma once
// The bodies of the agent's calls, checked field by field before anything is looked up.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "http/error.h"

#include "strategies/agent/agent_service.h"

namespace tavro::agent {

inline constexpr std::size_t kMaxMessageChars = 20000;
inline constexpr std::size_t kMaxFilesPerMessage = 20;
inline constexpr std::size_t kMaxAnswerChars = 2000;
inline constexpr std::size_t kMaxChangeNoteChars = 500;

// Throws http::HttpError 422 with `issues`.
SendRequest sendRequest(const nlohmann::json& body);
std::optional<std::string> changeNote(const nlohmann::json& body);
// The `answers` of a message body (null or absent: none), each { index, selected, other }; the
// journal's agent reads its answers the same way.
std::optional<std::vector<Answer>> readAnswers(const nlohmann::json& body,
                                               std::vector<http::Issue>& issues);

struct ProfileImport {
    std::string profileId;
    int version = 0;
};
ProfileImport profileImport(const nlohmann::json& body);

}  // namespace tavro::agent
