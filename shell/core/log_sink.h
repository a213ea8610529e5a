#pragma once

#include <functional>
#include <string_view>

namespace tavro {

// Where the navigation, relay and update code write their lines: the shell log in the
// application, a recorder in tests.
using LogSink = std::function<void(std::string_view message)>;

}  // namespace tavro
