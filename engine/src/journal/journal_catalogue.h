#pragma once
// The journal's fixed offer: enumerations with their French labels, limits and the starter
// templates, as the overview gives them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::journal {

struct Limits {
    static constexpr int maxTemplates = 30, maxCategories = 30, maxSavedViews = 100, maxFields = 60,
                         maxCardFields = 6, maxOptions = 50, maxCategoryValues = 100,
                         maxTextChars = 200, maxLongtextChars = 20000, maxMultichoice = 20,
                         maxImages = 10, maxAttachments = 20, maxTags = 20, maxTagChars = 40,
                         maxSearchChars = 200, maxQueryLimit = 200, trashDays = 30,
                         maxCaptureSide = 8000;
    static constexpr std::int64_t maxCaptureBytes = 8 * 1024 * 1024;
    // Above this the export with captures is refused (409) and offered without them.
    static constexpr std::int64_t maxExportBytes = 64 * 1024 * 1024;
};
inline constexpr int kLowSampleThreshold = 20;
inline constexpr std::int64_t kDayMs = 24 * 3600 * 1000LL;

bool isFieldType(std::string_view v);
bool isRole(std::string_view v);
bool isFormula(std::string_view v);
bool isColor(std::string_view v);
bool isSource(std::string_view v);
bool isStarter(std::string_view v);
// Whether a field of `type` may bear `role`.
bool roleFits(std::string_view role, std::string_view type);

std::string sourceLabel(std::string_view source);
std::string fieldTypeLabel(std::string_view type);

struct StarterField {
    std::string label, type;
    std::optional<std::string> role, formula, help, category;
    std::vector<std::pair<std::string, std::string>> options;  // own options: id, label
    bool card = false;
};
struct Starter {
    std::string id, name, description;
    std::vector<StarterField> fields;
};
const std::vector<Starter>& starters();

// The overview's fixed keys: limits, starters, fieldTypes, roles, formulas, sources, colors,
// lowSampleThreshold.
nlohmann::json catalogueJson();

}  // namespace tavro::journal
