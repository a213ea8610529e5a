#include "core/log_line.h"

namespace tavro {
namespace {

void put(char* at, unsigned value, int digits) noexcept {
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

LogTimestamp log_timestamp(std::chrono::system_clock::time_point when) noexcept {
    using namespace std::chrono;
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
    std::string line(stamp.data(), stamp.size());
    line += ' ';
    line += message;
    line += '\n';
    return line;
}

}  // namespace tavro
