/*
 * Runs a body on a detached, named thread, and turns a failure to create the thread into a Status.
 */
#include "platform/linux/thread_start.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace tavro::linux_shell {

Status start_named_thread(const std::string& name, std::function<void()> body) {
    try {
        // The closure owns its name and body, since the caller may return before the thread runs.
        std::thread thread([name, body = std::move(body)] {
            // Linux keeps at most 15 characters of a thread's name.
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
        });
        thread.detach();
        return {};
    } catch (const std::system_error& error) {
        return Status::failure(error.what());
    }
}

}  // namespace tavro::linux_shell
