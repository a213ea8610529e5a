#pragma once
#include <filesystem>

#include <nlohmann/json.hpp>

namespace tavro::health {

// The one encoder of the health record `/api/health` answers.
nlohmann::json healthRecord(const std::filesystem::path& dataDir);

}  // namespace tavro::health
