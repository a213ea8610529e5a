#pragma once

#include <memory>

#include "core/shell_log.h"

namespace tavro::linux_shell {

// Replaces the default handling of fatal internal errors (an uncaught exception, a crash signal):
// "panic: {description}" goes to the shell log, nothing to standard error, then the process ends
// as it would have.
void install_fatal_error_handler(std::shared_ptr<ShellLog> log);

}  // namespace tavro::linux_shell
