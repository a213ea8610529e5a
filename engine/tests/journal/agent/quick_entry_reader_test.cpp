/*
 * Checks that a French sentence is turned into trade values only where it says them exactly. Each
 * case runs readQuickEntry on the same template and setups, then compares what was written, what
 * is asked, what is missing and whether words were left unread. In these cases each of the first
 * five fields lands in exactly one place: written, asked or missing. The second test covers
 * readPrice and frenchNumber, the way from text to number and back.
 */
#include <gtest/gtest.h>

#include "journal/agent/quick_entry_reader.h"

namespace tavro::journal::agent {
namespace {

using nlohmann::json;

// Builds the template by hand with fixed ids, so the cases can name fields as fa0000001 to
// fa0000007. Setup has no options of its own but points to a category, and that id must be the one
// setups gives. No case lists Setup or Taille as missing, even when the sentence says nothing of
// them.
TemplateVersion trade() {
    TemplateVersion v;
    v.templateId = "jt_0000000000000001";
    v.isTrade = true;
    v.fields = {
        {"fa0000001", "Actif", "text", "asset"},
        {"fa0000002", "Sens", "choice", "side", false, false, {}, std::vector<FieldOption>{{"long", "Achat"}, {"short", "Vente"}}},
        {"fa0000003", "Prix d'entrée", "price", "entry_price"},
        {"fa0000004", "Stop", "price", "stop_price"},
        {"fa0000005", "Prix de sortie", "price", "exit_price"},
        {"fa0000006", "Setup", "choice", std::nullopt, false, false, {}, std::nullopt, "jc_0000000000000001"},
        {"fa0000007", "Taille", "number", "size"},
    };
    return v;
}

// The one category that Setup points to. "cassure" in a sentence is written as the id of the value
// "Cassure", so case does not matter, while "rebond" is in neither value.
std::vector<JournalCategory> setups() {
    JournalCategory c;
    c.id = "jc_0000000000000001";
    c.name = "Setups";
    c.values = {{"jv_0000000000000001", "Cassure", "sun", false, std::nullopt}, {"jv_0000000000000002", "Retest", "ember", false, std::nullopt}};
    return {c};
}

// One sentence and all that is expected of it. The values are compared as a whole, so a field
// written in excess fails the case as much as one left out.
struct Case {
    const char* text;
    json values;                           // exactly what is written
    std::vector<std::string> asked;        // fields asked as questions
    std::vector<std::string> missing;      // fields left to ask
    std::vector<std::string> options;      // the first question's options, when it matters
    bool unread = false;                   // some words are quoted back
};

TEST(QuickEntryReader, ReadsOnlyWhatItReadExactly) {
    // Spaces group thousands and a comma marks decimals: "68 500,5" is 68500.5.
    const std::vector<Case> cases{
        {"long ETH sur cassure, entré 3 120, stop 3 090, sorti 3 180",
         {{"fa0000001", "ETH"}, {"fa0000002", "long"}, {"fa0000003", 3120}, {"fa0000004", 3090},
          {"fa0000005", 3180}, {"fa0000006", "jv_0000000000000001"}},
         {}, {}, {}, false},
        // The placeholder's sentence: the hesitation is said back, not written.
        {"long ETH sur cassure, entré 3 120, stop 3 090, sorti 3 180, j'ai hésité à l'entrée",
         {{"fa0000001", "ETH"}, {"fa0000002", "long"}, {"fa0000003", 3120}, {"fa0000004", 3090},
          {"fa0000005", 3180}, {"fa0000006", "jv_0000000000000001"}},
         {}, {}, {}, true},
        {"short BTC, entrée 68 500,5, sortie 67 900",
         {{"fa0000001", "BTC"}, {"fa0000002", "short"}, {"fa0000003", 68500.5}, {"fa0000005", 67900}},
         {}, {"fa0000004"}, {}, false},
        // A negation is asked, never turned into a value.
        {"long SOL, entré 142, pas de stop, sorti 150",
         {{"fa0000001", "SOL"}, {"fa0000002", "long"}, {"fa0000003", 142}, {"fa0000005", 150}},
         {"fa0000004"}, {}, {"Laisser vide"}, false},
        {"long SOL, entré 142, sans stop",
         {{"fa0000001", "SOL"}, {"fa0000002", "long"}, {"fa0000003", 142}},
         {"fa0000004"}, {"fa0000005"}, {"Laisser vide"}, false},
        // Two prices for one field: both offered, none picked.
        {"long ETH, entré 3 120, stop 3 090, entré 3 125, sorti 3 180",
         {{"fa0000001", "ETH"}, {"fa0000002", "long"}, {"fa0000004", 3090}, {"fa0000005", 3180}},
         {"fa0000003"}, {}, {"3\u00a0120", "3\u00a0125"}, false},
        {"long ETH, entré 3 120 ou 3 130, stop 3 090",
         {{"fa0000001", "ETH"}, {"fa0000002", "long"}, {"fa0000004", 3090}},
         {"fa0000003"}, {"fa0000005"}, {"3\u00a0120", "3\u00a0130"}, false},
        // A side said both ways is a contradiction: asked.
        {"long ETH, puis short, entré 3 120",
         {{"fa0000001", "ETH"}, {"fa0000003", 3120}},
         {"fa0000002"}, {"fa0000004", "fa0000005"}, {"Achat", "Vente"}, false},
        // An approximate price is not a price.
        {"long ETH, entré vers 3 120, stop 3 090",
         {{"fa0000001", "ETH"}, {"fa0000002", "long"}, {"fa0000004", 3090}},
         {}, {"fa0000003", "fa0000005"}, {}, true},
        // A setup the category does not hold is said, not created.
        {"long ETH sur rebond, stop 3 090",
         {{"fa0000001", "ETH"}, {"fa0000002", "long"}, {"fa0000004", 3090}},
         {}, {"fa0000003", "fa0000005"}, {}, true},
        // A number alone says nothing of what it is.
        {"ETH 3 120",
         {{"fa0000001", "ETH"}},
         {}, {"fa0000002", "fa0000003", "fa0000004", "fa0000005"}, {}, true},
        {"", json::object(), {}, {"fa0000001", "fa0000002", "fa0000003", "fa0000004", "fa0000005"}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = readQuickEntry(c.text, trade(), setups());
        EXPECT_EQ(r.values, c.values);
        std::vector<std::string> asked;
        for (const auto& q : r.questions) asked.push_back(q.fieldId);
        // The order counts here, as it does for missing: both lists are compared element by
        // element.
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(r.missing, c.missing);
        // A case without options skips this block. The options named have to be among those
        // offered, but others may stand beside them. The check on questions also guards front,
        // which may not be called on an empty list.
        if (!c.options.empty() && !r.questions.empty()) {
            auto opts = r.questions.front().options;
            for (const auto& o : c.options)
                EXPECT_NE(std::find(opts.begin(), opts.end(), o), opts.end()) << o;
            // Nothing asked is also written.
            EXPECT_FALSE(r.values.contains(r.questions.front().fieldId));
        }
        EXPECT_EQ(!r.unread.empty(), c.unread);
    }
}

// The whole text must be one price. A hedge such as "vers" or a second number gives no value,
// rather than the first number found. frenchNumber writes the thousands with a no-break space,
// where the typed text has a plain one.
TEST(QuickEntryReader, ReadsAnAnsweredPriceOnlyWhenItIsOne) {
    EXPECT_EQ(readPrice("3 120"), 3120);
    EXPECT_EQ(readPrice("3120,5"), 3120.5);
    EXPECT_EQ(readPrice("vers 3 120"), std::nullopt);
    EXPECT_EQ(readPrice("3 120 ou 3 130"), std::nullopt);
    EXPECT_EQ(frenchNumber(68500.5), "68\u00a0500,5");
}

}  // namespace
}  // namespace tavro::journal::agent
