/*
 * Hands the command line to the shell and returns its exit code.
 */
#include "platform/linux/application.h"

int main(int argc, char** argv) { return tavro::linux_shell::run_application(argc, argv); }
