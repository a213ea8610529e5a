/*
 * Turns the JSON of a copy's events and positions into CSV text for a French spreadsheet. Both
 * exports build each row as a list of JSON values that line() passes through csvCell(), so number
 * format, quoting and formula protection are decided in one place. Missing fields become null and
 * then empty cells, which keeps the columns aligned whatever an event holds.
 */
#include "traders/copylive/copylive_csv.h"

#include <date/date.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace tavro::traders::copylive {
namespace {

using nlohmann::json;

// Floors to whole seconds, since %T would otherwise print the milliseconds: 1500 gives 1970-01-01
// 00:00:01.
std::string utc(std::int64_t ms) {
    return date::format("%F %T", date::floor<std::chrono::seconds>(std::chrono::sys_time<std::chrono::milliseconds>(
                                     std::chrono::milliseconds(ms))));
}

// Accepts an optional minus, digits and at most one dot, with at least one digit: "-12.5" passes,
// while "-", "1e5" and "+3" do not and are treated as text.
bool numeric(const std::string& t) {
    if (t.empty()) return false;
    std::size_t i = t[0] == '-' ? 1 : 0;
    bool digit = false, dot = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') digit = true;
        else if (t[i] == '.' && !dot) dot = true;
        else return false;
    }
    return digit;
}

std::string comma(std::string t) {
    if (const auto dot = t.find('.'); dot != std::string::npos) t[dot] = ',';
    return t;
}

std::string line(const std::vector<json>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? ";" : "") + csvCell(cells[i]);
    return out + "\r\n";
}

}  // namespace

std::string csvCell(const json& value) {
    if (value.is_null()) return "";
    if (value.is_boolean()) return value.get<bool>() ? "oui" : "non";
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (value.is_number()) {
        char buf[64];
        // Eight significant digits hide binary noise: 0.1 + 0.2 comes out as 0,3.
        std::snprintf(buf, sizeof buf, "%.8g", value.get<double>());
        return comma(buf);
    }
    auto t = value.is_string() ? value.get<std::string>() : value.dump();
    // Tested before the formula prefix, so that a negative amount sent as text stays a number:
    // "-12.5" becomes -12,5 and not '-12.5.
    if (numeric(t)) return comma(t);
    if (!t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@' || t[0] == '\t' || t[0] == '\r'))
        t = "'" + t;
    // Quoting comes after the prefix so that the apostrophe ends up inside the quotes: =a;b
    // becomes "'=a;b". Inner quotes are doubled.
    if (t.find_first_of(";\"\r\n") != std::string::npos) {
        std::string q = "\"";
        for (char ch : t) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        return q + "\"";
    }
    return t;
}

std::string journalCsv(const json& events) {
    std::string out = line({"seq", "heure (UTC)", "événement", "marché", "heure du trader (UTC)", "sens", "taille",
                            "prix", "sa position avant", "sa position après", "cible", "ratio", "raison", "ordres",
                            "statuts", "prix obtenus", "copie avant", "copie après"});
    // The events arrive newest first, so walking them backwards gives the oldest first.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        const auto& e = *it;
        const auto tr = e.value("trader", json::object());
        std::string orders, statuses, prices;
        for (const auto& o : e.value("orders", json::array())) {
            // Taken from the orders text before it grows and shared by the three columns, so the
            // nth entry of each belongs to the same order even when a price is missing, as in the
            // closings of a stop event.
            const auto sep = orders.empty() ? "" : ", ";
            orders += sep + o.value("action", "") + " " +
                      (o.contains("percent") ? std::to_string(o["percent"].get<int>()) + " %" : o.value("quantity", ""));
            statuses += sep + o.value("status", "");
            prices += sep + comma(o.value("price", ""));
        }
        const auto pos = e.value("position", json::object());
        out += line({e["seq"], utc(e["atMs"].get<std::int64_t>()), e["kind"], e.value("market", json()),
                     tr.contains("timeMs") ? json(utc(tr["timeMs"].get<std::int64_t>())) : json(),
                     tr.value("side", json()), tr.value("size", json()), tr.value("price", json()),
                     tr.value("positionBefore", json()), tr.value("positionAfter", json()),
                     e.value("target", json::object()).value("size", json()),
                     e.value("target", json::object()).value("ratio", json()),
                     e.contains("skip") ? e["skip"]["message"] : e.value("note", json()), orders, statuses, prices,
                     pos.value("before", json()), pos.value("after", json())});
    }
    return out;
}

std::string positionsCsv(const json& positions, std::int64_t readAtMs) {
    std::string out = line({"heure (UTC)", "marché", "trader", "copie", "exclu", "laissé de côté jusqu'à (UTC)"});
    for (const auto& p : positions)
        out += line({utc(readAtMs), p["market"], p.value("trader", json::object()).value("size", json()),
                     p.value("copy", json::object()).value("size", json()), p.value("excluded", false),
                     p.contains("setAsideUntilMs") ? json(utc(p["setAsideUntilMs"].get<std::int64_t>())) : json()});
    return out;
}

}  // namespace tavro::traders::copylive
