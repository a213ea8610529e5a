#pragma once
// Parses an XML member of an office file. Entities are off: pugixml expands only the five
// predefined ones and character references, and a document type declaration (where custom
// entities would live) refuses the whole file.
#include <pugixml.hpp>
#include <string>

namespace tavro::journal::import {

// Throws http::HttpError 422 when the XML is malformed or declares a document type.
void parseXml(pugi::xml_document& doc, std::string& text);

// The text of a node and its descendants' text nodes, in order.
std::string innerText(const pugi::xml_node& node);

}  // namespace tavro::journal::import
