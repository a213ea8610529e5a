/*
 * Turns what was read in the trader's words into points of the conversation. Findings of slot
 * "line" hold whole rules lines: readRulesLines takes them together, and a line it reports a
 * problem for is read again as free text through lineAsSentence. The findings that result are
 * compared with the points already there, given a status by statusOf and appended to c.points.
 * When there is an entry condition but no side, a default direction is added last. The ids
 * returned are those of the points appended by the call.
 */
#include <algorithm>

#include "strategies/agent/template_lines.h"
#include "strategies/agent/understanding.h"
#include "strategies/agent/understanding_draft.h"

namespace tavro::agent {
namespace {

using nlohmann::json;
using namespace understanding;

// The first two tests look at the slot alone, so a judgment is to ask even with a value. After
// them, a null value sends a stop or a side back to the trader, and leaves any other slot as not
// supported.
const char* statusOf(const Finding& f) {
    if (f.slot == "unsupported") return status::notSupported;
    if (f.slot == "judgment") return status::toAsk;
    if (f.value.is_null())
        return f.slot == "stop" || f.slot == "side" ? status::toAsk : status::notSupported;
    return status::translated;
}

// A rules line the library's reader could not take, as the sentence it says ("Stop E1 : 2 % sous le
// prix d'entrée." reads "Stop : 2 % sous le prix d'entrée.").
std::vector<Finding> lineAsSentence(const std::string& line) {
    if (line.starts_with("Marché : "))
        return readDescription(line.substr(std::string("Marché : ").size()));
    if (line.starts_with("Taille : ")) {
        // "chaque trade risque 1 % du capital jusqu'au stop[, avec un levier de 5 au plus]": the
        // stop it names is not a stop.
        std::vector<Finding> out;
        // "chaque trade risque 1 % du capital jusqu'au stop" is cut down to "risque 1 % du
        // capital", and the leverage is read on its own.
        const auto risk = line.find("risque ");
        const auto capital = line.find("du capital");
        if (risk != std::string::npos && capital != std::string::npos && capital > risk)
            out = readDescription("risque " + line.substr(risk + 7, capital - risk - 7) +
                                  "du capital");
        if (const auto lever = line.find("levier de "); lever != std::string::npos) {
            auto more = readDescription(line.substr(lever));
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    const auto colon = line.find(" : ");
    const auto space = line.find(' ');
    if (colon == std::string::npos || space == std::string::npos) return {};
    // The marker holds " : " itself, so judgment < colon means the line's first colon is the
    // marker's own. A marker further on belongs to the text of another kind of line.
    const auto judgment = line.find(", jugement : « ");
    if (judgment != std::string::npos && judgment < colon) {
        auto text = line.substr(judgment + std::string(", jugement : « ").size());
        if (text.ends_with(" ».")) text.resize(text.size() - std::string(" ».").size());
        return {{"judgment", "Jugement", text, text, {}, {}}};
    }
    // Keeps the first word only: "Stop E1" becomes "Stop". "Durée maximale" is two words and is
    // taken whole.
    auto head = line.substr(
        0, line.starts_with("Durée maximale ") ? std::string("Durée maximale").size() : space);
    const auto rest = line.substr(colon + 3);
    if (head == "Condition" || head == "Entrée") return readDescription(rest);
    return readDescription(head + " : " + rest);
}

}  // namespace

std::vector<std::string> notePoints(Conversation& c, const std::vector<Finding>& given,
                                    const Source& source) {
    std::vector<std::string> lines;
    for (const auto& f : given)
        if (f.slot == "line") lines.push_back(f.value.get<std::string>());
    std::vector<Finding> findings;
    if (!lines.empty()) {
        auto read = readRulesLines(lines);
        std::size_t i = 0;
        bool anyRead = false;
        // i counts the "line" findings alone, so that it stays in step with lines and
        // read.problems.
        for (const auto& f : given) {
            if (f.slot != "line") {
                findings.push_back(f);
                continue;
            }
            if (read.problems[i].empty()) {
                findings.push_back(f);
                anyRead = true;
            } else {
                for (auto& g : lineAsSentence(lines[i])) {
                    // The point quotes the line as it was given, not the sentence made from it.
                    g.words = lines[i];
                    findings.push_back(std::move(g));
                }
            }
            ++i;
        }
        // When no line was read, the base already in the conversation stays.
        if (anyRead && read.rules.is_object()) c.base = std::move(read.rules);
    } else {
        findings = given;
    }
    std::vector<std::string> added;
    for (const auto& f : findings) {
        // Points added earlier in this loop count too, so a finding given twice makes one point. A
        // null value never counts as a repeat.
        const bool repeat = std::any_of(c.points.begin(), c.points.end(), [&](const Point& p) {
            return p.slot == f.slot && p.value == f.value && p.words == f.words &&
                   !p.value.is_null();
        });
        if (repeat) continue;
        Point p{nextPointId(c), f.topic, f.words, source, statusOf(f), {}, f.note, f.slot, f.value};
        added.push_back(p.id);
        c.points.push_back(std::move(p));
    }
    // Entering one way is the default until the trader says otherwise.
    const bool entries = std::any_of(c.points.begin(), c.points.end(), [](const Point& p) {
        return p.slot == "condition" || p.slot == "condition_long" || p.slot == "condition_short";
    });
    const bool side = std::any_of(c.points.begin(), c.points.end(),
                                  [](const Point& p) { return p.slot == "side"; });
    // A side point of any status holds the default back, as do entries that come from the base
    // rules.
    if (entries && !side && !(c.base.is_object() && c.base.contains("entries"))) {
        c.points.push_back({nextPointId(c),
                            "Sens",
                            "",
                            {},
                            status::byDefault,
                            {},
                            "Achat par défaut : dis-le si tu vends aussi, ou seulement.",
                            "side",
                            "long"});
        added.push_back(c.points.back().id);
    }
    return added;
}

}  // namespace tavro::agent
