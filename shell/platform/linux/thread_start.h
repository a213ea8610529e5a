#pragma once

#include <functional>
#include <string>

#include "core/status.h"

namespace tavro::linux_shell {

// Starts a detached thread with that name (default stack size); it runs until its body ends or the
// process does.
Status start_named_thread(const std::string& name, std::function<void()> body);

}  // namespace tavro::linux_shell
