#pragma once
#include <string_view>

namespace tavro::rules::runs {

// The backtest runs of the strategy library's versions.
extern const std::string_view runSchemaSql;
// Which engine start holds a running run.
extern const std::string_view runTakenSql;
// The engine version and result digest of a finished run.
extern const std::string_view runDigestSql;

}  // namespace tavro::rules::runs
