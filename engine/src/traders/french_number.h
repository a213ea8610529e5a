#pragma once
#include <string>

namespace tavro::traders {

// A number as French texts write it: comma for decimals, no-break spaces between thousands,
// "−" (U+2212) for minus.
std::string frenchNumber(double value, int decimals);
// A fraction as a percentage with its no-break space: 0.123 → "12,3 %".
std::string frenchPercent(double fraction, int decimals);
// The count and its word, plural above 1: "1 trade", "3 trades".
std::string counted(long long count, const std::string& singular, const std::string& plural);

}  // namespace tavro::traders
