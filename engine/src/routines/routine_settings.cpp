/*
 * Turns request bodies into checked `Settings` and `Trigger` values, and converts them to and from
 * stored JSON. The two public readers share `readTriggerInto` and a `Reader` that gathers
 * problems, so one 422 answer can list several faulty fields. `settingsJson` writes what
 * `storedSettings` reads back; that way in does not repeat the checks and relies on the settings
 * having passed `readSettings` before they were stored.
 */
#include "routines/routine_settings.h"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "decimal/decimal.h"
#include "http/error.h"
#include "market/market_directory.h"
#include "routines/routine_catalog.h"

namespace tavro::routines {
namespace {

using nlohmann::json;

constexpr const char* kNotSaved = "Ces réglages ne conviennent pas à une routine.";

// Collects problems instead of stopping at the first. A path names the field and, in a list, its
// index: `trigger.days.2` is the third day.
struct Reader {
    std::vector<http::Issue> issues;
    void add(std::string path, std::string message) {
        issues.push_back({std::move(path), std::move(message)});
    }
};

// Gives nothing for a missing key, a value that is not a JSON number (the string "5" included) or
// a number that is not finite, so callers need a single test.
std::optional<double> number(const json& o, const char* key) {
    const auto f = o.find(key);
    if (f == o.end() || !f->is_number()) return std::nullopt;
    const double v = f->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<int> wholeNumber(const json& o, const char* key) {
    const auto v = number(o, key);
    // Accepts 15.0 as 15 and refuses 15.5. The 1e9 bound comes before the cast because converting
    // a double outside the range of `int` is undefined.
    if (!v || std::floor(*v) != *v || std::abs(*v) > 1e9) return std::nullopt;
    return static_cast<int>(*v);
}

// A missing or non-string value reads as empty, which the callers' own checks then refuse.
std::string text(const json& o, const char* key) {
    const auto f = o.find(key);
    return f != o.end() && f->is_string() ? f->get<std::string>() : std::string();
}

// The length test comes first so the indexing stays in bounds, and the digit test before `stoi` so
// that it can't throw. "23:59" passes; "24:00" and "8:00" do not.
bool validTime(const std::string& t) {
    if (t.size() != 5 || t[2] != ':') return false;
    for (int i : {0, 1, 3, 4})
        if (t[i] < '0' || t[i] > '9') return false;
    return std::stoi(t.substr(0, 2)) < 24 && std::stoi(t.substr(3, 2)) < 60;
}

std::vector<int> readDays(Reader& r, const json& t) {
    // The set sorts the days and drops repeats: [5, 1, 5] gives 1, 5. Two selections of the same
    // days thus compare equal in `triggerJson`.
    std::set<int> days;
    const auto f = t.find("days");
    if (f == t.end() || !f->is_array()) {
        r.add("trigger.days", "Choisis au moins un jour.");
        return {};
    }
    for (std::size_t i = 0; i < f->size(); ++i) {
        const auto& d = (*f)[i];
        if (!d.is_number_integer() || d.get<long long>() < 0 || d.get<long long>() > 6)
            r.add("trigger.days." + std::to_string(i), "Jour de la semaine inconnu.");
        else
            days.insert(d.get<int>());
    }
    if (f->empty()) r.add("trigger.days", "Choisis au moins un jour.");
    return {days.begin(), days.end()};
}

constexpr const char* kCooldown = "Un nombre entier de minutes, de 15 à 10 080 (une semaine).";

// Reads the fields that belong to the trigger's kind and leaves the others at their defaults. A
// refused value adds an issue, so the result may be used only if the reader holds none at the end.
Trigger readTriggerInto(Reader& r, const json& body) {
    Trigger t;
    const auto found = body.find("trigger");
    if (found == body.end() || !found->is_object()) {
        r.add("trigger", "Choisis quand la routine se déclenche.");
        return t;
    }
    const json& o = *found;
    t.kind = text(o, "kind");
    t.timeZone = text(o, "timeZone");
    // The zone is required for alerts as well as for schedules, since reports are given the
    // trigger's zone.
    if (!knownZone(t.timeZone)) r.add("trigger.timeZone", "Ce fuseau horaire est inconnu.");
    if (t.kind == "schedule") {
        t.time = text(o, "time");
        if (!validTime(t.time)) r.add("trigger.time", "Choisis une heure, au format HH:MM.");
        t.days = readDays(r, o);
    } else if (t.kind == "session") {
        t.session = text(o, "session");
        if (!findSession(t.session)) r.add("trigger.session", "Choisis une session.");
        const auto m = wholeNumber(o, "minutesBefore");
        if (!m || *m < 0 || *m > 180)
            r.add("trigger.minutesBefore", "Un nombre entier de minutes, de 0 à 180.");
        else
            t.minutesBefore = *m;
        t.days = readDays(r, o);
    } else if (t.kind == "move" || t.kind == "level" || t.kind == "funding") {
        const auto c = wholeNumber(o, "cooldownMinutes");
        if (!c || *c < 15 || *c > 10080)
            r.add("trigger.cooldownMinutes", kCooldown);
        else
            t.cooldownMinutes = *c;
        if (t.kind == "move") {
            const auto th = number(o, "thresholdPct");
            if (!th || *th < 0.5 || *th > 50)
                r.add("trigger.thresholdPct", "Un seuil de 0,5 % à 50 %.");
            else
                t.thresholdPct = *th;
            const auto w = wholeNumber(o, "windowMinutes");
            if (!w || (*w != 15 && *w != 60 && *w != 240 && *w != 1440))
                r.add("trigger.windowMinutes", "Choisis une durée de variation.");
            else
                t.windowMinutes = *w;
        } else if (t.kind == "funding") {
            const auto th = number(o, "thresholdPct");
            if (!th || *th < 0.0005 || *th > 1)
                r.add("trigger.thresholdPct", "Un seuil par heure de 0,0005 % à 1 %.");
            else
                t.thresholdPct = *th;
        } else {
            t.level = text(o, "level");
            if (t.level != "day" && t.level != "week" && t.level != "week_open" &&
                t.level != "price")
                r.add("trigger.level", "Choisis un niveau.");
            if (t.level == "price") {
                const auto p = o.find("price");
                std::optional<decimal::Decimal> d;
                // The price must arrive as text and is kept as decimal text, which avoids rounding
                // it through a double. Zero and negative prices are refused.
                if (p != o.end() && p->is_string()) d = decimal::Decimal::parse(p->get<std::string>());
                if (!d || d->units() <= 0)
                    r.add("trigger.price",
                          "Écris le prix à surveiller, par exemple 81 840 ou 0,5.");
                else
                    t.price = d->trimmed().text();
            }
        }
    } else {
        r.add("trigger.kind", "Choisis quand la routine se déclenche.");
    }
    return t;
}

// Puts ids in catalogue order and removes repeats. `unique` drops adjacent equals only, so this
// relies on different ids having different ranks.
void sortUnique(std::vector<std::string>& v, int (*order)(std::string_view)) {
    std::sort(v.begin(), v.end(),
              [order](const std::string& a, const std::string& b) { return order(a) < order(b); });
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// Limits the length and the characters before asking the time zone library, whose exception for an
// unknown name becomes false. "Europe/Paris" gets as far as the lookup, while a name with a dot or
// a space does not. The cast matters because `isalnum` is undefined for negative values.
bool knownZone(const std::string& zone) {
    if (zone.empty() || zone.size() > 64) return false;
    for (char c : zone)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' &&
            c != '+')
            return false;
    try {
        date::locate_zone(zone);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Reads a trigger alone, from the body's `trigger` key, so runs can be previewed before the rest
// of the routine is filled in.
Trigger readTrigger(const json& body) {
    Reader r;
    auto t = readTriggerInto(r, body);
    if (!r.issues.empty()) throw http::HttpError(422, kNotSaved, r.issues);
    return t;
}

// Checks a whole routine and throws unless it is entirely valid. A body that is not an object
// stops at once; other problems are gathered first.
Settings readSettings(const json& body) {
    Reader r;
    Settings s;
    if (!body.is_object()) throw http::HttpError(422, kNotSaved, {{"routine", "Objet attendu."}});
    s.name = text(body, "name");
    const auto first = s.name.find_first_not_of(" \t\n\r");
    // Trims both ends: for two spaces, "BTC" and two spaces, the first kept index is 2 and the
    // last is 4, so 4 - 2 + 1 = 3 characters remain.
    s.name = first == std::string::npos ? "" : s.name.substr(first, s.name.find_last_not_of(" \t\n\r") - first + 1);
    // The length counts UTF-8 characters, not bytes: continuation bytes, of the form 10xxxxxx, are
    // left out, so "é" takes two bytes but counts once.
    if (s.name.empty())
        r.add("name", "Donne un nom à la routine.");
    else if (std::count_if(s.name.begin(), s.name.end(),
                           [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) >
             kMaxNameLength)
        r.add("name", "80 caractères au plus.");
    s.templateId = text(body, "template");
    const auto& ids = templateIds();
    if (std::find(ids.begin(), ids.end(), s.templateId) == ids.end())
        r.add("template", "Modèle de routine inconnu.");
    else if (s.templateId == "journal")
        r.add("template", "Ce modèle n'est pas encore proposé.");
    // Read before the assets, because the rule for a chosen price below depends on the trigger's
    // kind and level.
    s.trigger = readTriggerInto(r, body);

    const auto assets = body.find("assets");
    if (assets == body.end() || !assets->is_array() || assets->empty()) {
        r.add("assets", "Choisis au moins un marché.");
    } else {
        std::set<std::string> seen;
        for (std::size_t i = 0; i < assets->size(); ++i) {
            const auto& a = (*assets)[i];
            const std::string code = a.is_string() ? a.get<std::string>() : "";
            if (!market::validCoin(code) || !market::findMarket(code))
                r.add("assets." + std::to_string(i),
                      "« " + code + " » n'est pas un marché perpétuel d'Hyperliquid.");
            else if (!seen.insert(code).second)
                r.add("assets." + std::to_string(i), code + " est déjà dans la liste.");
            else
                s.assets.push_back(code);
        }
        // Both size rules count the entries as sent, refused ones included, so they may be
        // reported along with the errors on single entries.
        if (assets->size() > static_cast<std::size_t>(kMaxAssets))
            r.add("assets", "10 marchés au plus.");
        if (s.trigger.kind == "level" && s.trigger.level == "price" && assets->size() > 1)
            r.add("assets", "Un prix choisi vaut pour un seul marché : garde-n'en qu'un.");
    }

    const auto blocks = body.find("blocks");
    if (blocks == body.end() || !blocks->is_array() || blocks->empty()) {
        r.add("blocks", "Coche au moins un bloc.");
    } else {
        for (std::size_t i = 0; i < blocks->size(); ++i) {
            const auto& b = (*blocks)[i];
            const std::string id = b.is_string() ? b.get<std::string>() : "";
            // A negative order marks an id the catalogue does not know, which keeps unknown ids
            // out of `sortUnique`.
            if (blockOrder(id) < 0)
                r.add("blocks." + std::to_string(i), "Bloc inconnu.");
            else if (!blockAvailable(id))
                r.add("blocks." + std::to_string(i),
                      "Le bloc « " + std::string(blockLabel(id)) + " » n'est pas encore proposé.");
            else
                s.blocks.push_back(id);
        }
        sortUnique(s.blocks, blockOrder);
    }

    const auto channels = body.find("channels");
    // The list of channels may be absent, but if present it must be an array.
    if (channels != body.end() && channels->is_array()) {
        for (std::size_t i = 0; i < channels->size(); ++i) {
            const auto& c = (*channels)[i];
            const std::string id = c.is_string() ? c.get<std::string>() : "";
            if (channelOrder(id) < 0)
                r.add("channels." + std::to_string(i), "Canal inconnu.");
            else if (!channelAvailable(id))
                r.add("channels." + std::to_string(i), "Ce canal n'est pas encore proposé.");
            else
                s.channels.push_back(id);
        }
    } else if (channels != body.end()) {
        r.add("channels", "Liste de canaux attendue.");
    }
    // Every report stays in the application, whatever else is chosen.
    s.channels.push_back("app");
    // Also removes the second "app" when the request already named it.
    sortUnique(s.channels, channelOrder);

    // When `notify` or `length` is absent, the default in `Settings` stands; a present value of
    // the wrong type is refused.
    const auto notify = body.find("notify");
    if (notify != body.end() && !notify->is_boolean())
        r.add("notify", "Oui ou non attendu.");
    else if (notify != body.end())
        s.notify = notify->get<bool>();
    const auto length = body.find("length");
    if (length != body.end()) {
        s.length = length->is_string() ? length->get<std::string>() : "";
        if (s.length != "short" && s.length != "detailed") r.add("length", "Longueur inconnue.");
    }
    if (!r.issues.empty()) throw http::HttpError(422, kNotSaved, r.issues);
    return s;
}

// Writes just the fields the kind uses. `RoutineService::save` compares two of these to decide
// whether the trigger changed, so a field that alters when an alert or schedule runs must appear
// here.
json triggerJson(const Trigger& t) {
    json j = {{"kind", t.kind}, {"timeZone", t.timeZone}};
    if (t.kind == "schedule") {
        j["time"] = t.time;
        j["days"] = t.days;
    } else if (t.kind == "session") {
        j["session"] = t.session;
        j["minutesBefore"] = t.minutesBefore;
        j["days"] = t.days;
    } else if (t.kind == "move") {
        j["thresholdPct"] = t.thresholdPct;
        j["windowMinutes"] = t.windowMinutes;
        j["cooldownMinutes"] = t.cooldownMinutes;
    } else if (t.kind == "level") {
        j["level"] = t.level;
        // Null for the levels that need no price, so the key is present for each `level` trigger.
        j["price"] = t.price ? json(*t.price) : json(nullptr);
        j["cooldownMinutes"] = t.cooldownMinutes;
    } else if (t.kind == "funding") {
        j["thresholdPct"] = t.thresholdPct;
        j["cooldownMinutes"] = t.cooldownMinutes;
    }
    return j;
}

json settingsJson(const Settings& s) {
    return {{"name", s.name},         {"template", s.templateId}, {"trigger", triggerJson(s.trigger)},
            {"assets", s.assets},     {"blocks", s.blocks},       {"channels", s.channels},
            {"notify", s.notify},     {"length", s.length}};
}

// Reads back stored settings. `at` throws if a required key is missing, while `value` supplies a
// default for the fields `triggerJson` leaves out for other kinds. A new setting needs a default
// here, or rows stored without it would fail to load.
Settings storedSettings(const json& j) {
    Settings s;
    s.name = j.at("name").get<std::string>();
    s.templateId = j.at("template").get<std::string>();
    const auto& t = j.at("trigger");
    s.trigger.kind = t.at("kind").get<std::string>();
    s.trigger.timeZone = t.at("timeZone").get<std::string>();
    s.trigger.time = t.value("time", std::string());
    s.trigger.days = t.value("days", std::vector<int>{});
    s.trigger.session = t.value("session", std::string());
    s.trigger.minutesBefore = t.value("minutesBefore", 0);
    s.trigger.thresholdPct = t.value("thresholdPct", 0.0);
    s.trigger.windowMinutes = t.value("windowMinutes", 60);
    s.trigger.cooldownMinutes = t.value("cooldownMinutes", 60);
    s.trigger.level = t.value("level", std::string());
    // The type is tested because the stored price may be null, and `value` would throw when
    // converting null to a string.
    if (t.contains("price") && t["price"].is_string()) s.trigger.price = t["price"].get<std::string>();
    s.assets = j.at("assets").get<std::vector<std::string>>();
    s.blocks = j.at("blocks").get<std::vector<std::string>>();
    s.channels = j.at("channels").get<std::vector<std::string>>();
    s.notify = j.value("notify", true);
    s.length = j.value("length", std::string("short"));
    return s;
}

}  // namespace tavro::routines
