/*
 * Recognises PDFs, images and Word files, and draws plain text from the first and the last. Both
 * readers produce lines in which columns stay apart, by runs of spaces for a PDF page and by tabs
 * for a Word table, so that a later step can split them into fields. Files that cannot be opened
 * end in a 422 error.
 */
#include "journal/import/document_text.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>
#include <vector>

#include "http/error.h"
#include "journal/import/xml_document.h"

namespace tavro::journal::import {

bool isPdf(std::string_view bytes) { return bytes.substr(0, 5) == "%PDF-"; }

// Compares leading signatures; substr shortens itself when the input is too short. The size test
// for WebP comes first because substr(8, 4) throws on fewer than 8 bytes, and the four bytes
// skipped between the two marks hold a length.
std::optional<std::string> imageType(std::string_view b) {
    if (b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "png";
    if (b.substr(0, 3) == "\xFF\xD8\xFF") return "jpeg";
    if (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a") return "gif";
    if (b.size() > 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "webp";
    return std::nullopt;
}

DocumentText readPdf(std::string_view bytes, const ReadLimits& limits) {
    // Declared before doc and so destroyed after it: the parser reads from this buffer while the
    // document lives.
    std::vector<char> data(bytes.begin(), bytes.end());
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size())));
    if (!doc || doc->is_locked())
        throw http::HttpError(422, "Ce PDF ne s'ouvre pas (abîmé ou protégé par un mot de passe).");
    DocumentText out{.kind = "pdf", .pages = doc->pages(), .text = {}};
    if (doc->pages() > limits.maxPages)
        throw http::HttpError(422, "Ce PDF a " + std::to_string(doc->pages()) + " pages : " +
                                       std::to_string(limits.maxPages) + " au plus. Découpe-le.");
    for (int i = 0; i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) continue;
        // An empty rectangle means the whole page. The physical layout keeps the columns spaced as
        // on the page, instead of in reading flow.
        const auto bytesText =
            page->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
        out.text.append(bytesText.begin(), bytesText.end());
        out.text += '\n';
        // Checked after each page, so the text can pass the limit by part of a page, while pages
        // still gives the full count.
        if (static_cast<std::int64_t>(out.text.size()) > limits.maxChars * 4) break;
    }
    return out;
}

bool isDocx(const ZipArchive& zip) { return zip.has("word/document.xml"); }

DocumentText readDocx(ZipArchive& zip, const ReadLimits&) {
    auto xml = zip.read("word/document.xml");
    if (!xml) throw http::HttpError(422, "Ce document Word ne se lit pas.");
    pugi::xml_document doc;
    parseXml(doc, *xml);
    DocumentText out{.kind = "word", .pages = std::nullopt, .text = {}};
    auto paragraph = [](const pugi::xml_node& p) {
        std::string s;
        for (auto n : p.select_nodes(".//w:t|.//w:tab")) {
            // A tab inside a paragraph becomes a space because the tab character separates table
            // cells in the output.
            if (std::string(n.node().name()) == "w:tab")
                s += ' ';
            else
                s += n.node().text().get();
        }
        return s;
    };
    for (auto block : doc.child("w:document").child("w:body").children()) {
        const std::string name = block.name();
        if (name == "w:p") {
            out.text += paragraph(block) + "\n";
        } else if (name == "w:tbl") {
            for (auto tr : block.children("w:tr")) {
                std::string line;
                bool first = true;
                for (auto tc : tr.children("w:tc")) {
                    // The separator precedes every cell but the first, whether or not the cell has
                    // text, so an empty cell still holds its column.
                    if (!first) line += '\t';
                    first = false;
                    std::string cell;
                    for (auto p : tc.children("w:p"))
                        cell += (cell.empty() ? "" : " ") + paragraph(p);
                    line += cell;
                }
                out.text += line + "\n";
            }
        }
    }
    return out;
}

}  // namespace tavro::journal::import
