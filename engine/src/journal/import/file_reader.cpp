/*
 * Picks a reader for an uploaded file and gathers its result as sheets or as document text. The
 * tests run from the most certain to the least: ZIP containers, then PDF and image signatures,
 * then the look of the decoded text, with CSV as the last resort. The file name's extension
 * matters only once the content has proved to be text. Each branch returns at once, so the order
 * of the tests is part of the behaviour.
 */
#include "journal/import/file_reader.h"

#include "http/error.h"
#include "journal/import/csv_reader.h"
#include "journal/import/document_text.h"
#include "journal/import/html_reader.h"
#include "journal/import/json_reader.h"
#include "journal/import/ods_reader.h"
#include "journal/import/xlsx_reader.h"
#include "journal/import/zip_archive.h"

namespace tavro::journal::import {
namespace {

// Only what follows the last dot counts, in lower case: "Trades.2024.CSV" gives "csv". A name
// without a dot gives an empty string, which matches none of the tests below.
std::string lowerExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

constexpr const char* kUnknownType =
    "Ce fichier n'est ni un tableur, ni un tableau, ni un document que Tavro lit (CSV, Excel, ODS, "
    "JSON, HTML, PDF, Word, texte ou image).";

}  // namespace

std::string documentWords(const std::string& kind) {
    if (kind == "pdf") return "un PDF";
    if (kind == "image") return "une image";
    if (kind == "word") return "un document Word";
    return "un texte";
}

ReadFile readFile(std::string_view bytes, const std::string& name, const ReadLimits& limits) {
    ReadFile out;
    if (bytes.empty())
        throw http::HttpError(422, "Ce fichier est vide : il n'y a rien à importer.");
    // Several formats are ZIP files and differ only by their members, so the archive is opened
    // once and then questioned. An archive that matches none is refused here and never falls
    // through to the text readers.
    if (auto zip = ZipArchive::open(bytes, limits.maxUnzippedBytes, limits.maxUnzippedTotal)) {
        if (isXlsx(*zip)) {
            out.kind = "xlsx";
            out.sheets = readXlsx(*zip, limits);
        } else if (isOds(*zip)) {
            out.kind = "ods";
            out.sheets = readOds(*zip, limits);
        } else if (zip->has("journal.md")) {
            // Tavro's own export: one CSV per template.
            out.kind = "csv";
            for (const auto& member : zip->names()) {
                // The minimum of 5 characters leaves at least one for the sheet's name once ".csv"
                // is cut off. Members inside folders are passed over.
                if (member.size() < 5 || member.substr(member.size() - 4) != ".csv" ||
                    member.find('/') != std::string::npos)
                    continue;
                auto csv = readCsv(*zip->read(member), limits);
                csv.sheet.name = member.substr(0, member.size() - 4);
                out.sheets.push_back(std::move(csv.sheet));
            }
            if (out.sheets.empty())
                throw http::HttpError(422, "Cet export de Tavro n'a aucun tableau à importer.");
        } else if (isDocx(*zip)) {
            auto text = readDocx(*zip, limits);
            out.kind = "document";
            out.document = DocumentInfo{.kind = "word"};
            out.documentText = std::move(text.text);
        } else {
            throw http::HttpError(415, kUnknownType);
        }
        return out;
    }
    if (isPdf(bytes)) {
        auto text = readPdf(bytes, limits);
        out.kind = "document";
        out.document = DocumentInfo{.kind = "pdf", .pages = text.pages};
        out.documentText = std::move(text.text);
        return out;
    }
    // An image yields no text, only its kind; documentText keeps its default value.
    if (imageType(bytes)) {
        out.kind = "document";
        out.document = DocumentInfo{.kind = "image"};
        return out;
    }
    const auto decoded = decodeText(bytes);
    // A NUL character in the decoded text marks binary content, which would otherwise reach the
    // CSV reader.
    if (decoded.text.find('\0') != std::string::npos) throw http::HttpError(415, kUnknownType);
    const auto first = decoded.text.find_first_not_of(" \t\r\n");
    const auto ext = lowerExtension(name);
    // The .csv extension overrides this test, since the first cell of a CSV may itself begin with
    // a bracket or a brace.
    if (first != std::string::npos && (decoded.text[first] == '[' || decoded.text[first] == '{') &&
        ext != "csv") {
        out.kind = "json";
        out.sheets.push_back(readJson(bytes, limits));
        return out;
    }
    if (looksLikeHtml(decoded.text) && ext != "csv" && ext != "txt") {
        out.kind = "html";
        out.sheets = readHtml(bytes, limits);
        return out;
    }
    if (ext == "txt" || ext == "md" || ext == "text") {
        out.kind = "document";
        out.document = DocumentInfo{.kind = "text"};
        out.documentText = decoded.text;
        return out;
    }
    // Any other text ends here whatever its extension, so a table with an unknown or missing
    // extension is still read.
    auto csv = readCsv(bytes, limits);
    out.kind = "csv";
    out.sheets.push_back(std::move(csv.sheet));
    return out;
}

}  // namespace tavro::journal::import
