/*
 * Generates news items as a pure function of the source and the time window, with nothing stored.
 * Time is cut into periods whose length depends on the source's category and language, and each
 * period holds one item whose minute and title are drawn from the source's key and the period
 * number. Asking again for the same window therefore gives the same items, and overlapping windows
 * agree.
 */
#include "daily/news_feed.h"

#include "market/price_model.h"

namespace tavro::daily {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;

const char* const kFrenchCrypto[] = {
    "Le bitcoin reste au centre de l'attention des marchés",
    "Les volumes sur les marchés perpétuels progressent",
    "Ethereum : la feuille de route de la prochaine mise à jour précisée",
    "Les stablecoins poursuivent leur croissance",
    "Un nouveau marché HIP-3 ouvre sur Hyperliquid",
};
const char* const kEnglishCrypto[] = {
    "Bitcoin funding rates turn mixed across venues",
    "Solana developers ship a validator client update",
    "Open interest climbs on perpetual exchanges",
    "Layer-2 networks report record transaction counts",
};
const char* const kFrenchEconomy[] = {
    "La BCE publie son bulletin économique",
    "Inflation : les dernières données de la zone euro",
    "La Fed détaille le compte rendu de sa dernière réunion",
    "L'AMF met en garde contre les offres d'investissement frauduleuses",
    "Le pétrole recule sur fond de stocks en hausse",
    "Les marchés actions européens ouvrent en ordre dispersé",
};

struct Rhythm {
    int everyMinutes;
    const char* const* titles;
    std::size_t count;
};

// The order of the tests matters: English crypto must be caught before the general crypto case,
// which serves French titles. Any other category gets the French economy titles, whatever its
// language.
Rhythm rhythmOf(const NewsSource& s) {
    if (s.category == "crypto" && s.language == "en")
        return {95, kEnglishCrypto, std::size(kEnglishCrypto)};
    if (s.category == "crypto") return {140, kFrenchCrypto, std::size(kFrenchCrypto)};
    return {180, kFrenchEconomy, std::size(kFrenchEconomy)};
}

std::uint64_t keyOf(const NewsSource& s) {
    std::uint64_t h = 1469598103934665603ULL;
    // The hash is written out so that an id gives the same key on every run and platform, which
    // std::hash does not promise. The cast keeps bytes above 127 from being sign-extended.
    // Changing an id moves all of that source's items.
    for (const char c : s.id) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return h;
}

}  // namespace

const std::vector<NewsSource>& NewsFeed::sources() {
    static const std::vector<NewsSource> list = {
        {"amf", "AMF (simulation locale)", "economy", "https://www.amf-france.org/", "fr"},
        {"bce", "BCE (simulation locale)", "economy", "https://www.ecb.europa.eu/", "fr"},
        {"fed", "Réserve fédérale (simulation locale)", "economy",
         "https://www.federalreserve.gov/", "fr"},
        {"lesechos", "Les Echos (simulation locale)", "economy", "https://www.lesechos.fr/", "fr"},
        {"coindesk", "CoinDesk (simulation locale)", "crypto", "https://www.coindesk.com/", "en"},
        {"theblock", "The Block (simulation locale)", "crypto", "https://www.theblock.co/", "en"},
        {"journalducoin", "Journal du Coin (simulation locale)", "crypto",
         "https://journalducoin.com/", "fr"},
    };
    return list;
}

std::vector<NewsItem> NewsFeed::published(const NewsSource& s, std::int64_t fromMs,
                                          std::int64_t toMs) {
    const auto rhythm = rhythmOf(s);
    const auto key = keyOf(s);
    const std::int64_t period = rhythm.everyMinutes * kMinuteMs;
    std::vector<NewsItem> out;
    // Goes back from the period containing toMs. A period that began before fromMs may still hold
    // an item after it, so the walk stops only once a period ends at or before fromMs. With
    // 95-minute periods and a window from minute 100 to 200, it visits slots 2 and 1 and stops at
    // 0.
    for (auto slot = toMs / period; slot * period > fromMs - period; --slot) {
        // One item per period, somewhere inside it.
        const auto jitter =
            static_cast<std::int64_t>(market::mix(key, 1, slot) % rhythm.everyMinutes);
        // The jitter is smaller than the period, so each item stays inside its own period and the
        // list comes out newest first without sorting.
        const auto at = slot * period + jitter * kMinuteMs;
        // Drops items of the current period that are still to come, and those at or before fromMs.
        // With the start excluded and the end included, back-to-back windows neither repeat nor
        // lose an item.
        if (at > toMs || at <= fromMs) continue;
        NewsItem item;
        // The 2 makes this a separate draw from the jitter's 1, so the title is not tied to the
        // minute.
        item.title = rhythm.titles[market::mix(key, 2, slot) % rhythm.count];
        item.url = s.homeUrl;
        item.publishedMs = at;
        item.source = s.name;
        item.sourceId = s.id;
        item.category = s.category;
        item.language = s.language;
        item.licence = "Titre simulé par le moteur local, en usage interne";
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace tavro::daily
