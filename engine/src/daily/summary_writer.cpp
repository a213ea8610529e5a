/*
 * Writes the French daily summary from prepared inputs, checks it and converts it to and from
 * JSON. Each sentence names the references it rests on, and each reference carries facts, the
 * texts whose numbers the sentence may quote. checkSummary relies on that link: a number found in
 * none of a sentence's references fails the summary. The facts are left out of the JSON, so the
 * check belongs before the summary is stored or sent in that form.
 */
#include "daily/summary_writer.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "ai/simulated_models.h"
#include "ai/token_count.h"
#include "daily/paris_time.h"

namespace tavro::daily {

namespace {

// French uses the singular for zero as well as one: "0 hausse", "1 hausse", "2 hausses".
std::string plural(int n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

std::string clockText(std::int64_t ms) {
    const auto hour = parisHour(ms);
    // Minutes can be taken straight from the epoch because Paris is a whole number of hours from
    // UTC.
    const auto minute = static_cast<int>((ms / 60'000) % 60);
    char buf[24];
    if (minute == 0)
        std::snprintf(buf, sizeof buf, "%d\u00a0h", hour);
    else
        std::snprintf(buf, sizeof buf, "%d\u00a0h\u00a0%02d", hour, minute);
    return buf;
}

// A calendar value ("-0.2%", "250K", "2.5B") as French text: "−0,2 %", "250k", "2,5Md".
std::string frenchValue(const std::string& v) {
    // Replaces character by character, so "<250K" becomes "moins de 250k". Digits pass through
    // unchanged, which lets checkSummary match the result against the raw value.
    std::string out;
    for (const char c : v) {
        if (c == '.')
            out += ',';
        else if (c == '-')
            out += "\u2212";
        else if (c == '<')
            out += "moins de ";
        else if (c == '>')
            out += "plus de ";
        else if (c == '%')
            out += "\u00a0%";
        else if (c == 'K')
            out += "k";
        else if (c == 'B')
            out += "Md";
        else
            out += c;
    }
    return out;
}

std::string leaderName(const std::string& coin) {
    if (coin == "BTC") return "le bitcoin";
    if (coin == "ETH") return "l'ether";
    return coin;
}

}  // namespace

std::string SimulatedSummaryModel::id() const { return ai::assistantModel; }

// Each sentence after the headline depends on its own input being present, so the result has from
// zero to five of them. Any number put in a text must also go into the facts or label of a
// reference that sentence cites, or checkSummary refuses the summary.
DailySummary SimulatedSummaryModel::write(const std::string& slot, const SummaryInputs& in,
                                          std::int64_t nowMs) const {
    DailySummary s;
    s.slot = slot;
    s.writtenMs = nowMs;
    s.model = id();
    const auto window = std::to_string(in.windowHours) + "\u00a0h";
    const auto breadth = plural(in.up, "hausse", "hausses") + ", " +
                         plural(in.down, "baisse", "baisses") + ", " +
                         plural(in.flat, "stable", "stables");
    // The breadth text is itself a fact, which covers the three counts; the market total and the
    // window length cover the headline's other numbers.
    s.references["hl"] = {"market",
                          "Marchés principaux d'Hyperliquid",
                          "",
                          std::nullopt,
                          {breadth, std::to_string(in.counted), window}};
    s.headline =
        SummarySentence{"Sur " + plural(in.counted, "marché principal", "marchés principaux") +
                            " d'Hyperliquid en " + window + " : " + breadth + ".",
                        {"hl"}};

    std::vector<std::string> parts, refs;
    for (const auto& q : in.leaders) {
        // A leader without a 24-hour reference has no percentage to quote. If all are skipped, the
        // sentence is left out.
        if (!q.change24h) continue;
        const auto pct = percentText(q.changeMicros);
        s.references["m-" + q.coin] = {"market", q.coin, "", std::nullopt, {pct, window}};
        parts.push_back(leaderName(q.coin) + " " + pct);
        refs.push_back("m-" + q.coin);
    }
    if (!parts.empty()) {
        std::string text = "Sur " + window + ", ";
        // Joins with commas and puts " et " before the last: three parts read "a, b et c", two
        // read "a et b".
        for (std::size_t i = 0; i < parts.size(); ++i)
            text += (i == 0 ? "" : i + 1 == parts.size() ? " et " : ", ") + parts[i];
        s.sentences.push_back({text + ".", refs});
    }
    // The sentence contrasts the two movers, so it needs both. Their names are among the facts
    // because a name may contain digits.
    if (in.gainer && in.loser) {
        const auto up = percentText(in.gainer->changeMicros);
        const auto down = percentText(in.loser->changeMicros);
        s.references["g"] = {"mover",
                             in.gainer->coin.symbol,
                             "",
                             in.gainer->coin.url,
                             {up, std::to_string(in.universe), in.gainer->coin.name}};
        s.references["l"] = {"mover",
                             in.loser->coin.symbol,
                             "",
                             in.loser->coin.url,
                             {down, std::to_string(in.universe), in.loser->coin.name}};
        s.sentences.push_back({"Dans le top " + std::to_string(in.universe) + " des cryptos, " +
                                   in.gainer->coin.name + " signe la plus forte hausse (" + up +
                                   ") et " + in.loser->coin.name + " la plus forte baisse (" +
                                   down + ").",
                               {"g", "l"}});
    }
    if (in.flat > 0 || in.counted > 0)
        s.sentences.push_back(
            {in.up >= in.down
                 ? "Les hausses l'emportent sur les baisses parmi les marchés principaux."
                 : "Les baisses l'emportent sur les hausses parmi les marchés principaux.",
             {"hl"}});
    if (in.nextEvent) {
        const auto& e = *in.nextEvent;
        const auto when = clockText(e.timeMs);
        std::string text = "À suivre : " + e.name + " (" + e.country + ") à " + when;
        if (e.forecast) text += ", attendu à " + frenchValue(*e.forecast);
        // The raw forecast serves as the fact although the text shows its French form: "2.5B" and
        // "2,5Md" both yield the numbers 2 and 5. The event's name and title are there for any
        // digits they hold.
        s.references["e"] = {"event",
                             e.name,
                             e.title,
                             std::nullopt,
                             {when, e.forecast.value_or(""), e.title, e.name}};
        s.sentences.push_back({text + ".", {"e"}});
    }
    if (!in.news.empty()) {
        // Only the first item is quoted, so the order of the input list decides which. Its title
        // is also a fact, so numbers within it pass the check.
        const auto& n = in.news.front();
        s.references["n"] = {"news", n.title, n.source, n.url, {n.title, n.source}};
        s.sentences.push_back({"Côté actualités : « " + n.title + " ».", {"n"}});
    }
    std::string all = s.headline->text;
    for (const auto& x : s.sentences) all += " " + x.text;
    // The output count covers the headline and sentences joined by spaces. The input count is
    // simply three times that: 80 tokens out gives 240 in.
    s.outputTokens = ai::countTokens(all);
    s.inputTokens = s.outputTokens * 3;
    return s;
}

// Returns runs of ASCII digits and treats everything else as a separator, so "+1,23 %" gives "1"
// and "23". Signs and decimal marks are ignored, and runs compare as text: "07" is not "7".
std::vector<std::string> numbersIn(const std::string& text) {
    std::vector<std::string> out;
    std::string run;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            run += c;
        } else if (!run.empty()) {
            out.push_back(run);
            run.clear();
        }
    }
    // A number at the very end of the text has no separator after it to push it out.
    if (!run.empty()) out.push_back(run);
    return out;
}

// Returns the first problem found as a French message, or an empty string when the summary passes.
// The limit of three to six sentences does not count the headline, though the headline goes
// through the same number and wording checks.
std::string checkSummary(const DailySummary& s) {
    if (s.sentences.size() < 3 || s.sentences.size() > 6) return "nombre de phrases hors limites";
    std::vector<const SummarySentence*> all;
    if (s.headline) all.push_back(&*s.headline);
    for (const auto& x : s.sentences) all.push_back(&x);
    static const char* const advice[] = {"achète",  "achetez",   "vends",   "vendez",
                                         "conseil", "recommand", "devrais", "il faut"};
    for (const auto* sentence : all) {
        // Rebuilt for each sentence, so a number backed by another sentence's reference does not
        // count here.
        std::set<std::string> allowed;
        for (const auto& id : sentence->sources) {
            const auto found = s.references.find(id);
            if (found == s.references.end()) return "référence inconnue : " + id;
            for (const auto& fact : found->second.facts)
                for (const auto& n : numbersIn(fact)) allowed.insert(n);
            for (const auto& n : numbersIn(found->second.label)) allowed.insert(n);
        }
        for (const auto& n : numbersIn(sentence->text))
            if (!allowed.count(n)) return "chiffre sans référence : " + n;
        std::string lower = sentence->text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Matches parts of words, so "recommand" also catches "recommandation" and "conseil"
        // catches "conseiller". Quoted news titles are searched too, and one such word in a title
        // fails the whole summary.
        for (const auto* word : advice)
            if (lower.find(word) != std::string::npos) return "conseil interdit";
    }
    return {};
}

namespace {

nlohmann::json sentenceJson(const SummarySentence& x) {
    return {{"text", x.text}, {"sources", x.sources}};
}

SummarySentence sentenceFrom(const nlohmann::json& j) {
    return {j.at("text").get<std::string>(), j.at("sources").get<std::vector<std::string>>()};
}

}  // namespace

// Facts and token counts are not written. A missing headline or link is written as null, not
// omitted, because summaryFromJson reads these keys with at(), which throws when a key is absent.
nlohmann::json summaryJson(const DailySummary& s) {
    auto refs = nlohmann::json::object();
    for (const auto& [id, r] : s.references)
        refs[id] = {{"kind", r.kind},
                    {"label", r.label},
                    {"title", r.title},
                    {"url", r.url ? nlohmann::json(*r.url) : nlohmann::json(nullptr)}};
    auto sentences = nlohmann::json::array();
    for (const auto& x : s.sentences) sentences.push_back(sentenceJson(x));
    return {{"slot", s.slot},
            {"writtenMs", s.writtenMs},
            {"model", s.model},
            {"costUsd", 0},
            {"headline", s.headline ? sentenceJson(*s.headline) : nlohmann::json(nullptr)},
            {"sentences", sentences},
            {"references", refs}};
}

// Missing keys or wrong types throw. The references come back with empty facts, so running
// checkSummary on the result would find only the numbers in the labels and could refuse a summary
// that passed before.
DailySummary summaryFromJson(const nlohmann::json& j) {
    DailySummary s;
    s.slot = j.at("slot").get<std::string>();
    s.writtenMs = j.at("writtenMs").get<std::int64_t>();
    s.model = j.at("model").get<std::string>();
    if (!j.at("headline").is_null()) s.headline = sentenceFrom(j.at("headline"));
    for (const auto& x : j.at("sentences")) s.sentences.push_back(sentenceFrom(x));
    for (const auto& [id, r] : j.at("references").items())
        s.references[id] = {
            r.at("kind").get<std::string>(),
            r.at("label").get<std::string>(),
            r.at("title").get<std::string>(),
            r.at("url").is_null() ? std::nullopt : std::optional(r.at("url").get<std::string>()),
            {}};
    return s;
}

}  // namespace tavro::daily
