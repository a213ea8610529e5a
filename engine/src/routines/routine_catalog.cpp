/*
 * Holds the fixed tables of what a routine can be made of and serves them in two ways: small
 * lookups by id for the engine, and catalogJson, which puts them all into one JSON object. Each
 * table is a static local built on first use and not changed afterwards, so references, pointers
 * and views into it stay valid. The position of a block or channel in its table is also its order,
 * so moving a row changes what blockOrder or channelOrder returns.
 */
#include "routines/routine_catalog.h"

#include <algorithm>

namespace tavro::routines {
namespace {

using nlohmann::json;

// One template row. The keys in `trigger` depend on its "kind", and an empty `note` means there is
// nothing to explain. The views point at string literals, so copying them out, as templateIds
// does, leaves nothing dangling.
struct TemplateDef {
    std::string_view id, label, description;
    bool available;
    std::string_view note;
    json trigger;
    std::vector<std::string> assets, blocks;
    std::string length;
};

// The lambda runs once, on the first call, and lets the rows share `weekdays` and `zone`.
const std::vector<TemplateDef>& templateDefs() {
    static const std::vector<TemplateDef> defs = [] {
        // Days count from Monday as 0, as in the schedule code: 0 to 4 is Monday to Friday, and
        // the weekly templates use 6 for Sunday.
        const json weekdays = {0, 1, 2, 3, 4};
        // The session template carries this zone too, but runsBetween uses the exchange's own zone
        // for that kind.
        const char* zone = "Europe/Paris";
        // templateIds and catalogJson both follow the order of these rows. The "level" row has a
        // null price because its default level is "day", which refers to the previous day's high
        // or low and not to a chosen price.
        return std::vector<TemplateDef>{
            {"brief", "Brief avant session",
             "Les chiffres de tes marchés juste avant l'ouverture d'une bourse.", true, "",
             {{"kind", "session"}, {"session", "new_york"}, {"minutesBefore", 15},
              {"days", weekdays}, {"timeZone", zone}},
             {"BTC", "ETH"},
             {"variations", "previous_session", "key_levels", "volatility", "funding", "news",
              "agenda", "summary"},
             "short"},
            {"brief_time", "Brief à heure fixe", "Le point sur tes marchés chaque jour à la même heure.",
             true, "",
             {{"kind", "schedule"}, {"time", "08:00"}, {"days", weekdays}, {"timeZone", zone}},
             {"BTC", "ETH"},
             {"variations", "key_levels", "volatility", "funding", "news", "agenda", "summary"},
             "short"},
            {"alert", "Alerte de variation", "Un rapport dès qu'un marché bouge fort.", true, "",
             {{"kind", "move"}, {"thresholdPct", 5}, {"windowMinutes", 60}, {"cooldownMinutes", 60},
              {"timeZone", zone}},
             {"BTC", "ETH", "SOL"},
             {"variations", "key_levels", "news", "summary"},
             "short"},
            {"level", "Cassure d'un niveau clé", "Un rapport quand le prix franchit un niveau.", true,
             "",
             {{"kind", "level"}, {"level", "day"}, {"price", nullptr}, {"cooldownMinutes", 240},
              {"timeZone", zone}},
             {"BTC"},
             {"variations", "key_levels", "volatility", "summary"},
             "short"},
            {"funding", "Funding extrême", "Un rapport quand le funding sort de l'habitude.", true, "",
             {{"kind", "funding"}, {"thresholdPct", 0.01}, {"cooldownMinutes", 240},
              {"timeZone", zone}},
             {"BTC", "ETH"},
             {"funding", "open_interest", "variations", "summary"},
             "short"},
            {"recap", "Récap de fin de journée", "Ce qui a bougé aujourd'hui, chiffres à l'appui.",
             true, "",
             {{"kind", "schedule"}, {"time", "22:00"}, {"days", weekdays}, {"timeZone", zone}},
             {"BTC", "ETH"},
             {"variations", "previous_session", "volatility", "funding", "open_interest", "news",
              "summary"},
             "detailed"},
            {"weekly", "Récap de la semaine", "La semaine de tes marchés, le dimanche soir.", true, "",
             {{"kind", "schedule"}, {"time", "18:00"}, {"days", {6}}, {"timeZone", zone}},
             {"BTC", "ETH"},
             {"variations", "key_levels", "volatility", "funding", "news", "agenda", "summary"},
             "detailed"},
            {"journal", "Revue hebdomadaire du journal", "La semaine de ton journal de trading.",
             false, "La revue du journal n'est pas encore proposée par le service des routines.",
             {{"kind", "schedule"}, {"time", "19:00"}, {"days", {6}}, {"timeZone", zone}},
             {"BTC"},
             {"summary"},
             "detailed"},
            {"blank", "Routine vide", "Tout se règle : le moment, les marchés, le contenu.", true, "",
             {{"kind", "schedule"}, {"time", "09:00"}, {"days", {0, 1, 2, 3, 4, 5, 6}},
              {"timeZone", zone}},
             {"BTC"},
             {"variations", "summary"},
             "short"},
        };
    }();
    return defs;
}

}  // namespace

// blockOrder returns positions in this list, so "variations" is 0 and "news" is 6. Unavailable
// blocks keep their place and carry a note saying why they can't be used. The ids must match those
// used elsewhere: the template rows name them, and feedBlock compares with "news".
const std::vector<Entry>& blockEntries() {
    static const std::vector<Entry> list = {
        {"variations", "Variations", true, ""},
        {"previous_session", "Session précédente", true, ""},
        {"key_levels", "Niveaux clés", true, ""},
        {"volatility", "Volatilité", true, ""},
        {"funding", "Funding", true, ""},
        {"open_interest", "Open interest et volume", true, ""},
        {"news", "Actualités", true, ""},
        {"agenda", "Agenda", true, ""},
        {"strategies", "Mes stratégies", false, "Pas encore dans un rapport."},
        {"copy", "Ma copie", false, "Pas encore dans un rapport."},
        {"summary", "En bref", true, ""},
    };
    return list;
}

// Only "app" is available, and catalogJson gives it to every template as the default channel, so
// the two have to agree.
const std::vector<Entry>& channelEntries() {
    static const std::vector<Entry> list = {
        {"app", "Dans l'app", true, ""},
        {"telegram", "Telegram", false, "À venir."},
        {"email", "E-mail", false, "À venir."},
        {"push", "Notification sur le téléphone", false, "À venir."},
    };
    return list;
}

// Derived from templateDefs, so a template added there appears here without a second list to
// maintain.
const std::vector<std::string_view>& templateIds() {
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> out;
        for (const auto& t : templateDefs()) out.push_back(t.id);
        return out;
    }();
    return ids;
}

namespace {
// Shared by blocks and channels. The index found serves both as the sort order and as the
// subscript used by the lookups below; -1 means the id is unknown.
int orderIn(const std::vector<Entry>& list, std::string_view id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return static_cast<int>(i);
    return -1;
}
}  // namespace

int blockOrder(std::string_view id) { return orderIn(blockEntries(), id); }
int channelOrder(std::string_view id) { return orderIn(channelEntries(), id); }
bool blockAvailable(std::string_view id) {
    const int i = blockOrder(id);
    // The sign test must come first, since -1 is not a valid index. The result is false both for
    // an unknown id and for a listed but unavailable one such as "copy".
    return i >= 0 && blockEntries()[i].available;
}
bool channelAvailable(std::string_view id) {
    const int i = channelOrder(id);
    return i >= 0 && channelEntries()[i].available;
}
// An unknown id is returned as its own label. That view then points at the caller's text, not at
// the static table, so it lasts only as long as that text; templateLabel and sessionLabel behave
// the same way.
std::string_view blockLabel(std::string_view id) {
    const int i = blockOrder(id);
    return i >= 0 ? blockEntries()[i].label : id;
}
std::string_view templateLabel(std::string_view id) {
    for (const auto& t : templateDefs())
        if (t.id == id) return t.label;
    return id;
}

// Times are minutes after midnight in the exchange's zone: 9 * 60 + 30 = 570 is 09:30 in New York.
// Keeping them local lets the conversion to UTC follow each zone's clock changes.
const std::vector<SessionPlace>& sessionPlaces() {
    static const std::vector<SessionPlace> list = {
        {"asia", "Asie", "Bourse de Tokyo", "Asia/Tokyo", 9 * 60, 15 * 60},
        {"london", "Londres", "Bourse de Londres", "Europe/London", 8 * 60, 16 * 60 + 30},
        {"new_york", "New York", "NYSE", "America/New_York", 9 * 60 + 30, 16 * 60},
    };
    return list;
}

// The pointer refers to a row of the static list, so the caller must not free it; it is null for
// an unknown id.
const SessionPlace* findSession(std::string_view id) {
    for (const auto& s : sessionPlaces())
        if (s.id == id) return &s;
    return nullptr;
}

std::string_view sessionLabel(std::string_view id) {
    const auto* s = findSession(id);
    return s ? s->label : id;
}

// Builds the object afresh from the tables on each call. Every template is sent, available or not,
// with a full set of default settings.
json catalogJson() {
    json templates = json::array();
    for (const auto& t : templateDefs()) {
        // The template's label doubles as the routine's default name. The channel and `notify` are
        // the same for all templates; the other values come from the row.
        json settings = {{"name", t.label},     {"template", t.id},  {"trigger", t.trigger},
                         {"assets", t.assets},  {"blocks", t.blocks}, {"channels", {"app"}},
                         {"notify", true},      {"length", t.length}};
        json entry = {{"id", t.id},
                      {"label", t.label},
                      {"description", t.description},
                      {"available", t.available},
                      {"settings", settings}};
        // A template without a note has no "note" key, whereas blocks and channels below always
        // have one, null when there is nothing to say.
        if (!t.note.empty()) entry["note"] = t.note;
        templates.push_back(entry);
    }
    json blocks = json::array();
    for (const auto& b : blockEntries()) {
        // Entry has no description of its own, so the label fills both keys.
        json e = {{"id", b.id}, {"label", b.label}, {"description", b.label}, {"available", b.available}};
        e["note"] = b.note.empty() ? json(nullptr) : json(b.note);
        blocks.push_back(e);
    }
    json channels = json::array();
    for (const auto& c : channelEntries()) {
        json e = {{"id", c.id}, {"label", c.label}, {"available", c.available}};
        e["note"] = c.note.empty() ? json(nullptr) : json(c.note);
        channels.push_back(e);
    }
    json sessions = json::array();
    for (const auto& s : sessionPlaces()) {
        // Pads to two digits and holds for 0 to 99, which covers hours and minutes: 570 gives 9
        // and 30, so "09:30".
        const auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
        const std::string opens = two(s.opensMinute / 60) + ":" + two(s.opensMinute % 60);
        sessions.push_back({{"id", s.id},
                            {"label", s.label},
                            {"exchange", s.exchange},
                            {"zone", s.zone},
                            {"opens", opens}});
    }
    // The windows are in minutes, and the level ids are those triggerDescription tests. It words
    // any window other than 15, 60 or 240 as "24 h", and any level other than the first three as a
    // chosen price, so a new value here needs its own wording there.
    return {{"templates", templates},
            {"blocks", blocks},
            {"channels", channels},
            {"sessions", sessions},
            {"moveWindows", {15, 60, 240, 1440}},
            {"levels",
             {{{"id", "day"}, {"label", "le plus haut ou le plus bas de la veille"}},
              {{"id", "week"}, {"label", "le plus haut ou le plus bas de la semaine précédente"}},
              {{"id", "week_open"}, {"label", "l'ouverture de la semaine"}},
              {{"id", "price"}, {"label", "un prix choisi"}}}}};
}

}  // namespace tavro::routines
