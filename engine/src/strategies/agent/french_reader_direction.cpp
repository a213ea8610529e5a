/*
 * Works out whether a message trades long, short or both, and which conditions go with which
 * direction. sideOf finds the direction words of one part, sidesOf turns them into a mask, and
 * readDirection groups the pieces' conditions by mask, relabels them when each side has its own,
 * and inserts a "side" finding. PieceRead refers to conditions by index into `out`, so the
 * findings must keep their places until readDirection has run.
 */
#include "strategies/agent/french_reader_direction.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;

// Must stay the union of the buy and sell lists in sideOf. conditionsIn relies on it so that
// "vente" before an operator isn't taken for the value being compared.
bool sideWord(string_view w) {
    return oneOf(w, {"achat",   "acheter", "achete",  "achetes", "acheteur",  "long",  "longs",
                     "buy",     "vente",   "vendre",  "vends",   "vend",      "short", "shorts",
                     "shorter", "shorte",  "shortes", "vendeur", "decouvert", "sell"});
}

std::optional<Side> sideOf(const Toks& t) {
    std::optional<std::size_t> buy, sell, first, last;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& w = t[i].text;
        if (i > 1 && t[i - 1].text == "d" && t[i - 2].text == "prix") continue;  // "prix d'achat"
        // Decides at once, whatever direction words came before, and the reported span covers just
        // this phrase.
        if (const auto n = std::max(seq(t, i, {"deux", "sens"}), seq(t, i, {"2", "sens"})))
            return Side{"both", i, i + n - 1};
        const bool isBuy =
            oneOf(w, {"achat", "acheter", "achete", "achetes", "acheteur", "long", "longs", "buy"});
        const bool isSell =
            oneOf(w, {"vente", "vendre", "vends", "vend", "short", "shorts", "shorter", "shorte",
                      "shortes", "vendeur", "decouvert", "sell"});
        if (!isBuy && !isSell) continue;
        (isBuy ? buy : sell) = i;
        if (!first) first = i;
        last = i;
    }
    if (!first) return std::nullopt;
    return Side{buy && sell ? "both" : buy ? "long" : "short", *first, *last};
}

// A bit mask: 1 for long, 2 for short, so joining two pieces with `|` gives 3 for both.
int sidesOf(const Side& s) { return s.side == "long" ? 1 : s.side == "short" ? 2 : 3; }

namespace {

void addSide(std::vector<Finding>& out, std::size_t at, string_view text, std::size_t begin,
             std::size_t end, json side, std::string note) {
    Finding f{"side",          "Sens",          trimmed(text.substr(begin, end - begin)),
              std::move(side), std::move(note), {}};
    // Inserting shifts the findings after `at`, which makes the stored condition indices stale;
    // readDirection therefore inserts last. A position past the end is brought back to the end.
    out.insert(out.begin() + static_cast<long>(std::min(at, out.size())), std::move(f));
}

}  // namespace

// The direction of a whole message. Each condition belongs to the direction said in its piece,
// or in the pieces just before it in its sentence ("Long et short : …"), or to the one of the
// piece before it. Two directions become two entries only when each has its own conditions;
// a direction said without conditions next to another that has some is asked.
void readDirection(std::vector<Finding>& out, const std::vector<PieceRead>& pieces,
                   string_view text, std::size_t at) {
    struct Group {
        int sides = 0;
        std::vector<std::size_t> conditions;
    };
    std::vector<Group> groups;
    int bare = 0;
    std::optional<std::size_t> begin;
    std::size_t end = 0;
    // The inner loop advances `i` through one sentence, so a pending direction and the current
    // group never reach into the next sentence.
    for (std::size_t i = 0; i < pieces.size();) {
        const auto sentence = pieces[i].sentence;
        int pending = 0;
        std::optional<std::size_t> current;
        for (; i < pieces.size() && pieces[i].sentence == sentence; ++i) {
            const auto& p = pieces[i];
            if (!p.general || p.negated) continue;
            if (p.sides) {
                if (!begin) begin = p.sideBegin;
                end = std::max(end, p.sideEnd);
            }
            if (p.conditions.empty()) {
                // In "Long et short : RSI sous 30" the first piece has no condition, so its mask 3
                // waits here and is given to the group of the next piece with conditions.
                pending |= p.sides;
                continue;
            }
            // A new direction opens a group. The first conditions of a sentence do too, with mask
            // 0 if none was said; later ones without a direction join the current group.
            if (p.sides || pending || !current) {
                groups.push_back({p.sides | pending, p.conditions});
                current = groups.size() - 1;
                pending = 0;
            } else {
                auto& g = groups[*current].conditions;
                g.insert(g.end(), p.conditions.begin(), p.conditions.end());
            }
        }
        // Directions that found no condition before their sentence ended.
        bare |= pending;
    }
    int said = bare;
    bool pureLong = false, pureShort = false, bothWithConditions = false;
    for (const auto& g : groups) {
        said |= g.sides;
        pureLong = pureLong || g.sides == 1;
        pureShort = pureShort || g.sides == 2;
        bothWithConditions = bothWithConditions || g.sides == 3;
    }
    // Past this point `begin` is set, since a nonzero mask comes only from a piece that also set
    // it.
    if (!said) return;
    if (pureLong && pureShort) {
        // Each side has its own conditions, so those with no direction can't be placed and are
        // turned into questions. Conditions of a group said for both sides keep their slot.
        std::vector<std::size_t> unowned;
        for (const auto& g : groups)
            for (const auto k : g.conditions) {
                if (g.sides == 1)
                    out[k].slot = "condition_long", out[k].topic = "Condition d'achat";
                if (g.sides == 2)
                    out[k].slot = "condition_short", out[k].topic = "Condition de vente";
                if (g.sides == 0) unowned.push_back(k);
            }
        for (const auto k : unowned) {
            out[k].slot = "unsupported";
            out[k].value = nullptr;
            out[k].note =
                "Je ne sais pas à quel sens, achat ou vente, s'applique cette condition : "
                "redis-la avec son sens.";
        }
        addSide(out, at, text, *begin, end, "both",
                "Entrée à l'achat et à la vente, chacune avec ses conditions.");
        return;
    }
    // "Achat si RSI sous 30, vente" gives said = 3 but only a long group, so the side is noted as
    // null and asked. "Long et short. RSI sous 30" passes: both directions are bare and the group
    // has mask 0, so the condition serves both.
    if (said == 3 && !bothWithConditions && !(bare == 3 && !pureLong && !pureShort)) {
        addSide(out, at, text, *begin, end, nullptr,
                "Tu parles d'achat et de vente, mais un seul sens a ses conditions : dis-moi le "
                "sens que tu trades, ou les conditions de l'autre.");
        return;
    }
    const std::string side = said == 3 ? "both" : said == 1 ? "long" : "short";
    const char* phrase = side == "long"    ? "à l'achat"
                         : side == "short" ? "à la vente"
                                           : "dans les deux sens";
    addSide(out, at, text, *begin, end, side, std::string("Entrée ") + phrase + ".");
}

}  // namespace tavro::agent::reader
