#pragma once

namespace tavro::linux_shell {

// The whole life of the shell process; its exit code.
int run_application(int argc, char** argv);

}  // namespace tavro::linux_shell
