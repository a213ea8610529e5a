/*
 * Parses an uploaded form in one forward pass over the body. The boundary taken from the
 * Content-Type gives the delimiters; between two of them, each part's header lines are read first,
 * then its content is copied out. One helper reads both the boundary and the disposition's
 * parameters. Any breach of the format or of the limits gives up the whole body, so callers never
 * see a partial list.
 */
#include "http/multipart.h"

#include <cctype>

namespace tavro::http {

namespace {

// A body with more parts than this is refused whole, not cut short.
constexpr std::size_t kMaxParts = 256;
// Measures one part's header lines in bytes, without the blank line that ends them.
constexpr std::size_t kMaxPartHead = 8 * 1024;
constexpr std::size_t kMaxBoundary = 70;  // the longest boundary the format allows

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The value of `key` among the `; key=value` parameters following a header's first token; quoted
// values lose their quotes (and backslash escapes). Absent: nullopt.
std::optional<std::string> parameter(std::string_view header, std::string_view key) {
    std::size_t i = header.find(';');
    while (i != std::string_view::npos && i < header.size()) {
        // Steps over the semicolon that i points at.
        ++i;
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t')) ++i;
        const auto eq = header.find('=', i);
        if (eq == std::string_view::npos) return std::nullopt;
        const auto name = lower(trim(header.substr(i, eq - i)));
        std::size_t j = eq + 1;
        std::string value;
        if (j < header.size() && header[j] == '"') {
            ++j;
            while (j < header.size() && header[j] != '"') {
                // The backslash is dropped and the character after it kept, so an escaped quote
                // does not end the value.
                if (header[j] == '\\' && j + 1 < header.size()) ++j;
                value += header[j++];
            }
            if (j >= header.size()) return std::nullopt;  // unterminated quote
            ++j;
        } else {
            while (j < header.size() && header[j] != ';') value += header[j++];
            value = std::string(trim(value));
        }
        if (name == key) return value;
        // Searching from j, past the value just read, keeps a semicolon inside quotes from being
        // taken for a separator.
        i = header.find(';', j);
    }
    return std::nullopt;
}

}  // namespace

bool isMultipart(std::string_view contentType) {
    return lower(trim(contentType.substr(0, contentType.find(';')))) == "multipart/form-data";
}

std::optional<std::vector<FormPart>> parseMultipart(std::string_view contentType,
                                                    std::string_view body) {
    const auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return std::nullopt;
    // The body must start with the first delimiter, so that one has no CRLF before it. Later ones
    // include their CRLF, which keeps it out of the part's content.
    const std::string first = "--" + *boundary;
    const std::string delimiter = "\r\n--" + *boundary;
    if (body.substr(0, first.size()) != first) return std::nullopt;
    std::size_t pos = first.size();
    std::vector<FormPart> parts;
    for (;;) {
        // Here pos is just past a delimiter: "--" ends the form, CRLF opens another part. It never
        // exceeds the body's size, so substr cannot throw.
        if (body.substr(pos, 2) == "--")
            return parts;  // closing delimiter; the epilogue is ignored
        if (body.substr(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        if (parts.size() == kMaxParts) return std::nullopt;
        const auto headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string_view::npos || headEnd - pos > kMaxPartHead) return std::nullopt;
        FormPart part;
        bool formData = false;
        std::string_view head = body.substr(pos, headEnd - pos);
        while (!head.empty()) {
            const auto eol = head.find("\r\n");
            const auto line = head.substr(0, eol);
            // The last header line has no CRLF within head, which then becomes empty and ends the
            // loop.
            head = eol == std::string_view::npos ? std::string_view{} : head.substr(eol + 2);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) return std::nullopt;
            const auto name = lower(trim(line.substr(0, colon)));
            const auto value = trim(line.substr(colon + 1));
            if (name == "content-disposition") {
                if (lower(trim(value.substr(0, value.find(';')))) != "form-data")
                    return std::nullopt;
                // The name must be given but may be empty (the auth client sends its file so).
                const auto field = parameter(value, "name");
                if (!field) return std::nullopt;
                part.name = *field;
                // An absent file name and an empty one are stored alike, so both read as a plain
                // field.
                part.filename = parameter(value, "filename").value_or("");
                formData = true;
            } else if (name == "content-type") {
                part.contentType = std::string(value);
            }
        }
        if (!formData) return std::nullopt;
        // Skips the CRLF CRLF that closes the header lines.
        pos = headEnd + 4;
        const auto end = body.find(delimiter, pos);
        if (end == std::string_view::npos) return std::nullopt;
        // With boundary b, content "hi" followed by CRLF and "--b" is stored as two bytes. The
        // copy lets parts outlive the body.
        part.content = std::string(body.substr(pos, end - pos));
        parts.push_back(std::move(part));
        pos = end + delimiter.size();
    }
}

}  // namespace tavro::http
