/*
 * Reads the update manifest and matches a signature's comment against a version. Parsing gives
 * either a complete manifest or the reason for the first refusal, in the order in which the fields
 * are listed. No partly filled manifest reaches the caller.
 */
#include "core/update_manifest.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace tavro {
namespace {

using nlohmann::json;

// Reads one text field; the refusal's reason, or nothing when it was read.
std::optional<std::string> read_text(const json& doc, const char* key, bool required,
                                     std::string& into) {
    auto it = doc.find(key);
    // An explicit null counts as absent: a required field is refused, an optional one leaves
    // `into` as it was.
    if (it == doc.end() || it->is_null()) {
        if (required) return std::string("the manifest has no ") + key;
        return std::nullopt;
    }
    if (!it->is_string()) return std::string("the manifest's ") + key + " is not a text";
    into = it->get<std::string>();
    return std::nullopt;
}

}  // namespace

ManifestReading parse_update_manifest(std::string_view text) {
    // With exceptions turned off, bad JSON comes back as a discarded value, tested on the next
    // line.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::string("the manifest is not a JSON object");

    UpdateManifest manifest;
    std::string version;
    struct Field {
        const char* key;
        std::string* into;
        bool required;
    };
    for (const Field& field :
         {Field{"version", &version, true}, Field{"notes", &manifest.notes, false},
          Field{"pubDate", &manifest.pub_date, false}, Field{"url", &manifest.url, true},
          Field{"signature", &manifest.signature, true}}) {
        if (auto refused = read_text(doc, field.key, field.required, *field.into)) return *refused;
    }
    auto parsed = parse_semantic_version(version);
    if (!parsed) return "the manifest's version " + version + " is not a semantic version";
    manifest.version = *parsed;
    return manifest;
}

// Looks for a whole word among those parted by blanks or tabs. For 1.2.3, "file:a version:1.2.3"
// matches but "version:1.2.30" does not. The wanted text includes any prerelease and build, so
// these must agree too.
bool trusted_comment_states_version(std::string_view comment, const SemanticVersion& version) {
    const std::string wanted = "version:" + version.text();
    while (!comment.empty()) {
        auto start = comment.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        comment.remove_prefix(start);
        auto end = comment.find_first_of(" \t");
        if (comment.substr(0, end) == wanted) return true;
        // The last word has no blank after it and was compared up to the end of the comment, so
        // nothing is left to search.
        if (end == std::string_view::npos) break;
        comment.remove_prefix(end);
    }
    return false;
}

}  // namespace tavro
