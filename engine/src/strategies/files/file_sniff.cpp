#include "strategies/files/file_sniff.h"

#include <algorithm>
#include <cctype>

#include "rules/utf8.h"

namespace tavro::rules {
namespace {

// Text we show as such: UTF-8, no NUL or other control byte but tabs and line ends, and not a
// markup document a browser would render.
bool plainText(std::string_view s) {
    if (!validUtf8(s)) return false;
    if (std::any_of(s.begin(), s.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || u == 0x7F;
        }))
        return false;
    std::string head;
    for (char c : s.substr(0, 512))
        if (!std::isspace(static_cast<unsigned char>(c)) || !head.empty())
            head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.starts_with("\xEF\xBB\xBF")) head.erase(0, 3);
    for (std::string_view markup :
         {"<!doctype", "<html", "<svg", "<?xml", "<script", "<head", "<body", "<iframe"})
        if (head.starts_with(markup)) return false;
    return true;
}

// Counts the page objects ("/Type /Page", not "/Pages"); nothing when none is visible, as in PDFs
// whose objects are all compressed.
std::optional<int> pdfPages(std::string_view pdf) {
    int pages = 0;
    for (std::size_t at = pdf.find("/Type"); at != std::string_view::npos;
         at = pdf.find("/Type", at + 5)) {
        std::size_t i = at + 5;
        while (i < pdf.size() &&
               (pdf[i] == ' ' || pdf[i] == '\r' || pdf[i] == '\n' || pdf[i] == '\t'))
            ++i;
        if (pdf.substr(i, 5) != "/Page") continue;
        const char next = i + 5 < pdf.size() ? pdf[i + 5] : ' ';
        if (!std::isalnum(static_cast<unsigned char>(next))) ++pages;
    }
    if (pages == 0) return std::nullopt;
    return pages;
}

}  // namespace

std::optional<SniffedFile> sniffFile(std::string_view b) {
    if (b.starts_with("%PDF-")) return SniffedFile{"pdf", "application/pdf", pdfPages(b)};
    if (b.starts_with("\x89PNG\r\n\x1A\n")) return SniffedFile{"image", "image/png", std::nullopt};
    if (b.starts_with("\xFF\xD8\xFF")) return SniffedFile{"image", "image/jpeg", std::nullopt};
    if (b.starts_with("GIF87a") || b.starts_with("GIF89a"))
        return SniffedFile{"image", "image/gif", std::nullopt};
    if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP")
        return SniffedFile{"image", "image/webp", std::nullopt};
    if (!b.empty() && plainText(b))
        return SniffedFile{"text", "text/plain; charset=utf-8", std::nullopt};
    return std::nullopt;
}

}  // namespace tavro::rules
