/*
 * Turns a word of the trader's text into a market code and records at most one market for a part.
 * A word is tried from the strictest reading to the loosest: the exact code, then a folded
 * everyday name, then the code in another case or with a quote currency stuck to it. The reader
 * walks the tokens of a part through that lookup and stops at the first hit, while the word test
 * answers from a set built once from the same names and codes.
 */
#include "strategies/agent/french_reader_market.h"

#include <array>
#include <cctype>
#include <string>
#include <unordered_set>

#include "market/market_directory.h"

namespace tavro::agent {
namespace {

using std::string_view;

// Keys are compared with the text of one folded token, so they must be a single lowercase word
// without accents, as in "petrole"; a key of two words would not match.
const std::array<std::pair<string_view, string_view>, 18> kMarketAliases = {{
    {"btc", "BTC"},
    {"bitcoin", "BTC"},
    {"eth", "ETH"},
    {"ether", "ETH"},
    {"ethereum", "ETH"},
    {"solana", "SOL"},
    {"xrp", "XRP"},
    {"doge", "DOGE"},
    {"dogecoin", "DOGE"},
    {"avax", "AVAX"},
    {"ltc", "LTC"},
    {"litecoin", "LTC"},
    {"chainlink", "LINK"},
    {"pepe", "kPEPE"},
    {"tesla", "xyz:TSLA"},
    {"nvidia", "xyz:NVDA"},
    {"petrole", "xyz:CL"},
    {"hype", "HYPE"},
}};

std::string upper(string_view s) {
    std::string u(s);
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace

std::string marketCode(string_view word) {
    if (word.empty()) return {};
    for (const auto& m : market::allMarkets())
        if (m.coin == word) return std::string(m.coin);
    const auto folded = tokenize(word);
    if (folded.size() == 1)
        for (const auto& [alias, code] : kMarketAliases)
            if (folded[0].text == alias) return std::string(code);
    // A code written with another case ("Btc", "GOLD" for xyz:GOLD), when it is no plain French
    // word.
    const bool shouted = std::any_of(word.begin(), word.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c));
    });
    // An all-lowercase word stops here: "sol", also a plain French noun, is not taken for SOL,
    // while "Sol" goes on to the comparison below.
    if (!shouted) return {};
    const auto up = upper(word);
    for (const auto& m : market::allMarkets()) {
        const auto colon = m.coin.find(':');
        const auto code = colon == string_view::npos ? m.coin : m.coin.substr(colon + 1);
        if (upper(code) == up || upper(m.coin) == up) return std::string(m.coin);
        // "BTCUSDT" equals "BTC" + "USDT" and gives BTC; codes with a prefix such as xyz: do not
        // take these suffixes.
        for (const string_view quote : {"USDT", "USDC", "USD", "PERP"})
            if (colon == string_view::npos && up == upper(code) + std::string(quote))
                return std::string(m.coin);
    }
    return {};
}

}  // namespace tavro::agent

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;

void readMarket(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::string code;
        std::size_t last = i;
        // "xyz:TSLA" is three tokens, so the joined spelling is tried before the single word; the
        // attached flags keep out a colon with spaces around it.
        if (i + 2 < t.size() && t[i + 1].text == ":" && t[i + 1].attached && t[i + 2].attached) {
            code = marketCode(span(p.text, t, i, i + 2));
            last = i + 2;
        }
        if (code.empty() && !t[i].number) code = marketCode(span(p.text, t, i, i));
        // "or" is also a French conjunction, so it means the metal when "l" comes just before it.
        if (code.empty() && t[i].text == "or" && i > 0 && t[i - 1].text == "l") code = "xyz:GOLD";
        if (code.empty()) continue;
        const auto* m = market::findMarket(code);
        if (m && m->delistedMs)
            add(out, "unsupported", "Marché", span(p.text, t, i, last), code,
                code + " n'est plus coté : il a quitté l'annuaire des marchés.");
        else
            add(out, "market", "Marché", span(p.text, t, i, last), code);
        return;
    }
}

bool marketWord(string_view folded) {
    // Filled on the first call and kept, so it holds the directory as it stood then.
    static const auto words = [] {
        std::unordered_set<std::string> out;
        for (const auto& [alias, code] : kMarketAliases) out.emplace(alias);
        for (const auto& m : market::allMarkets()) {
            const auto colon = m.coin.find(':');
            for (const auto& t :
                 tokenize(colon == string_view::npos ? m.coin : m.coin.substr(colon + 1)))
                out.insert(t.text);
        }
        return out;
    }();
    return words.contains(std::string(folded));
}

}  // namespace tavro::agent::reader
