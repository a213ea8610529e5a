#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <variant>

#include "core/instance_message.h"
#include "core/status.h"

namespace tavro::linux_shell {

// The running client's end of the single-instance facility: a Unix socket in $XDG_RUNTIME_DIR
// (else in a folder of the user's own under /tmp, mode 0700) that second launches connect to.
class SingleInstance {
  public:
    using Callback = std::function<void(const InstanceMessage&)>;

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Starts calling `callback` on the main loop for each second launch.
    void listen(Callback callback);

  private:
    friend struct SingleInstanceClaim;
    SingleInstance(int socket, std::filesystem::path path, int lock);
    int socket_;
    int lock_;
    std::filesystem::path path_;
    unsigned long socket_inode_ = 0;
    unsigned watch_ = 0;
    Callback callback_;

    static int on_connection(int fd, unsigned condition, void* self);
};

// The message was handed to a running client: this process has nothing more to do.
struct HandedOver {};

using Claim = std::variant<std::unique_ptr<SingleInstance>, HandedOver, Status>;

// Becomes the running client, or hands `message` to the one already running. The running client
// holds a lock file beside its socket: a socket is taken over only when nobody listens on it and
// nobody holds the lock (a client that ended without removing it). A running client that does not
// take the message is never replaced: the claim fails.
Claim claim_single_instance(const InstanceMessage& message);

// Where the socket and its lock live for this user.
std::filesystem::path single_instance_socket_path();
std::filesystem::path single_instance_lock_path();

}  // namespace tavro::linux_shell
