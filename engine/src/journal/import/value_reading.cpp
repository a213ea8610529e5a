/*
 * Turns the text of a cell into a typed value, and guesses from sample cells how a column writes
 * its numbers and dates. readNumber and detectDecimal both work on the output of stripBlanks, so
 * they judge the same cleaned text; readYesNo compares words folded by foldWord. The decimal mark
 * and the date order come in as arguments, of the types the two detect functions return, and
 * nothing is remembered between calls. A reader returns an empty optional unless the whole text
 * fits: leftover characters refuse it.
 */
#include "journal/import/value_reading.h"

#include <date/tz.h>

#include <cmath>
#include <cstdlib>

#include "journal/journal_entry_input.h"

namespace tavro::journal::import {
namespace {

// Works on bytes: a multi-byte sign is matched by its full UTF-8 sequence, and the length test
// before each look-ahead keeps a text cut inside a character in range. "−1 234,50 €" leaves
// "-1234,50". The percent sign is dropped without dividing, so "12 %" reads as 12.
std::string stripBlanks(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = text[i];
        if (c == ' ' || c == '\t' || c == '\'') continue;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            ++i;  // no-break space
            continue;
        }
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) == 0xAF) {
            i += 2;  // narrow no-break space
            continue;
        }
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x88 &&
            static_cast<unsigned char>(text[i + 2]) == 0x92) {
            out += '-';  // the typographic minus
            i += 2;
            continue;
        }
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x82 &&
            static_cast<unsigned char>(text[i + 2]) == 0xAC) {
            i += 2;  // euro sign
            continue;
        }
        if (c == '$' || c == '%') continue;
        out += static_cast<char>(c);
    }
    return out;
}

bool digitsOnly(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string foldWord(std::string_view text) {
    auto folded = foldCase(text);
    // Accented lower-case Latin letters to their base letter.
    static const std::pair<const char*, char> accents[] = {
        {"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"à", 'a'},
        {"â", 'a'}, {"ä", 'a'}, {"î", 'i'}, {"ï", 'i'}, {"ô", 'o'},
        {"ö", 'o'}, {"ù", 'u'}, {"û", 'u'}, {"ü", 'u'}, {"ç", 'c'}};
    std::string out;
    // Moves by the length of what it matched, since an accented letter takes two bytes: "été"
    // becomes "ete".
    for (std::size_t i = 0; i < folded.size();) {
        if (static_cast<unsigned char>(folded[i]) != 0xC3) {  // every accent here starts so
            out += folded[i++];
            continue;
        }
        bool done = false;
        for (const auto& [from, to] : accents) {
            const std::string_view f(from);
            if (folded.compare(i, f.size(), f) == 0) {
                out += to;
                i += f.size();
                done = true;
                break;
            }
        }
        // A letter outside the table, such as "ñ", passes unchanged: its first byte is copied here
        // and its second by the next turn.
        if (!done) out += folded[i++];
    }
    const auto a = out.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return out.substr(a, out.find_last_not_of(" \t\r\n") - a + 1);
}

std::optional<double> readNumber(std::string_view text, Decimal decimal) {
    auto s = stripBlanks(text);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    // Accounting style: "(1 250,00)" is minus 1250. A bare "()" is too short for this branch and
    // fails the character check below.
    if (s.size() > 2 && s.front() == '(' && s.back() == ')')
        negative = true, s = s.substr(1, s.size() - 2);
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    std::string n;
    // Grouping separators go and the decimal one becomes the point strtod expects. With
    // Decimal::comma "1.234,5" gives 1234.5; with Decimal::point the same text gives 1.2345, so a
    // wrong column setting changes the value without failing.
    for (char c : s) {
        if (decimal == Decimal::comma) {
            if (c == '.') continue;  // thousands
            n += c == ',' ? '.' : c;
        } else {
            if (c == ',') continue;
            n += c;
        }
    }
    // strtod would also accept "inf", "nan" and hexadecimal numbers; this list of characters keeps
    // them out.
    if (n.empty() || n.find_first_not_of("0123456789.-eE+") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(n.c_str(), &end);
    // The whole text must be consumed, which refuses "12-5"; "1e999" overflows to infinity and is
    // refused too.
    if (end != n.c_str() + n.size() || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

// A sample casts at most one vote and the larger count wins; a tie gives the fallback. "1.234,50"
// votes comma by its last separator and "12,5" by its two digits, while "1,234" does not vote.
Decimal detectDecimal(const std::vector<std::string>& samples, Decimal fallback) {
    int comma = 0, point = 0;
    for (const auto& raw : samples) {
        const auto s = stripBlanks(raw);
        const auto c = s.rfind(','), p = s.rfind('.');
        if (c != std::string::npos && p != std::string::npos) {
            (c > p ? comma : point)++;  // the last separator is the decimal one
        } else if (c != std::string::npos) {
            // "1,234" could be a thousand: it tells nothing.
            const auto tail = s.size() - c - 1;
            // The index c is that of the last comma, so a different first one means there are
            // several, and a decimal separator cannot appear twice.
            if (s.find(',') != c)
                point++;  // "1,234,567": commas are thousands
            else if (tail != 3)
                comma++;
        } else if (p != std::string::npos) {
            const auto tail = s.size() - p - 1;
            if (s.find('.') != p)
                comma++;  // "1.234.567": points are thousands
            else if (tail != 3)
                point++;
        }
    }
    if (comma > point) return Decimal::comma;
    if (point > comma) return Decimal::point;
    return fallback;
}

// Walks the text once with the position i, shared by the two lambdas, and accepts it only if i
// ends at the end. A year written first wins over the order asked for: "2024-03-05" is 5 March
// even with DateOrder::dmy.
std::optional<std::int64_t> readDate(std::string_view raw, DateOrder order,
                                     const std::string& zoneName) {
    std::string s(raw);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    if (s.empty()) return std::nullopt;
    // Epoch seconds or milliseconds.
    if (digitsOnly(s) && (s.size() == 10 || s.size() == 13)) {
        const auto v = std::stoll(s);
        return s.size() == 10 ? v * 1000 : v;
    }
    // Split into the date's three numbers, then the time.
    std::size_t i = 0;
    // Reading a bounded number of digits keeps stoi in range; a digit too many is left for the
    // next step, which refuses it.
    auto number = [&](int maxDigits) -> std::optional<int> {
        const auto start = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) &&
               i - start < static_cast<std::size_t>(maxDigits))
            ++i;
        if (i == start) return std::nullopt;
        return std::stoi(s.substr(start, i - start));
    };
    auto separator = [&] {
        if (i < s.size() && (s[i] == '/' || s[i] == '-' || s[i] == '.')) return ++i, true;
        return false;
    };
    const auto firstStart = i;
    const auto a = number(4);
    const bool firstIsYear = i - firstStart == 4;
    if (!a || !separator()) return std::nullopt;
    const auto b = number(2);
    if (!b || !separator()) return std::nullopt;
    const auto thirdStart = i;
    const auto c = number(4);
    if (!c) return std::nullopt;
    int y, m, d;
    if (firstIsYear || order == DateOrder::ymd) {
        if (!firstIsYear) return std::nullopt;
        y = *a, m = *b, d = *c;
    } else {
        y = *c;
        // Two digits mean the 2000s: "05/03/24" is in 2024. One or three digits are refused.
        if (i - thirdStart == 2)
            y += 2000;
        else if (i - thirdStart != 4)
            return std::nullopt;
        if (order == DateOrder::mdy)
            m = *a, d = *b;
        else
            d = *a, m = *b;
    }
    int hh = 0, mm = 0, ss = 0, ms = 0;
    // Stays empty unless the text carries an offset; when it is set, zoneName is not used.
    std::optional<int> offsetMin;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        ++i;
        while (i < s.size() && s[i] == ' ') ++i;
        const auto h = number(2);
        if (!h || i >= s.size() || s[i] != ':') return std::nullopt;
        ++i;
        const auto mi = number(2);
        if (!mi) return std::nullopt;
        hh = *h, mm = *mi;
        if (i < s.size() && s[i] == ':') {
            ++i;
            const auto se = number(2);
            if (!se) return std::nullopt;
            ss = *se;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                const auto start = i;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
                // Cut or padded to three digits: ".5" is 500 ms and ".123456" is 123 ms.
                auto frac = s.substr(start, std::min<std::size_t>(3, i - start));
                while (frac.size() < 3) frac += '0';
                ms = std::stoi(frac);
            }
        }
        while (i < s.size() && s[i] == ' ') ++i;
        if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
            offsetMin = 0;
            ++i;
        } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            const int sign = s[i] == '-' ? -1 : 1;
            ++i;
            const auto oh = number(2);
            if (!oh) return std::nullopt;
            if (i < s.size() && s[i] == ':') ++i;
            const auto om = number(2);
            // Minutes ahead of UTC, hence subtracted below: "+02:00" gives 120 and turns 10:00
            // into 08:00 UTC. The colon and the minutes are optional, so "+0200" and "+02" give
            // the same.
            offsetMin = sign * (*oh * 60 + om.value_or(0));
        } else if (s.compare(i, 3, "UTC") == 0) {
            offsetMin = 0;
            i += 3;
        }
    }
    if (i != s.size()) return std::nullopt;
    const auto ymd = date::year{y} / m / d;
    // The digits alone would let 30 February through; ok() refuses it.
    if (!ymd.ok() || hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    const auto local = date::local_days{ymd} + std::chrono::hours{hh} + std::chrono::minutes{mm} +
                       std::chrono::seconds{ss} + std::chrono::milliseconds{ms};
    if (offsetMin) {
        const auto utc = local.time_since_epoch() - std::chrono::minutes{*offsetMin};
        return std::chrono::duration_cast<std::chrono::milliseconds>(utc).count();
    }
    try {
        const auto* zone = date::locate_zone(zoneName);
        // When clocks go back, a local time occurs twice; choose::earliest takes the first
        // instant, where a plain to_sys would throw. An unknown zone name makes locate_zone throw,
        // and the catch turns that into no value.
        const auto sys = zone->to_sys(local, date::choose::earliest);
        return std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch())
            .count();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The first telling sample decides and the rest are not looked at. "25/03/2024" gives dmy and
// "03/25/2024" gives mdy; "05/03/2024" fits both and is passed over.
DateOrder detectDateOrder(const std::vector<std::string>& samples) {
    for (const auto& s : samples) {
        const auto a = std::atoi(s.c_str());
        const auto slash = s.find_first_of("/-.");
        if (slash == std::string::npos) continue;
        if (slash == 4) return DateOrder::ymd;
        const auto b = std::atoi(s.c_str() + slash + 1);
        if (a > 12 && b <= 12) return DateOrder::dmy;
        if (b > 12 && a <= 12) return DateOrder::mdy;
    }
    return DateOrder::dmy;  // a French journal writes the day first
}

std::optional<bool> readYesNo(std::string_view text) {
    const auto w = foldWord(text);
    for (const char* yes : {"oui", "vrai", "true", "yes", "1", "x", "o", "y"})
        if (w == yes) return true;
    // The empty text is in this list, so a blank cell reads as no and not as unreadable.
    for (const char* no : {"non", "faux", "false", "no", "0", "n", ""})
        if (w == no) return false;
    return std::nullopt;
}

}  // namespace tavro::journal::import
