#pragma once
// Ids of the strategy library, its files and its backtest runs. Never integer-like (the interface
// keys maps by strategy id and relies on their insertion order, which integer-like keys would
// break), and checked before any lookup.
#include <string>
#include <string_view>

namespace tavro::ids {

// "st_" then 16 lower-case hexadecimal digits.
std::string newStrategyId();
bool isStrategyId(std::string_view text);

// "fi_" then 16 lower-case hexadecimal digits.
std::string newFileId();
bool isFileId(std::string_view text);

// "bt_" then 16 lower-case hexadecimal digits.
std::string newRunId();
bool isRunId(std::string_view text);
// A live run: "lv_" and 16 hexadecimal digits.
std::string newLiveRunId();
bool isLiveRunId(std::string_view text);

}  // namespace tavro::ids
