#pragma once
// What an uploaded file is, read from its bytes alone: its name is a label and never decides.
#include <optional>
#include <string>
#include <string_view>

namespace tavro::rules {

struct SniffedFile {
    std::string kind;          // pdf | image | text
    std::string mediaType;     // what the file is served as
    std::optional<int> pages;  // PDF pages, when they could be counted
};

// Nothing for bytes of any other kind (HTML and SVG included: they are neither images nor plain
// text to us, since a viewer would run them).
std::optional<SniffedFile> sniffFile(std::string_view bytes);

}  // namespace tavro::rules
