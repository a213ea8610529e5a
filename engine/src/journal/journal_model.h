#pragma once
// The journal's records as the engine holds them between the store and the encoders.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavro::journal {

struct FieldOption {
    std::string id;
    std::string label;
};

struct TemplateField {
    std::string id;  // "f" and 8 lower-case hexadecimal digits
    std::string label;
    std::string type;
    std::optional<std::string> role{};
    bool required = false;
    bool archived = false;
    std::optional<std::string> help{};
    std::optional<std::vector<FieldOption>> options{};
    std::optional<std::string> categoryId{};
    std::optional<std::string> formula{};
};

struct TemplateVersion {
    std::string templateId;
    int version = 1;
    std::string name;
    std::vector<TemplateField> fields;
    std::vector<std::string> cardFields;
    bool isTrade = false;
    std::int64_t createdMs = 0;
    std::optional<std::string> changeNote;

    const TemplateField* field(const std::string& id) const;
    const TemplateField* withRole(const std::string& role) const;
};

struct JournalTemplate {
    std::string id;
    std::string name;
    bool archived = false;
    int latestVersion = 0;
    std::optional<std::string> starter;
    std::int64_t createdMs = 0;
    std::int64_t updatedMs = 0;
    std::optional<TemplateVersion> latest;
};

struct CategoryValue {
    std::string id;
    std::string label;
    std::string color;
    bool archived = false;
    std::optional<std::string> mergedInto;
};

struct JournalCategory {
    std::string id;
    std::string name;
    bool archived = false;
    std::int64_t createdMs = 0;
    std::int64_t updatedMs = 0;
    std::vector<CategoryValue> values;
};

struct ComputedFigures {
    std::optional<double> r, rNet, resultPct;
    std::optional<std::int64_t> durationMs;
};

struct StrategyLink {
    std::string strategyId;
    std::optional<int> version;
};

struct JournalEntry {
    std::string id;
    std::string templateId;
    int templateVersion = 1;
    std::int64_t eventMs = 0;
    std::int64_t createdMs = 0;
    std::int64_t updatedMs = 0;
    std::string status;  // draft | saved | deleted
    std::optional<std::string> statusBeforeTrash;
    std::optional<std::int64_t> deletedMs;
    std::string source;
    nlohmann::json values = nlohmann::json::object();
    ComputedFigures computed;
    std::vector<std::string> tags;
    std::vector<std::string> attachments;
    nlohmann::json links;  // { strategy, importId, exchange, aiDecisionId, aiReason }
    bool modifiedAfterImport = false;
    std::string title;
    std::string templateName;  // filled on listing
};

// What the user's journal holds besides its entries, read once per request that needs it.
struct JournalShape {
    std::vector<JournalTemplate> templates;
    std::vector<JournalCategory> categories;
    // Every version of every template, for entries written in an older one.
    std::vector<TemplateVersion> versions;

    const JournalTemplate* templateById(const std::string& id) const;
    const TemplateVersion* version(const std::string& templateId, int version) const;
    const JournalCategory* category(const std::string& id) const;
    // The type of a field id in any template's versions (latest first), or null.
    const TemplateField* anyField(const std::string& fieldId) const;
};

struct SavedView {
    std::string id;
    std::string name;
    nlohmann::json view, filters, columns, sort;
    std::int64_t createdMs = 0;
    std::int64_t updatedMs = 0;
};

struct Attachment {
    std::string id;
    std::string name;
    std::string mediaType;
    int width = 0;
    int height = 0;
    std::int64_t bytes = 0;
    std::optional<std::string> description;
    std::int64_t createdMs = 0;
};

}  // namespace tavro::journal
