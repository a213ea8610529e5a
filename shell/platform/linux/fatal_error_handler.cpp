/*
 * Records a fatal error in the shell log, then lets the process die of it. An uncaught exception
 * goes through on_terminate, which may use the ordinary log; a crash signal goes through
 * on_fatal_signal, which writes straight to a descriptor. Both share the installed log and a flag
 * that lets only the first of them report.
 */
#include "platform/linux/fatal_error_handler.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/log_line.h"

namespace tavro::linux_shell {
namespace {

// Kept for the life of the process: the handlers may run while everything else is torn down.
std::shared_ptr<ShellLog>* installed_log = nullptr;
// Never cleared: a second failure, in another thread or while reporting, skips the log and goes on
// to end the process.
std::atomic_flag panicking = ATOMIC_FLAG_INIT;

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Rethrowing is how the type behind an exception_ptr is recovered; a null pointer means no
// exception was being handled.
std::string describe(std::exception_ptr error) {
    if (!error) return "terminate called without an active exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

void write_all(int fd, const char* data, std::size_t size) {
    // One write may take only part of the data, so the rest is retried; an error or a zero result
    // gives up.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

[[noreturn]] void on_terminate() {
    if (!panicking.test_and_set() && installed_log) {
        (*installed_log)->write("panic: " + describe(std::current_exception()));
    }
    ::signal(SIGABRT, SIG_DFL);
    // SIGABRT has its default action back by now, so the abort does not enter on_fatal_signal.
    std::abort();
}

// Only async-signal-safe work: no lock, no allocation.
void on_fatal_signal(int signal_number) {
    if (!panicking.test_and_set() && installed_log) {
        const int fd = (*installed_log)->descriptor_for_crash();
        if (fd >= 0) {
            const LogTimestamp stamp = log_timestamp(std::chrono::system_clock::now());
            write_all(fd, stamp.data(), stamp.size());
            constexpr char prefix[] = " panic: fatal signal ";
            write_all(fd, prefix, sizeof prefix - 1);
            // The abbreviation lacks its prefix: SIGSEGV gives "SEGV", and the line ends in "fatal
            // signal SIGSEGV".
            const char* name = sigabbrev_np(signal_number);
            if (name == nullptr) name = "unknown";
            write_all(fd, "SIG", 3);
            write_all(fd, name, strlen(name));
            write_all(fd, "\n", 1);
        }
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void install_fatal_error_handler(std::shared_ptr<ShellLog> log) {
    // The log is set before the handlers that read it. A later call replaces the log in the same
    // holder.
    if (installed_log == nullptr) installed_log = new std::shared_ptr<ShellLog>();
    *installed_log = std::move(log);
    std::set_terminate(on_terminate);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal_number : fatal_signals) sigaction(signal_number, &action, nullptr);
}

}  // namespace tavro::linux_shell
