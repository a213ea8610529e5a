#pragma once
// The figures of an entry, computed by code from the values its template's roles point at.
#include <nlohmann/json.hpp>

#include "journal/journal_model.h"

namespace tavro::journal {

// `r`: direction × (exit − entry) / |entry − stop|, or pnl / risk amount when the prices do not
// give it. `rNet`: the same result less fees and funding, over the same risk; null when neither
// cost is known. `resultPct`: direction × (exit − entry) / entry in percent. `durationMs`:
// closing less opening. Each is null when its inputs are missing or meaningless.
ComputedFigures computeFigures(const TemplateVersion& version, const nlohmann::json& values);

// +1 for a buy, −1 for a sell, 0 when the side's value says neither.
int sideDirection(const TemplateField& side, const std::string& valueId);

}  // namespace tavro::journal
