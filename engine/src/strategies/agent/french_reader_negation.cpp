/*
 * Decides whether a part of a sentence is negated and turns such a part into a finding that does
 * not assert what it denies. The test looks at word patterns alone; the reading then depends on
 * the kind of element the part speaks of. Stop, target, risk and exit parts are answered at once,
 * while a general part is tried as a condition, then as a direction, then for judgment words, with
 * a message as the last resort. Each path through the reading adds one finding, so a negation is
 * not dropped silently.
 */
#include "strategies/agent/french_reader_negation.h"

#include "rules/labels.h"
#include "strategies/agent/french_reader_direction.h"
#include "strategies/agent/french_reader_judgement.h"
#include "strategies/agent/french_reader_operand.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;

// Whether a part says what the trader does not do: "ne … pas | jamais | plus | rien", "jamais",
// "pas de", "aucun", "sans que", or "sans" before a direction, a stop, a target or leverage.
// "ne … que" restricts ("je ne trade qu'à l'achat") and negates nothing.
bool negatedPart(const Toks& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& w = t[i].text;
        if (oneOf(w, {"jamais", "aucun", "aucune", "aucuns", "aucunes", "pas", "rien", "ni"}))
            return true;
        // "plus" counts within the four tokens after "ne" or "n": in "je n'achète plus" it is two
        // tokens on. Followed by "haut" or "bas" it belongs to a price extreme, not to the
        // negation.
        if (w == "ne" || w == "n")
            for (std::size_t j = i + 1; j < std::min(t.size(), i + 5); ++j)
                if (t[j].text == "plus" && !is(t, j + 1, "haut") && !is(t, j + 1, "bas"))
                    return true;
        if (w == "sans") {
            std::size_t j = i + 1;
            // article() also accepts "que" and "qu", but here they are what proves "sans que", so
            // the skip must stop on them.
            while (j < t.size() && article(t[j].text) && t[j].text != "que" && t[j].text != "qu")
                ++j;
            if (j < t.size() && (oneOf(t[j].text, {"que", "qu", "stop", "sl", "objectif", "tp",
                                                   "cible", "target", "levier"}) ||
                                 sideWord(t[j].text)))
                return true;
        }
    }
    return false;
}

// A negated piece: a condition forbids (the entry takes its contrary), a direction alone is
// excluded; anything else is said, never turned into a positive rule.
void readNegated(const Part& p, Kind kind, Context& ctx, std::vector<Finding>& out) {
    const auto& t = p.toks;
    switch (kind) {
        case Kind::stop:
            unsupported(out, p,
                        "Chaque trade a un stop dans les règles du moteur : dis-moi où tu le "
                        "places.");
            return;
        case Kind::target:
            // The empty object means that no target is wanted; readTarget gives null for one it
            // could not read.
            add(out, "target", "Objectif", std::string(p.text), json::object(),
                "Pas d'objectif : le trade sort par son stop, ses sorties ou sa durée.");
            return;
        case Kind::risk:
            // A leverage word with a number ("pas de levier 10") does not say which leverage is
            // wanted, so 1 is recorded for the bare word alone.
            if (has(t, 0, t.size(), {"levier"}) &&
                !std::any_of(t.begin(), t.end(), [](auto& x) { return x.number; }))
                add(out, "leverage", "Levier", std::string(p.text), 1,
                    "Sans levier : la position vaut au plus ton capital.");
            else
                unsupported(out, p,
                            "Tu dis ce que tu ne risques pas : je te demande ce que tu risques.");
            return;
        case Kind::exit:
            unsupported(out, p,
                        "Je sais écrire quand tu sors, pas quand tu ne sors pas : dis-le "
                        "autrement.");
            return;
        case Kind::general:
            break;
    }
    const auto found = conditionsIn(t, 0, t.size(), ctx);
    const auto side = sideOf(t);
    if (!found.read.empty() || !found.unread.empty()) {
        const auto& c = found.read.empty() ? json() : found.read.front().value;
        // The op is looked up last, because c is null when no condition was read. A crossing,
        // several conditions or an unread piece is refused, so complement gets a single condition
        // that is not a crossing.
        if (found.read.size() != 1 || !found.unread.empty() ||
            c["op"].get<std::string>().starts_with("crosses")) {
            unsupported(out, p,
                        "Je ne sais pas écrire cette interdiction en règle : dis-moi plutôt "
                        "quand tu entres.");
            return;
        }
        // With no direction, or with both, the side stays empty and the message names neither
        // buying nor selling.
        const std::string owner = side && side->side != "both" ? side->side : "";
        const auto contrary = complement(c);
        add(out, "forbid", "Interdiction", std::string(p.text),
            json{{"when", contrary}, {"side", owner}},
            "Tu l'interdis : j'ajoute la condition contraire, « " +
                rules::conditionPhrase(contrary) + " », à tes entrées" +
                (owner == "long"    ? " à l'achat"
                 : owner == "short" ? " à la vente"
                                    : "") +
                "." + (found.read.front().note.empty() ? "" : " " + found.read.front().note));
        return;
    }
    if (side) {
        if (side->side == "both") {
            unsupported(out, p, "Tu exclus les deux sens : dans quel sens entres-tu ?");
            return;
        }
        // The finding quotes the words of the direction, not the whole part, and its value is the
        // side left out: "short" means no short entries.
        add(out, "no_side", "Sens", span(p.text, t, side->first, side->last), side->side,
            side->side == "short" ? "Tu exclus la vente : pas d'entrée à découvert."
                                  : "Tu exclus l'achat : pas d'entrée à l'achat.");
        return;
    }
    if (anyJudgmentWord(t)) {
        add(out, "judgment", "Jugement", std::string(p.text), judgmentText(std::string(p.text)));
        return;
    }
    // Whatever else it negates is said, so nothing of it is lost.
    unsupported(out, p,
                "Tu dis ce que tu ne fais pas : je ne l'écris pas en règle, dis-moi ce que "
                "tu fais.");
}

}  // namespace tavro::agent::reader
