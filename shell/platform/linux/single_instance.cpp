#include "platform/linux/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/app_identity.h"

namespace tavro::linux_shell {

struct SingleInstanceClaim {
    static std::unique_ptr<SingleInstance> make(int socket, std::filesystem::path path, int lock) {
        return std::unique_ptr<SingleInstance>(new SingleInstance(socket, std::move(path), lock));
    }
};

namespace {

// A second launch that stalls must not hold the running client's main thread for long.
constexpr timeval io_timeout{2, 0};
// How long a launch waits for a client that holds the lock to listen.
constexpr std::chrono::seconds starting_patience{5};

std::string system_error(const char* what) { return std::string(what) + ": " + strerror(errno); }

// A folder of this user's own, that no one else can read or write.
Status private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Status::failure(system_error("cannot create the instance folder"));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return Status::failure(system_error("instance folder"));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        return Status::failure("the instance folder " + folder.string() + " is not private");
    }
    return {};
}

bool socket_address(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

int unix_socket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

enum class HandOver {
    handed,
    // Nobody listens on the socket, or there is none: no client runs, or one is starting or
    // ending.
    nobody_listens,
    // A client listens but does not take the message (busy, stalled): it still runs.
    not_taken,
};

HandOver hand_over(const sockaddr_un& address, const InstanceMessage& message) {
    const int fd = unix_socket();
    if (fd < 0) return HandOver::not_taken;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &io_timeout, sizeof io_timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &io_timeout, sizeof io_timeout);
    HandOver outcome = HandOver::not_taken;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        if (send_all(fd, encode_instance_message(message))) outcome = HandOver::handed;
        ::shutdown(fd, SHUT_WR);
        // The running client closes once it has read everything.
        char ignored = 0;
        while (outcome == HandOver::handed && ::recv(fd, &ignored, 1, 0) > 0) {
        }
    } else if (errno == ECONNREFUSED || errno == ENOENT) {
        outcome = HandOver::nobody_listens;
    }
    ::close(fd);
    return outcome;
}

// $XDG_RUNTIME_DIR when it is set to an absolute path: private to the user by definition.
std::string runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' ? std::string(runtime) : std::string();
}

}  // namespace

std::filesystem::path single_instance_socket_path() {
    const std::string name = std::string(application_id) + ".instance";
    if (const std::string runtime = runtime_folder(); !runtime.empty()) {
        return std::filesystem::path(runtime) / name;
    }
    return std::filesystem::path("/tmp") /
           (std::string(application_id) + "-" + std::to_string(::getuid())) / name;
}

std::filesystem::path single_instance_lock_path() {
    std::filesystem::path path = single_instance_socket_path();
    path += ".lock";
    return path;
}

Claim claim_single_instance(const InstanceMessage& message) {
    const std::filesystem::path path = single_instance_socket_path();
    if (runtime_folder().empty()) {
        if (Status folder = private_folder(path.parent_path()); !folder) return folder;
    }
    sockaddr_un address;
    if (!socket_address(path, address))
        return Status::failure("the instance socket path is too long");
    // The running client holds this lock for its whole life: a socket is taken over only when
    // nobody listens on it and nobody holds the lock, never from a client that is merely slow.
    const int lock = ::open(single_instance_lock_path().c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return Status::failure(system_error("cannot open the instance lock"));

    // A client that is starting has the lock before it listens; one that is ending stops
    // listening before it lets the lock go: either way, wait a little for it.
    const auto until = std::chrono::steady_clock::now() + starting_patience;
    while (true) {
        const HandOver handed = hand_over(address, message);
        if (handed == HandOver::handed) {
            ::close(lock);
            return HandedOver{};
        }
        if (handed == HandOver::not_taken) {
            ::close(lock);
            return Status::failure("a running Tavro does not take the launch over");
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) break;
        if (std::chrono::steady_clock::now() >= until) {
            ::close(lock);
            return Status::failure("a running Tavro holds the instance lock but does not listen");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Ours: a socket still there was left by a client that ended without removing it.
    ::unlink(path.c_str());
    const int fd = unix_socket();
    if (fd < 0) {
        const Status failed = Status::failure(system_error("cannot create the instance socket"));
        ::close(lock);
        return failed;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        const Status failed = Status::failure(system_error("cannot listen on the instance socket"));
        ::close(fd);
        ::close(lock);
        return failed;
    }
    return SingleInstanceClaim::make(fd, path, lock);
}

SingleInstance::SingleInstance(int socket, std::filesystem::path path, int lock)
    : socket_(socket), lock_(lock), path_(std::move(path)) {
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0) socket_inode_ = info.st_ino;
}

SingleInstance::~SingleInstance() {
    if (watch_ != 0) g_source_remove(watch_);
    ::close(socket_);
    // Only our own socket: a client that took over a socket it found unanswered keeps its own.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && info.st_ino == socket_inode_) ::unlink(path_.c_str());
    // Last: a launch that finds no socket waits while the lock is held.
    ::close(lock_);
}

void SingleInstance::listen(Callback callback) {
    callback_ = std::move(callback);
    watch_ = g_unix_fd_add(
        socket_, G_IO_IN,
        [](int fd, GIOCondition condition, gpointer self) -> gboolean {
            return on_connection(fd, condition, self);
        },
        this);
}

int SingleInstance::on_connection(int fd, unsigned, void* self) {
    const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return G_SOURCE_CONTINUE;
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &io_timeout, sizeof io_timeout);
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::recv(client, buffer, sizeof buffer, 0)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > instance_message_limit) break;
    }
    ::close(client);
    if (std::optional<InstanceMessage> message = decode_instance_message(bytes)) {
        auto* instance = static_cast<SingleInstance*>(self);
        if (instance->callback_) instance->callback_(*message);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace tavro::linux_shell
