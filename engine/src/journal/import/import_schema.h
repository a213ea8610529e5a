#pragma once
namespace tavro::journal::import {
// Files sent and not yet imported, the category values an import added, and the trigger that
// freezes an import once one of its entries changes.
extern const char* const importSchemaSql;
}  // namespace tavro::journal::import
