#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::http {

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string filename;  // empty for a plain field
    std::string contentType;
    std::string content;
};

// Whether a Content-Type names multipart/form-data.
bool isMultipart(std::string_view contentType);

// Splits a multipart/form-data body by the boundary its Content-Type names. Strict: a missing or
// malformed boundary, a part without a form-data disposition naming it (an empty name is a name),
// or a body that does not end with the closing delimiter gives nullopt (the caller answers 400).
std::optional<std::vector<FormPart>> parseMultipart(std::string_view contentType,
                                                    std::string_view body);

}  // namespace tavro::http
