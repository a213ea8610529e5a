/*
 * Fills a user's journal with made-up entries and registers the command-line tool that does it. A
 * first write makes the starter templates if there are none and gives their empty categories
 * values; a read then collects the user's strategies, and the entries follow in chunks, each in a
 * write of its own. Every entry draws its random choices from a Draw seeded with its index, then
 * goes through createEntry like a real one, so its index rows and history are written too. Fields
 * are found by their French labels, which must match those of the starter templates.
 */
#include "journal/journal_seed.h"

#include <SQLiteCpp/Statement.h>

#include <charconv>
#include <ostream>

#include "app/areas.h"
#include "ids/user_id.h"
#include "journal/journal_catalogue.h"
#include "journal/journal_store.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

// splitmix64: a counter-based generator, so entry i is the same whatever the count.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A stream of pseudo-random numbers for one entry, where n counts the draws made so far. Draw n of
// seed s mixes the input s * 64 + n, so seed 3 owns inputs 192 to 255 and a 65th draw would run
// into seed 4's stream. A trade takes at most 26 draws below, so there is room for more, up to 64.
// Adding or moving a draw changes the values of all the draws after it in that entry.
struct Draw {
    std::uint64_t seed;
    int n = 0;
    std::uint64_t next() { return mix(seed * 64 + static_cast<std::uint64_t>(n++)); }
    // Keeps the top 53 bits and divides by 2^53, which a double holds exactly, so the result lies
    // in [0, 1) and never reaches 1.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // Gives an index from 0 to size - 1. The size must not be zero, since the remainder by zero is
    // undefined; callers check their lists before they pick.
    std::size_t pick(std::size_t size) { return static_cast<std::size_t>(next() % size); }
};

// Rounds to the nearest multiple of step: a size of 1000 / 64000 = 0.015625 with step 0.001 gives
// 15.625, then 16, so 0.016.
double roundTo(double v, double step) { return std::round(v / step) * step; }

// kAssets and kPrices are read with the same index, so they must keep the same order and length.
// The sizes are written out as literals where they are drawn from, 6 here, 7 for the tags and 5
// for the notes, and must follow any change to the lists.
const char* kAssets[] = {"BTC", "ETH", "SOL", "EURUSD", "XAUUSD", "NAS100"};
const double kPrices[] = {64000, 3200, 150, 1.085, 2350, 18000};
const char* kTags[] = {"hésitation", "plan-respecté", "fomo", "news", "revenge", "patience", "sortie-tôt"};
const char* kNotes[] = {"Entrée propre sur le retest, sortie au plan.",
                        "Trop tôt : j'ai anticipé la cassure.",
                        "Stop serré, invalidé par une mèche.",
                        "J'ai laissé courir au lieu de couper à l'objectif.",
                        "Setup A+, taille réduite après deux pertes."};

// Returns the first field with this label, or null. The pointer leads into v.fields, so it holds
// only as long as that version does.
const TemplateField* byLabel(const TemplateVersion& v, const std::string& label) {
    for (const auto& f : v.fields)
        if (f.label == label) return &f;
    return nullptr;
}

}  // namespace

std::int64_t seedJournal(store::Store& store, const std::string& userId, std::int64_t count,
                         std::int64_t nowMs) {
    store.write([&](SQLite::Database& db) {
        // The shape is loaded again after the starters are made, because the first copy doesn't
        // hold the categories they bring.
        auto shape = loadShape(db, userId);
        if (shape.templates.empty()) createStarters(db, userId, {"trade", "weekly_review", "idea"}, nowMs);
        shape = loadShape(db, userId);
        // Each name must equal that of a category the starters create, or its values are added
        // nowhere. Since only a category with no values is filled, a second run doesn't add the
        // same labels again.
        const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> fills{
            {"Setups", {{"Cassure", "sun"}, {"Rebond", "orange"}, {"Tendance", "cream"}, {"Range", "sand"}}},
            {"Émotions", {{"Calme", "cream"}, {"Impatience", "orange"}, {"Peur", "ember"}}}};
        for (const auto& [name, values] : fills)
            for (const auto& c : shape.categories)
                if (c.name == name && c.values.empty()) addCategoryValues(db, userId, c.id, values, nowMs);
    });

    // Pairs of strategy id and highest version number, later the upper bound when a version is
    // drawn. The inner join leaves out a strategy with no version, and deleted ones are filtered
    // out.
    std::vector<std::pair<std::string, int>> strategies;
    store.read([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "SELECT s.id, MAX(v.version) FROM strategies s JOIN strategy_versions v "
                            "ON v.strategy_id = s.id WHERE s.user_id = ? AND s.deleted_at IS NULL "
                            "GROUP BY s.id ORDER BY s.created_at");
        q.bind(1, userId);
        while (q.executeStep()) strategies.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getInt());
    });

    // Entries spread over up to three years before now, at least an hour apart.
    const std::int64_t span = std::min<std::int64_t>(3 * 365 * kDayMs, std::max<std::int64_t>(count, 1) * 6 * 3600000LL);
    // The count is raised to at least 1 so that zero doesn't divide by zero. For 100 entries the
    // span is 600 hours, under the cap, and the step is 6 hours; for large counts the cap shrinks
    // the step, which never goes below 60000 ms.
    const std::int64_t step = std::max<std::int64_t>(span / std::max<std::int64_t>(count, 1), 60000);
    std::int64_t made = 0;
    constexpr std::int64_t kChunk = 2000;
    for (std::int64_t start = 0; start < count; start += kChunk) {
        store.write([&](SQLite::Database& db) {
            // Loaded once per chunk and kept for its whole length, since the three template
            // pointers below lead into it.
            const auto shape = loadShape(db, userId);
            const JournalTemplate *trade = nullptr, *review = nullptr, *idea = nullptr;
            for (const auto& t : shape.templates) {
                if (t.starter == "trade" && !trade) trade = &t;
                if (t.starter == "weekly_review" && !review) review = &t;
                if (t.starter == "idea" && !idea) idea = &t;
            }
            for (std::int64_t i = start; i < std::min(count, start + kChunk); ++i) {
                Draw d{static_cast<std::uint64_t>(i)};
                // Entry i sits count - i steps before now, moved forward by at most half a step.
                // Events therefore stay in index order, and the last one, between one step and
                // half a step ago, is never in the future.
                const std::int64_t at = nowMs - (count - i) * step + static_cast<std::int64_t>(d.pick(static_cast<std::size_t>(step / 2 + 1)));
                // Below 0.84 gives a trade, from there to 0.92 a weekly review and the rest an
                // idea: 84, 8 and 8 percent.
                const double kind = d.unit();
                const JournalTemplate* t = kind < 0.84 ? trade : kind < 0.92 ? review : idea;
                // A journal that already had templates may lack some starters. The trade template
                // then stands in, or else the first template there is; one without a loaded latest
                // version is skipped, so fewer entries than asked may be made.
                if (!t || !t->latest) t = trade ? trade : &shape.templates.front();
                if (!t->latest) continue;
                const auto& v = *t->latest;
                EntryInput in;
                in.templateId = t->id;
                in.templateVersion = v.version;
                in.eventMs = at;
                in.status = d.unit() < 0.06 ? "draft" : "saved";
                // A label the version doesn't have is passed over, so a template whose fields were
                // renamed gives a sparser entry, not an error.
                auto set = [&](const char* label, json value) {
                    if (const auto* f = byLabel(v, label)) in.values[f->id] = std::move(value);
                };
                // Draws the id of one value of the field's category. With no such field, no
                // category or no values it gives nothing and takes no draw.
                auto category = [&](const char* label) -> std::optional<std::string> {
                    const auto* f = byLabel(v, label);
                    if (!f || !f->categoryId) return std::nullopt;
                    const auto* c = shape.category(*f->categoryId);
                    if (!c || c->values.empty()) return std::nullopt;
                    return c->values[d.pick(c->values.size())].id;
                };
                if (t == trade) {
                    const auto a = d.pick(6);
                    const double price = kPrices[a] * (0.8 + 0.4 * d.unit());
                    const bool buy = d.unit() < 0.55;
                    // The distance to the stop, 0.3 to 1.3 percent of the price. The outcome below
                    // is a multiple of it: 45 percent of trades lose 0.6 to 1.1 times the risk,
                    // the others end between -0.1 and 3.1 times.
                    const double risk = price * (0.003 + 0.01 * d.unit());
                    const double outcome = d.unit() < 0.45 ? -(0.6 + 0.5 * d.unit()) : (d.unit() * 3.2 - 0.1);
                    const double tick = price > 100 ? 0.01 : 0.00001;
                    const double entry = roundTo(price, tick);
                    // The stop lies against the trade and the exit follows the outcome's sign.
                    // With entry 200, risk 2 and outcome 1.5, a long gets stop 198 and exit 203, a
                    // short gets 202 and 197.
                    const double stop = roundTo(buy ? entry - risk : entry + risk, tick);
                    const double exit = roundTo(buy ? entry + outcome * risk : entry - outcome * risk, tick);
                    set("Actif", kAssets[a]);
                    set("Sens", buy ? "long" : "short");
                    set("Ouverture", at);
                    set("Clôture", at + static_cast<std::int64_t>(60000 * (5 + d.pick(600))));
                    set("Prix d'entrée", entry);
                    if (d.unit() > 0.07) set("Stop", stop);  // some trades were taken without a stop
                    set("Prix de sortie", exit);
                    set("Taille", roundTo(1000 / price, 0.001) > 0 ? roundTo(1000 / price, 0.001) : 1);
                    if (d.unit() < 0.7) set("Frais", roundTo(0.5 + d.unit() * 2, 0.01));
                    if (auto s = category("Setup")) set("Setup", *s);
                    if (d.unit() < 0.6)
                        if (auto e = category("Émotion")) set("Émotion", *e);
                    if (d.unit() < 0.5) set("Notes", kNotes[d.pick(5)]);
                    if (!strategies.empty() && d.unit() < 0.35) {
                        const auto& [sid, latest] = strategies[d.pick(strategies.size())];
                        // Half of the links name a version from 1 to the latest; the other half
                        // leave it empty and point to the strategy as a whole.
                        in.strategy = StrategyLink{sid, d.unit() < 0.5 ? std::optional<int>(1 + static_cast<int>(d.pick(static_cast<std::size_t>(latest)))) : std::nullopt};
                    }
                } else if (t == review) {
                    set("Ce qui a marché", "Respect des stops, patience sur les entrées.");
                    set("Ce qui n'a pas marché", "Deux trades pris hors plan le vendredi.");
                    set("Respect du plan", static_cast<int>(1 + d.pick(5)));
                } else {
                    set("Actif", kAssets[d.pick(6)]);
                    set("L'idée", "Surveiller le retest du plus haut hebdomadaire.");
                }
                // Zero to two tags are drawn. A tag drawn twice is kept once, so the entry can end
                // with fewer than were drawn.
                const auto tagCount = d.pick(3);
                for (std::size_t k = 0; k < tagCount; ++k) {
                    const std::string tag = kTags[d.pick(7)];
                    if (std::find(in.tags.begin(), in.tags.end(), tag) == in.tags.end()) in.tags.push_back(tag);
                }
                createEntry(db, userId, shape, in, d.unit() < 0.15 ? "quick" : "manual", nowMs);
                ++made;
            }
        });
    }
    return made;
}

void installSeedTool(app::Areas& areas) {
    areas.tools.add({"seed", "journal"},
                    "seed journal --user ID --entries N   fills a journal: the starters, their "
                    "categories and N entries (trades, reviews, ideas)",
                    [](app::ToolContext& ctx) {
                        std::string error;
                        if (!ctx.args.parse({"--user", "--entries"}, error)) {
                            ctx.err << "tavro-engine: " << error << "\n";
                            return 2;
                        }
                        const auto user = ids::UserId::parse(ctx.args.value("--user").value_or(""));
                        if (!user) {
                            ctx.err << "tavro-engine: --user needs a user id (a lower-case UUID)\n";
                            return 2;
                        }
                        const auto text = ctx.args.value("--entries").value_or("");
                        std::int64_t n = -1;
                        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                        // from_chars stops at the first character that isn't a digit, so the check
                        // on end is what refuses "12x". Empty text and a number too large for 64
                        // bits are caught by ec.
                        if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > 1000000) {
                            ctx.err << "tavro-engine: --entries needs a count from 0 to 1000000\n";
                            return 2;
                        }
                        ctx.out << seedJournal(ctx.store, user->value, n, ctx.clock.nowMs()) << " entries\n";
                        return 0;
                    });
}

}  // namespace tavro::journal
