/*
 * Encodes the journal's records as JSON and reads template fields back from their stored form. The
 * encoders nest: a template holds its latest version and a version its fields, while a listed
 * entry extends the plain entry, which holds its computed figures. Optional values that are unset
 * are written as null and their key stays, and fieldsFromStored relies on that. A change to
 * fieldJson must therefore be matched there, and must still suit the fields already stored.
 */
#include "journal/journal_records.h"

#include "journal/journal_entry_input.h"
#include "journal/journal_zone.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

// An unset optional becomes null, which keeps it distinct from 0, false or an empty text.
template <class T>
json orNull(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

}  // namespace

json fieldJson(const TemplateField& f) {
    // Null means the field has no option list, while [] means a list with nothing in it;
    // fieldsFromStored restores the same difference.
    json options = nullptr;
    if (f.options) {
        options = json::array();
        for (const auto& o : *f.options) options.push_back({{"id", o.id}, {"label", o.label}});
    }
    return {{"id", f.id},         {"label", f.label},       {"type", f.type},
            {"role", orNull(f.role)}, {"required", f.required}, {"archived", f.archived},
            {"help", orNull(f.help)}, {"options", options},     {"categoryId", orNull(f.categoryId)},
            {"formula", orNull(f.formula)}};
}

json versionJson(const TemplateVersion& v) {
    json fields = json::array();
    for (const auto& f : v.fields) fields.push_back(fieldJson(f));
    return {{"templateId", v.templateId}, {"version", v.version},   {"name", v.name},
            {"fields", fields},           {"cardFields", v.cardFields}, {"isTrade", v.isTrade},
            {"createdMs", v.createdMs},   {"changeNote", orNull(v.changeNote)}};
}

json templateJson(const JournalTemplate& t) {
    return {{"id", t.id},
            {"name", t.name},
            {"archived", t.archived},
            {"latestVersion", t.latestVersion},
            {"starter", orNull(t.starter)},
            {"createdMs", t.createdMs},
            {"updatedMs", t.updatedMs},
            {"latest", t.latest ? versionJson(*t.latest) : json(nullptr)}};
}

json categoryJson(const JournalCategory& c) {
    json values = json::array();
    // Archived and merged values are sent as well, since older entries may still refer to them;
    // `archived` and `mergedInto` let the reader tell them apart.
    for (const auto& v : c.values)
        values.push_back({{"id", v.id},
                          {"label", v.label},
                          {"color", v.color},
                          {"archived", v.archived},
                          {"mergedInto", orNull(v.mergedInto)}});
    return {{"id", c.id},           {"name", c.name},           {"archived", c.archived},
            {"createdMs", c.createdMs}, {"updatedMs", c.updatedMs}, {"values", values}};
}

json computedJson(const ComputedFigures& c) {
    return {{"r", orNull(c.r)},
            {"rNet", orNull(c.rNet)},
            {"resultPct", orNull(c.resultPct)},
            {"durationMs", orNull(c.durationMs)}};
}

json entryJson(const JournalEntry& e) {
    return {{"id", e.id},
            {"templateId", e.templateId},
            {"templateVersion", e.templateVersion},
            {"eventMs", e.eventMs},
            {"createdMs", e.createdMs},
            {"updatedMs", e.updatedMs},
            {"status", e.status},
            {"deletedMs", orNull(e.deletedMs)},
            {"source", e.source},
            {"values", e.values},
            {"computed", computedJson(e.computed)},
            {"tags", e.tags},
            {"attachments", e.attachments},
            {"links", e.links},
            {"modifiedAfterImport", e.modifiedAfterImport}};
}

json listedEntryJson(const JournalEntry& e, const JournalShape& shape, const Zone& zone) {
    auto out = entryJson(e);
    const auto* t = shape.templateById(e.templateId);
    // A template the shape does not know gives an empty name, so the entry is still listed.
    out["templateName"] = t ? t->name : "";
    // The day depends on the zone passed in: the same eventMs can fall on two different dates in
    // two zones.
    out["dayKey"] = zone.dayKey(e.eventMs);
    out["title"] = e.title;
    // Labels come from the version the entry was written with, not the latest one, whose fields
    // may differ. If that version is not found, `labels` is an empty object and not null.
    const auto* v = shape.version(e.templateId, e.templateVersion);
    out["labels"] = v ? choiceLabels(*v, shape, e.values) : json::object();
    return out;
}

json savedViewJson(const SavedView& v) {
    return {{"id", v.id},         {"name", v.name},       {"view", v.view},
            {"filters", v.filters}, {"columns", v.columns}, {"sort", v.sort},
            {"createdMs", v.createdMs}, {"updatedMs", v.updatedMs}};
}

json attachmentJson(const Attachment& a) {
    return {{"id", a.id},       {"name", a.name},   {"mediaType", a.mediaType},
            {"width", a.width}, {"height", a.height}, {"bytes", a.bytes},
            {"description", orNull(a.description)}, {"createdMs", a.createdMs}};
}

json fieldsJson(const std::vector<TemplateField>& fields) {
    json list = json::array();
    for (const auto& f : fields) list.push_back(fieldJson(f));
    return list;
}

// Expects what fieldsJson wrote. The elements are const, and operator[] on a const object must not
// be given a missing key, so each key read here has to be present, even if null.
std::vector<TemplateField> fieldsFromStored(const json& list) {
    std::vector<TemplateField> out;
    for (const auto& j : list) {
        TemplateField f;
        f.id = j["id"];
        f.label = j["label"];
        f.type = j["type"];
        // Null has to be tested first, because converting it to the held type would throw;
        // skipping it leaves the optional unset. The same holds for the other nullable keys.
        if (!j["role"].is_null()) f.role = j["role"];
        f.required = j["required"];
        f.archived = j["archived"];
        if (!j["help"].is_null()) f.help = j["help"];
        if (!j["options"].is_null()) {
            // Created before the loop, so a stored [] comes back as an empty list and not as no
            // list.
            f.options.emplace();
            for (const auto& o : j["options"]) f.options->push_back({o["id"], o["label"]});
        }
        if (!j["categoryId"].is_null()) f.categoryId = j["categoryId"];
        if (!j["formula"].is_null()) f.formula = j["formula"];
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace tavro::journal
