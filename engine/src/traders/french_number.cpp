/*
 * Formats numbers, percentages and counts for French sentences, with frenchNumber doing the
 * rounding, grouping and sign for the other two.
 */
#include "traders/french_number.h"

#include <cmath>
#include <cstdio>

namespace tavro::traders {

std::string frenchNumber(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(std::abs(value) * scale) / scale;
    // The sign is decided after rounding, so -0.04 with one decimal reads "0,0" and not a negative
    // zero.
    const bool negative = value < 0 && rounded > 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    std::string digits(buffer), whole = digits, fraction;
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        whole = digits.substr(0, dot);
        fraction = digits.substr(dot + 1);
    }
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three: 1234567 is split
        // before the 2 and before the 5.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += "\u202f";
        grouped += whole[i];
    }
    return (negative ? "\u2212" : "") + grouped + (fraction.empty() ? "" : "," + fraction);
}

std::string frenchPercent(double fraction, int decimals) {
    return frenchNumber(fraction * 100, decimals) + "\u00a0%";
}

std::string counted(long long count, const std::string& singular, const std::string& plural) {
    return frenchNumber(static_cast<double>(count), 0) + " " + (count > 1 ? plural : singular);
}

}  // namespace tavro::traders
