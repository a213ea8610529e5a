#pragma once
// The simulated reader of a quick entry: one French sentence ("long ETH sur cassure, entré 3 120,
// stop 3 090, sorti 3 180") read into the values of a trade template. It writes only what it read
// exactly: a negation ("pas de stop"), a side said both ways or two prices for one field become a
// question, never a value; words it does not know are quoted back.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_model.h"

namespace tavro::journal::agent {

struct QuickQuestion {
    std::string fieldId;
    std::string header;    // the field's label
    std::string question;  // in the trader's terms
    std::vector<std::string> options;  // the values said, or what the trader may choose
};

struct QuickRead {
    nlohmann::json values = nlohmann::json::object();  // field id → value
    std::vector<std::string> missing;                   // field ids asked for, never guessed
    std::vector<QuickQuestion> questions;
    std::vector<std::string> unread;  // the trader's words it did not understand
};

// The label an option or answer gives back for a price, in French digits ("3 120").
std::string frenchNumber(double v);
// A trader's written price ("3 120", "3120,5"), or nothing when the text is not exactly one.
std::optional<double> readPrice(std::string_view text);

QuickRead readQuickEntry(std::string_view text, const TemplateVersion& version,
                         const std::vector<JournalCategory>& categories);

}  // namespace tavro::journal::agent
