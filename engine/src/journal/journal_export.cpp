/*
 * Turns one user's journal into a ZIP built in memory. buildExport lists the entries that are not
 * deleted, gathers the captures they refer to and weighs them against the export cap before
 * reading their bytes. It then writes a CSV per template, the Markdown view and, on request, the
 * captures. Cell text goes through cellOf and csvCell, member names through safeMemberName, and
 * ZipWriter holds the archive. Members have to be added before finish, which closes the archive
 * and returns its bytes.
 */
#include "journal/journal_export.h"

#include <SQLiteCpp/Statement.h>
#include <zip.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "journal/journal_catalogue.h"
#include "journal/journal_entry_input.h"
#include "journal/journal_store.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

// Ten significant digits with trailing zeros dropped: 1.50 gives "1,5". The comma cannot clash
// with the column separator, which is ";", so callers write the result unquoted.
std::string decimalComma(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    std::string s = buf;
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}

// Minutes are counted from the start of the day in the zone and seconds are dropped: 5430000 ms
// after it is 90 minutes, hence " 01:30" after the day key. The Markdown view cuts the first 11
// characters to keep the time, so it relies on a ten-character day key.
std::string localTime(const Zone& zone, std::int64_t ms) {
    const auto day = zone.dayStart(ms);
    const auto minutes = (ms - day) / 60000;
    char buf[32];
    std::snprintf(buf, sizeof buf, " %02d:%02d", static_cast<int>((minutes / 60) % 100),
                  static_cast<int>(minutes % 60));
    return zone.dayKey(ms) + buf;
}

// The tests run from special to general. A datetime is a number too and has to be caught first, or
// it would print as raw milliseconds. A choice without a label falls through to the array or
// string case and shows its stored id.
std::string cellOf(const TemplateField& f, const json& v, const JournalShape& shape,
                   const json& labels, const Zone& zone) {
    if (v.is_null()) return "";
    if (f.type == "datetime" && v.is_number()) return csvCell(localTime(zone, v.get<std::int64_t>()));
    // Neutralising is off here, otherwise the minus sign of "-1,5" would earn an apostrophe and
    // the spreadsheet would see text instead of a number.
    if (v.is_number()) return csvCell(decimalComma(v.get<double>()), false);
    if (v.is_boolean()) return v.get<bool>() ? "oui" : "non";
    if (f.type == "choice" || f.type == "multichoice") {
        const auto label = labels.value(f.id, json(nullptr));
        if (label.is_string()) return csvCell(label.get<std::string>());
        if (label.is_array()) {
            std::string joined;
            for (const auto& l : label) joined += (joined.empty() ? "" : ", ") + l.get<std::string>();
            return csvCell(joined);
        }
    }
    if (v.is_array()) {
        std::string joined;
        for (const auto& e : v) joined += (joined.empty() ? "" : ", ") + e.get<std::string>();
        return csvCell(joined);
    }
    if (v.is_object()) return csvCell(v["strategyId"].get<std::string>());
    (void)shape;
    return csvCell(v.get<std::string>());
}

// Owns the in-memory source and the archive opened on it, and releases both when an exception
// leaves buildExport halfway.
struct ZipWriter {
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
    std::vector<std::string> kept;  // buffers alive until the archive closes

    ZipWriter() {
        zip_error_t error;
        zip_error_init(&error);
        source = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!source) throw std::runtime_error("journal export: no zip source");
        // The archive takes over one reference to the source and drops it on closing. This extra
        // reference keeps the source alive so that finish can read the bytes back.
        zip_source_keep(source);
        archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
        zip_error_fini(&error);
        if (!archive) throw std::runtime_error("journal export: no archive");
    }
    ~ZipWriter() {
        // The archive is still set here only if finish did not succeed; discarding it drops the
        // pending members without writing them.
        if (archive) zip_discard(archive);
        if (source) zip_source_free(source);
    }
    void add(const std::string& name, std::string data) {
        kept.push_back(std::move(data));
        auto* s = zip_source_buffer(archive, kept.back().data(), kept.back().size(), 0);
        if (!s || zip_file_add(archive, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // Once zip_file_add succeeds the archive owns the source. After a failure it is still
            // ours and must be freed here.
            if (s) zip_source_free(s);
            throw std::runtime_error("journal export: cannot add a member");
        }
    }
    std::string finish() {
        if (zip_close(archive) < 0) throw std::runtime_error("journal export: cannot close");
        // A successful zip_close has freed the handle, so it is cleared to keep the destructor
        // from discarding it again. When closing fails the handle stays set and the destructor
        // discards it.
        archive = nullptr;
        zip_source_open(source);
        // The size is found by seeking to the end and asking for the position; the second seek
        // goes back to the start for the read.
        zip_source_seek(source, 0, SEEK_END);
        const auto size = zip_source_tell(source);
        zip_source_seek(source, 0, SEEK_SET);
        std::string out(static_cast<std::size_t>(size), '\0');
        zip_source_read(source, out.data(), static_cast<zip_uint64_t>(size));
        zip_source_close(source);
        return out;
    }
};

}  // namespace

// The apostrophe goes in before the quoting test, so it ends up inside the quotes. The text =A;"b"
// becomes '=A;"b" and then "'=A;""b""", with inner quotes doubled.
std::string csvCell(const std::string& text, bool neutralise) {
    std::string s = text;
    if (neutralise && !s.empty() &&
        (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r'))
        s = "'" + s;
    if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Bytes from 0x80 up pass unchanged, so accented UTF-8 names survive. "../a" becomes ".._a" and
// then "_a", while ".." is trimmed to nothing and takes the fallback name. Different names can
// give the same result, so callers keep them apart.
std::string safeMemberName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
            c == '"' || c == '<' || c == '>' || c == '|')
            out += '_';
        else
            out += static_cast<char>(c);
    }
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (out.size() > 80) {
        // The limit is in bytes. If the byte at the cut continues a UTF-8 character, the cut moves
        // back to that character's first byte: an "é" on bytes 79 and 80 is dropped whole, leaving
        // 79 bytes.
        std::size_t cut = 80;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out.empty() ? "sans-nom" : out;
}

std::optional<std::string> buildExport(SQLite::Database& db, const std::string& userId,
                                       const JournalShape& shape, const Zone& zone,
                                       bool withCaptures) {
    std::vector<std::string> ids;
    {
        // Newest first, with the id settling equal times so that the order is repeatable. The day
        // headings of the Markdown view need entries of one day side by side.
        SQLite::Statement q(db,
                            "SELECT id FROM journal_entries WHERE user_id = ? AND status <> 'deleted' "
                            "ORDER BY event_ms DESC, id DESC");
        q.bind(1, userId);
        while (q.executeStep()) ids.push_back(q.getColumn(0).getString());
    }
    const auto entries = readEntries(db, userId, ids);

    std::int64_t size = 0;
    // A set, because one capture may be both attached and held by an image field, or shared by
    // entries; it is then counted and stored once.
    std::set<std::string> captures;
    for (const auto& e : entries) {
        for (const auto& a : e.attachments) captures.insert(a);
        const auto* v = shape.version(e.templateId, e.templateVersion);
        if (v)
            for (const auto& f : v->fields)
                if (f.type == "image" && e.values.contains(f.id))
                    for (const auto& a : e.values[f.id]) captures.insert(a.get<std::string>());
    }
    std::map<std::string, std::string> captureNames;
    if (withCaptures) {
        SQLite::Statement q(db, "SELECT name, bytes FROM journal_attachments WHERE id = ? AND user_id = ?");
        for (const auto& id : captures) {
            q.bind(1, id);
            q.bind(2, userId);
            if (q.executeStep()) {
                // The id in front keeps two captures with the same file name apart.
                captureNames[id] = "captures/" + id + "-" + safeMemberName(q.getColumn(0).getString());
                size += q.getColumn(1).getInt64();
            }
            // A statement has to be reset before new values can be bound for the next capture.
            q.reset();
        }
        if (size > Limits::maxExportBytes) return std::nullopt;
    }

    ZipWriter zip;
    std::set<std::string> names;
    std::string md = "# Journal\n";
    std::string lastDay;
    for (const auto& tpl : shape.templates) {
        // Columns: every field of every version, latest first, so old entries keep theirs.
        std::vector<const TemplateField*> columns;
        std::set<std::string> seen;
        // Going from the last version back, the first sight of a field id makes its column, so a
        // renamed field appears once, under its latest label.
        for (auto it = shape.versions.rbegin(); it != shape.versions.rend(); ++it)
            if (it->templateId == tpl.id)
                for (const auto& f : it->fields)
                    if (seen.insert(f.id).second) columns.push_back(&f);
        std::string csv = "Date;Titre;Statut;Source;Étiquettes;R;R net;Résultat %;Durée (min)";
        for (const auto* f : columns) csv += ";" + csvCell(f->label);
        csv += "\r\n";
        for (const auto& e : entries) {
            if (e.templateId != tpl.id) continue;
            const auto* v = shape.version(e.templateId, e.templateVersion);
            // Labels come from the version the entry was written with. If that version is not
            // found, the object is empty and choice cells show ids.
            const auto labels = v ? choiceLabels(*v, shape, e.values) : json::object();
            std::string tags;
            for (const auto& t : e.tags) tags += (tags.empty() ? "#" : " #") + t;
            auto num = [](const std::optional<double>& d) { return d ? decimalComma(*d) : ""; };
            csv += localTime(zone, e.eventMs) + ";" + csvCell(e.title) + ";" +
                   (e.status == "draft" ? "brouillon" : "enregistrée") + ";" +
                   csvCell(sourceLabel(e.source)) + ";" + csvCell(tags) + ";" + num(e.computed.r) +
                   ";" + num(e.computed.rNet) + ";" + num(e.computed.resultPct) + ";" +
                   (e.computed.durationMs ? decimalComma(double(*e.computed.durationMs) / 60000) : "");
            for (const auto* f : columns) {
                csv += ";";
                // Computed fields are filled from the entry's figures, not from its values; a
                // formula not listed here leaves the cell empty.
                if (f->type == "computed") {
                    std::optional<double> n;
                    if (f->formula == "r") n = e.computed.r;
                    if (f->formula == "r_net") n = e.computed.rNet;
                    if (f->formula == "result_pct") n = e.computed.resultPct;
                    if (f->formula == "duration" && e.computed.durationMs) n = double(*e.computed.durationMs);
                    csv += num(n);
                } else {
                    csv += cellOf(*f, e.values.value(f->id, json(nullptr)), shape, labels, zone);
                }
            }
            csv += "\r\n";
        }
        auto name = safeMemberName(tpl.name);
        // Two templates may share a name: the second "Trades" becomes "Trades (2)", the third
        // "Trades (3)". The suffix is added to the base name again on each turn, so suffixes do
        // not pile up.
        for (int n = 2; !names.insert(name).second; ++n) name = safeMemberName(tpl.name) + " (" + std::to_string(n) + ")";
        // The leading bytes are the UTF-8 byte order mark, which lets spreadsheets recognise the
        // encoding of the accented headers.
        zip.add(name + ".csv", "\xEF\xBB\xBF" + csv);
    }
    for (const auto& e : entries) {
        const auto day = zone.dayKey(e.eventMs);
        if (day != lastDay) {
            md += "\n## " + day + "\n\n";
            lastDay = day;
        }
        const auto* tpl = shape.templateById(e.templateId);
        md += "- " + localTime(zone, e.eventMs).substr(11) + " — " + e.title + " (" +
              (tpl ? tpl->name : std::string("modèle")) + ")";
        if (e.computed.r) md += " · " + decimalComma(*e.computed.r) + " R";
        if (e.status == "draft") md += " · brouillon";
        for (const auto& t : e.tags) md += " #" + t;
        md += "\n";
    }
    zip.add("journal.md", md);
    if (withCaptures)
        for (const auto& [id, name] : captureNames)
            if (auto a = readAttachment(db, userId, id)) zip.add(name, std::move(a->bytes));
    return zip.finish();
}

}  // namespace tavro::journal
