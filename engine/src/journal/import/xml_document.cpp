#include "journal/import/xml_document.h"

#include <vector>

#include "http/error.h"

namespace tavro::journal::import {

void parseXml(pugi::xml_document& doc, std::string& text) {
    // In place, without copying the (possibly large) sheet once more; doctype nodes are kept
    // only to be seen and refused.
    const auto flags = pugi::parse_default | pugi::parse_doctype;
    const auto result =
        doc.load_buffer_inplace(text.data(), text.size(), flags, pugi::encoding_utf8);
    if (!result)
        throw http::HttpError(422, "Ce fichier n'est pas un tableur lisible : son XML est abîmé.");
    for (auto n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw http::HttpError(
                422, "Ce fichier déclare des entités XML : il n'est pas lu, par prudence.");
}

std::string innerText(const pugi::xml_node& node) {
    // Its own stack, so a deeply nested cell cannot exhaust the thread's.
    std::string out;
    std::vector<pugi::xml_node> stack;
    for (auto c = node.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
    while (!stack.empty()) {
        const auto n = stack.back();
        stack.pop_back();
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += n.value();
        else if (n.type() == pugi::node_element)
            for (auto c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
    }
    return out;
}

}  // namespace tavro::journal::import
