// The single-instance claim against what a second launch can meet in the runtime folder.
#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tavro::linux_shell {
namespace {

namespace fs = std::filesystem;

class SingleInstanceClaimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tavro-instance-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        for (int fd : open_) ::close(fd);
        fs::remove_all(folder_);
    }

    // A socket at the instance's place, listening with room for `backlog` waiting launches, or
    // bound and left behind when `listening` is false.
    int socket_at_instance_path(bool listening, int backlog = 8) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, single_instance_socket_path().c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            EXPECT_EQ(::listen(fd, backlog), 0);
            open_.push_back(fd);
        } else {
            ::close(fd);
        }
        return fd;
    }

    // Holds the lock as a running client does.
    void hold_lock() {
        const int fd = ::open(single_instance_lock_path().c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        open_.push_back(fd);
    }

    // Fills the waiting room of a listener that never accepts.
    void fill_backlog() {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, single_instance_socket_path().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        open_.push_back(fd);
    }

    ino_t socket_inode() const {
        struct stat info {};
        return ::lstat(single_instance_socket_path().c_str(), &info) == 0 ? info.st_ino : 0;
    }

    std::string failure(Claim& claim) const {
        const auto* status = std::get_if<Status>(&claim);
        return status ? status->error() : "no failure";
    }

    fs::path folder_;
    std::vector<int> open_;
};

const InstanceMessage launch{{"tavro", "tavro://auth/callback?code=abc"}, "/"};

TEST_F(SingleInstanceClaimTest, TakesOverASocketLeftWithNobodyHoldingTheLock) {
    socket_at_instance_path(false);
    // The lock file of the client that ended is there too, held by nobody.
    ::close(::open(single_instance_lock_path().c_str(), O_RDWR | O_CREAT, 0600));
    Claim claim = claim_single_instance(launch);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(claim)) << failure(claim);
    // A socket of its own, listening where the left one refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, single_instance_socket_path().c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // And the lock is its own now.
    const int other = ::open(single_instance_lock_path().c_str(), O_RDWR);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST_F(SingleInstanceClaimTest, NeverTakesOverARunningClientThatDoesNotAnswer) {
    hold_lock();
    socket_at_instance_path(true, 0);
    fill_backlog();
    const ino_t running = socket_inode();
    Claim claim = claim_single_instance(launch);
    EXPECT_EQ(failure(claim), "a running Tavro does not take the launch over");
    EXPECT_EQ(socket_inode(), running) << "its socket stays";
}

TEST_F(SingleInstanceClaimTest, WaitsForAClientThatHoldsTheLockButDoesNotListenYet) {
    hold_lock();
    socket_at_instance_path(false);
    const ino_t running = socket_inode();
    const auto started = std::chrono::steady_clock::now();
    Claim claim = claim_single_instance(launch);
    EXPECT_EQ(failure(claim), "a running Tavro holds the instance lock but does not listen");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(socket_inode(), running) << "its socket stays";
}

}  // namespace
}  // namespace tavro::linux_shell
