/*
 * Builds log lines from a UTC time stamp and an escaped message. The stamp is filled in place at
 * fixed offsets, while escape_log_message walks the message from the front, copying or escaping
 * one character at a time. Only log_line adds a real line feed, after escaping, so each call
 * yields exactly one line.
 */
#include "core/log_line.h"

namespace tavro {
namespace {

// Fills from the last digit backwards, which pads with zeros: 9 in two digits gives "09". No
// terminator is written.
void put(char* at, unsigned value, int digits) noexcept {
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

constexpr char hex_digits[] = "0123456789abcdef";

void put_escape(std::string& out, char kind, unsigned value, int digits) {
    out += '\\';
    out += kind;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex_digits[(value >> shift) & 0xF];
}

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when it is none.
std::size_t utf8_sequence(std::string_view text) {
    // The text must not be empty, since its first byte is read before any length check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    // For example, ED A0 80 would decode to U+D800, the first surrogate.
    if (lead == 0xED && byte(1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;
    return length;
}

}  // namespace

std::string escape_log_message(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    while (!message.empty()) {
        const auto c = static_cast<unsigned char>(message.front());
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            message.remove_prefix(1);
            continue;
        }
        if (c < 0x80) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else
                put_escape(out, 'x', c, 2);
            message.remove_prefix(1);
            continue;
        }
        const std::size_t length = utf8_sequence(message);
        if (length == 0) {
            // Only this one byte is consumed, so reading resumes at the next: C3 41 becomes \xc3
            // followed by "A".
            put_escape(out, 'x', c, 2);
            message.remove_prefix(1);
            continue;
        }
        // The shift strips the length marker from the lead byte, leaving 5, 4 or 3 bits for
        // lengths 2, 3 and 4. E2 80 A8 starts as 2, becomes 0x80 and then 0x2028.
        unsigned point = c & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i)
            point = (point << 6) | (static_cast<unsigned char>(message[i]) & 0x3F);
        // C1 controls, and the separators and direction marks that move or reorder text.
        const bool control = point <= 0x9F || point == 0x2028 || point == 0x2029 ||
                             (point >= 0x202A && point <= 0x202E) ||
                             (point >= 0x2066 && point <= 0x2069);
        // Four digits are enough, as the highest code point caught above is U+2069.
        if (control)
            put_escape(out, 'u', point, 4);
        else
            out.append(message.substr(0, length));
        message.remove_prefix(length);
    }
    return out;
}

LogTimestamp log_timestamp(std::chrono::system_clock::time_point when) noexcept {
    using namespace std::chrono;
    // floor rounds towards the past, so times before 1970 also get the right second and day; a
    // plain duration cast would round them up.
    const auto seconds = floor<std::chrono::seconds>(when);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss time{seconds - day};
    LogTimestamp out{};
    char* p = out.data();
    put(p, static_cast<unsigned>(static_cast<int>(date.year())), 4);
    p[4] = '-';
    put(p + 5, static_cast<unsigned>(date.month()), 2);
    p[7] = '-';
    put(p + 8, static_cast<unsigned>(date.day()), 2);
    p[10] = 'T';
    put(p + 11, static_cast<unsigned>(time.hours().count()), 2);
    p[13] = ':';
    put(p + 14, static_cast<unsigned>(time.minutes().count()), 2);
    p[16] = ':';
    put(p + 17, static_cast<unsigned>(time.seconds().count()), 2);
    p[19] = 'Z';
    return out;
}

std::string log_line(std::chrono::system_clock::time_point when, std::string_view message) {
    const LogTimestamp stamp = log_timestamp(when);
    // The stamp has no terminating null, so its size must be passed.
    std::string line(stamp.data(), stamp.size());
    line += ' ';
    line += escape_log_message(message);
    line += '\n';
    return line;
}

}  // namespace tavro
