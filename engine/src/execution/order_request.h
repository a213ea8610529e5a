#pragma once
#include <nlohmann/json.hpp>

#include "execution/execution_types.h"

namespace tavro::execution {

// An order from a POST body: 422 with one issue per field when it does not read.
OrderRequest readOrderRequest(const nlohmann::json& body);

}  // namespace tavro::execution
