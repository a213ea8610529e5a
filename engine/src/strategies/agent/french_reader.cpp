/*
 * Turns a French trading description into a list of findings, covering both what it can express as
 * rules and what it has to turn down. The text is cut into sentences, parts and then segments of
 * one kind (stop, target, risk, exit or general), and a segment goes to readPart, or to
 * readNegated when it is negated. Context lasts for one sentence, and so does an exit, which
 * carries over to the parts after it. The direction is settled last by readDirection, from the
 * pieces gathered over the whole message. Lines recognized as the rules library's own skip all
 * this and are kept whole.
 */
#include "strategies/agent/french_reader.h"

#include <cctype>

#include "strategies/agent/french_reader_condition.h"
#include "strategies/agent/french_reader_coverage.h"
#include "strategies/agent/french_reader_direction.h"
#include "strategies/agent/french_reader_duration.h"
#include "strategies/agent/french_reader_interval.h"
#include "strategies/agent/french_reader_judgement.h"
#include "strategies/agent/french_reader_market.h"
#include "strategies/agent/french_reader_negation.h"
#include "strategies/agent/french_reader_operand.h"
#include "strategies/agent/french_reader_risk.h"
#include "strategies/agent/french_reader_stop_target.h"
#include "strategies/agent/french_text.h"

namespace tavro::agent {
namespace {

using namespace reader;

// Where a part turns to another element ("je risque 1 % du capital avec un stop à 4 %": a risk,
// then a stop): the kind and the token it starts at.
std::optional<std::pair<Kind, std::size_t>> anchorAt(const Toks& t, std::size_t i) {
    const auto& w = t[i].text;
    if (oneOf(w, {"stop", "sl", "invalidation"})) return std::pair{Kind::stop, i};
    if (oneOf(w, {"objectif", "objectifs", "cible", "tp", "target", "vise", "viser", "rr"}) ||
        seq(t, i, {"take", "profit"}) || seq(t, i, {"prise", "de", "profit"}) ||
        seq(t, i, {"prise", "de", "profits"}))
        return std::pair{Kind::target, i};
    if (oneOf(w, {"sors", "sortir", "sortie", "sort", "sortirai", "revends", "revendre", "coupe",
                  "couper", "solder", "fermer"}))
        return std::pair{Kind::exit, i};
    if (w == "levier") return std::pair{Kind::risk, i};
    const bool risk = oneOf(w, {"risque", "risquer", "risk", "risques", "risquant"}) &&
                      !(i >= 2 && seq(t, i - 2, {"fois", "le"}));  // "2 fois le risque": a target
    // Words for the account count only with a percentage before them, while words for risk are an
    // anchor on their own. Up to four tokens back are searched: for the tokens 1, %, de, risque
    // the search from index 3 reaches 0, so the segment starts at the amount.
    const bool capital = oneOf(w, {"capital", "compte", "portefeuille", "bankroll"});
    if (!risk && !capital) return std::nullopt;
    // "1 % de risque", "0,5 % du capital": the amount comes first.
    for (std::size_t k = i; k-- > (i > 4 ? i - 4 : 0);)
        if (t[k].number && is(t, k + 1, "%")) return std::pair{Kind::risk, k};
    if (capital) return std::nullopt;
    return std::pair{Kind::risk, i};
}

// A half-open run of tokens, end excluded, that is read as one kind.
struct Segment {
    std::size_t begin = 0, end = 0;
    Kind kind = Kind::general;
};

// Walks the tokens and cuts where the kind changes. In "je risque 1 % du capital avec un stop à 4
// %" the lead "je" joins the risk, "capital" is of the same kind and cuts nothing, and "stop"
// closes the risk segment after "un" and opens the next one. Segments follow each other without
// gaps, and none is empty as long as t has tokens, which readDescription checks first.
std::vector<Segment> segmentsOf(const Toks& t, Kind carried) {
    std::vector<Segment> out;
    Kind kind = carried == Kind::exit ? Kind::exit : Kind::general;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto a = anchorAt(t, i);
        if (!a || a->first == kind) continue;
        // The anchor can lie before the current begin, since the amount of a risk is looked up
        // backwards; max keeps tokens already cut off from being taken twice.
        const auto at = std::max(a->second, begin);
        // "Pas d'objectif", "sans levier": the lead belongs to the element it negates.
        const bool lead =
            kind == Kind::general &&
            std::all_of(t.begin() + static_cast<long>(begin), t.begin() + static_cast<long>(at),
                        [](const Token& x) {
                            return oneOf(x.text, {"pas", "de", "d", "sans", "aucun", "aucune",
                                                  "jamais", "ne", "n", "je", "j", "mets", "met",
                                                  "place", "un", "une", "le", "la", "l"});
                        });
        if (at > begin && !lead) out.push_back({begin, at, kind});
        // For a lead, begin stays put, so the negation word is among the tokens that
        // readDescription later hands to negatedPart.
        if (!lead) begin = at;
        kind = a->first;
    }
    out.push_back({begin, t.size(), kind});
    return out;
}

// Stop, target and risk have their own readers. An exit tries a duration, then conditions, then a
// lone indicator, and is otherwise reported as unsupported. General text may yield several
// findings at once, and the fallbacks at its end run only if nothing else was found.
void readPart(const Part& p, Kind kind, Context& ctx, std::vector<Finding>& out, PieceRead& info) {
    const auto& t = p.toks;
    const auto before = out.size();
    switch (kind) {
        case Kind::stop:
            readStop(p, out);
            return;
        case Kind::target:
            readTarget(p, out);
            return;
        case Kind::risk:
            readRisk(p, out);
            return;
        case Kind::exit: {
            if (readDuration(p, out)) return;
            const auto found = conditionsIn(t, 0, t.size(), ctx);
            for (auto& c : found.read)
                add(out, "exit", "Sortie", span(p.text, t, c.begin, c.end - 1), c.value, c.note);
            if (!found.unread.empty()) {
                // One unread value voids the whole exit: conditions already added for this part
                // are dropped, so a half-understood exit isn't kept.
                out.resize(before);
                unsupported(out, p,
                            "Je ne sais pas de quelle valeur parle cette sortie : dis-la (le RSI "
                            "14, la clôture…).");
                return;
            }
            if (out.size() == before)
                for (std::size_t i = 0; i < t.size(); ++i)
                    if (auto o = operandAt(t, i, t.size());
                        o && o->value.is_object() && o->value.contains("indicator")) {
                        // An indicator named without a readable comparison becomes a target on
                        // that line; the first one found ends the search.
                        add(out, "target", "Objectif", std::string(p.text),
                            json{{"kind", "line"}, {"line", o->value}}, o->note);
                        return;
                    }
            if (out.size() == before)
                add(out, "unsupported", "Sortie", std::string(p.text), nullptr,
                    "Je ne sais pas encore traduire cette sortie en règle chiffrée.");
            return;
        }
        case Kind::general:
            break;
    }
    readMarket(p, out);
    // Marks the tokens claimed by conditions, read or unread, so that the operand scan and
    // readTimeframe can tell what is left over.
    std::vector<bool> used(t.size(), false);
    const auto found = conditionsIn(t, 0, t.size(), ctx);
    // "RSI sous 30 ou sous la bande basse": one entry holds conditions that are all true.
    bool either = false;
    // Only an "ou" outside the ranges of the read conditions counts; one inside a range belongs to
    // that condition. A single such "ou" turns the part down, and none of its read conditions are
    // added.
    if (!found.read.empty())
        for (std::size_t i = 0; i < t.size() && !either; ++i)
            either = t[i].text == "ou" &&
                     std::none_of(found.read.begin(), found.read.end(),
                                  [&](const Condition& c) { return i >= c.begin && i < c.end; });
    if (either) {
        unsupported(out, p,
                    "Une entrée demande que toutes ses conditions soient vraies : pour « ou », "
                    "dis chaque cas dans sa propre phrase.");
    } else {
        for (auto& c : found.read) {
            for (auto k = c.begin; k < c.end; ++k) used[k] = true;
            // This is the index the next add will fill. readDescription checks these positions
            // again once keepOnlyWhatIsRead has gone over the findings.
            info.conditions.push_back(out.size());
            add(out, "condition", "Condition d'entrée", span(p.text, t, c.begin, c.end - 1),
                c.value, c.note);
        }
    }
    for (const auto& [k, end] : found.unread) {
        for (auto j = k; j < end; ++j) used[j] = true;
        add(out, "unsupported", "Hors des règles", span(p.text, t, k, end - 1), nullptr,
            "Je ne sais pas de quelle valeur tu parles ici : dis-la (le RSI 14, la clôture…).");
    }
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!used[i])
            if (const auto o = operandAt(t, i, t.size());
                o && o->value.is_object() && o->value.contains("indicator")) {
                // Indicators mentioned outside a condition go to ctx, which conditionsIn receives
                // again for later parts of the sentence. Setting i to the operand's last token
                // lets the loop's increment step past it.
                ctx.topics.push_back(o->value);
                i = o->end - 1;
            }
    const bool numeric = !found.read.empty() || !found.unread.empty() || either;
    readTimeframe(p, used, out);
    // A part with a condition yields no duration.
    if (!numeric) readDuration(p, out);
    if (sideOf(t)) return;  // the direction is read over the whole message
    // Past this line the part has given nothing. The order of the fallbacks decides: an unknown
    // indicator wins over a judgment word, and that over a method word. A part with none of them
    // adds no finding here.
    if (numeric || out.size() > before) return;
    for (const auto& tok : t)
        if (unknownIndicator(tok.text)) {
            add(out, "unsupported", "Hors des règles", std::string(p.text), nullptr,
                "Cet indicateur n'existe pas encore dans les règles du moteur.");
            return;
        }
    if (anyJudgmentWord(t)) {
        add(out, "judgment", "Jugement", std::string(p.text), judgmentText(std::string(p.text)));
        return;
    }
    if (anyMethodWord(t))
        add(out, "unsupported", "Hors des règles", std::string(p.text), nullptr,
            "Je ne sais pas encore traduire cette phrase en règle chiffrée.");
}

// A line the rules library writes ("Stop E1 : 2 % sous le prix d'entrée."), read back whole.
bool isRulesLine(string_view line) {
    if (line.empty() || line.back() != '.') return false;
    if (line.starts_with("Marché : ")) return line.find(" en bougies ") != string_view::npos;
    if (line.starts_with("Taille : ")) return line.starts_with("Taille : chaque trade risque ");
    for (const string_view head :
         {"Entrée ", "Condition ", "Stop ", "Objectif ", "Sortie ", "Durée maximale "}) {
        if (!line.starts_with(head)) continue;
        // After the head comes an identifier of at most 17 characters that starts with a letter.
        // "Stop E1 : 2 %" leaves " : 2 %" and can pass, while "Sortie si le RSI" leaves " le RSI"
        // and is read as ordinary prose.
        auto rest = line.substr(head.size());
        std::size_t k = 0;
        while (
            k < rest.size() && k < 17 &&
            (std::isalnum(static_cast<unsigned char>(rest[k])) || rest[k] == '-' || rest[k] == '_'))
            ++k;
        if (k == 0 || !std::isalpha(static_cast<unsigned char>(rest[0]))) return false;
        rest.remove_prefix(k);
        return rest.starts_with(" : ") || rest.starts_with(", jugement : ");
    }
    return false;
}

// The heads cover those isRulesLine accepts, so "Règle" is left for a line that didn't pass that
// test.
std::string lineTopic(string_view line) {
    for (const string_view head : {"Marché", "Taille", "Entrée", "Condition", "Stop", "Objectif",
                                   "Sortie", "Durée maximale"})
        if (line.starts_with(head)) return std::string(head);
    return "Règle";
}

// Texts the maker writes around a template or a version: their frame is not the trader's method.
string_view withoutFrame(string_view line) {
    // A lead is cut off and the rest is read, while a template or version heading that ends in a
    // colon goes entirely. An empty result makes readDescription skip the sentence.
    for (const string_view lead : {"Ce que je veux changer :", "Je veux la modifier :"})
        if (line.starts_with(lead)) return line.substr(lead.size());
    if ((line.starts_with("Je pars du modèle « ") ||
         line.starts_with("Voici ma stratégie actuelle (version ")) &&
        line.ends_with(":"))
        return {};
    return line;
}

}  // namespace

std::vector<Finding> readDescription(string_view text) {
    std::vector<Finding> out;
    std::vector<PieceRead> pieces;
    // Index in out where the findings of the first sentence that names a side begin; 0 is passed
    // on if none does.
    std::optional<std::size_t> sideAt;
    std::size_t index = 0;
    for (const auto sentence : sentences(text)) {
        // Skipped sentences are counted too, so the number kept in PieceRead follows the text.
        ++index;
        auto whole = std::string_view(text).substr(sentence.begin, sentence.end - sentence.begin);
        const auto line = trimmed(whole);
        if (isRulesLine(line + (line.ends_with('.') ? "" : "."))) {
            // The sentence cut removed the final dot; a rules line always has one.
            const auto full = line.ends_with('.') ? line : line + ".";
            add(out, "line", lineTopic(full), full, full);
            continue;
        }
        const auto framed = withoutFrame(line);
        if (framed.empty()) continue;
        // framed points into the trimmed line, so its place has to be found again in the original
        // text, which the pieces and side positions refer to.
        const auto offset = whole.find(framed);
        const Piece cut =
            offset == std::string_view::npos
                ? sentence
                : Piece{sentence.begin + offset, sentence.begin + offset + framed.size()};
        // Declared inside the loop so that a new sentence starts with no carried exit and a fresh
        // context.
        Kind carried = Kind::general;
        Context ctx;
        const auto start = out.size();
        for (const auto part : parts(text, cut)) {
            const auto partText = text.substr(part.begin, part.end - part.begin);
            const auto toks = tokenize(partText);
            if (toks.empty()) continue;
            for (const auto& seg : segmentsOf(toks, carried)) {
                // segmentsOf has already run with the old value, so this affects only the later
                // parts of the sentence. Those start as exits until an anchor of another kind
                // turns them.
                if (seg.kind == Kind::exit) carried = Kind::exit;
                // Token positions count from the start of the part, and b moves them to the start
                // of the segment. With a part at 40, b at 10 and a side word at 5 within the
                // segment, sideBegin becomes 55 in the full text.
                const auto b = toks[seg.begin].begin, e = toks[seg.end - 1].end;
                Part p{partText.substr(b, e - b), {}};
                // The segment's tokens, placed in its own text.
                p.toks.assign(toks.begin() + static_cast<long>(seg.begin),
                              toks.begin() + static_cast<long>(seg.end));
                for (auto& tok : p.toks) tok.begin -= b, tok.end -= b;
                // After the cut, this token has no neighbour before it in p.text.
                if (!p.toks.empty()) p.toks.front().attached = false;
                PieceRead info;
                info.sentence = index;
                info.general = seg.kind == Kind::general;
                info.negated = negatedPart(p.toks);
                const auto before = out.size();
                if (info.negated) {
                    readNegated(p, seg.kind, ctx, out);
                } else {
                    readPart(p, seg.kind, ctx, out, info);
                    // Only a general segment that isn't negated can set a side, so a direction
                    // word inside a stop or an exit leaves sides unset.
                    if (const auto side = info.general ? sideOf(p.toks) : std::nullopt) {
                        info.sides = sidesOf(*side);
                        info.sideBegin = part.begin + b + p.toks[side->first].begin;
                        info.sideEnd = part.begin + b + p.toks[side->last].end;
                        if (!sideAt) sideAt = start;
                    }
                }
                keepOnlyWhatIsRead(p, out, before);
                // A condition the coverage set aside belongs to no direction.
                std::erase_if(info.conditions, [&](std::size_t k) {
                    return k >= out.size() || out[k].slot != "condition";
                });
                pieces.push_back(std::move(info));
            }
        }
    }
    // Runs after the loop because it needs the pieces of the whole message.
    readDirection(out, pieces, text, sideAt.value_or(0));
    return out;
}

}  // namespace tavro::agent
