#pragma once
// The engine's tools as the areas declare them, read without touching the data folder: the areas
// write as they plug in (the store, the auth secret), so here they plug into a scratch folder that
// goes right after. A listing or a wrong command then leaves the user's folder as it was.
#include <iosfwd>
#include <optional>

namespace tavro::app {

struct Options;

// The answer to a tool command that needs no data: the listing (`tools`), an unknown command,
// arguments that do not fit the tool's usage line. Nothing when the tool is to be run.
std::optional<int> answerFromCatalogue(const Options& options, std::ostream& out,
                                       std::ostream& err);

}  // namespace tavro::app
