// A file handed over for release is closed in another process: the call
// returns at once even where the close takes seconds (the last close of a
// large unnamed file), and the file is closed all the same.
#include "files/file_release.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace zuv {
namespace {

using Clock = std::chrono::steady_clock;

// Far longer than the call may take.
constexpr int LINGER_SECONDS = 20;

// A connection whose sending end lingers in close() for LINGER_SECONDS: the
// receiving end reads nothing, so the bytes sent cannot all leave.
struct StalledConnection {
    NativeFile sender;
    NativeFile receiver;
};

StalledConnection stalled_connection() {
    const NativeFile listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* named = reinterpret_cast<sockaddr*>(&address);
    EXPECT_EQ(::bind(listener.get(), named, length), 0);
    EXPECT_EQ(::listen(listener.get(), 1), 0);
    EXPECT_EQ(::getsockname(listener.get(), named, &length), 0);
    StalledConnection connection{NativeFile(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), {}};
    EXPECT_EQ(::connect(connection.sender.get(), named, length), 0);
    connection.receiver = NativeFile(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ::fcntl(connection.sender.get(), F_SETFL, O_NONBLOCK);
    const std::array<char, 65536> bytes{};
    while (::send(connection.sender.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0) {
    }
    const linger lingering{.l_onoff = 1, .l_linger = LINGER_SECONDS};
    EXPECT_EQ(
        ::setsockopt(connection.sender.get(), SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering),
        0);
    return connection;
}

// Reads all the receiver is sent; true once the sender has closed: an end of
// file once every byte got through, or a reset where the linger ran out first
// (TCP's backed-off window probes can take that long on a loaded machine).
bool reaches_end(const NativeFile& receiver) {
    ::fcntl(receiver.get(), F_SETFL, O_NONBLOCK);
    std::array<char, 65536> bytes{};
    const auto give_up = Clock::now() + std::chrono::seconds(2 * LINGER_SECONDS);
    while (Clock::now() < give_up) {
        pollfd ready{.fd = receiver.get(), .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 1000) != 1) {
            continue;
        }
        ssize_t got = 0;
        while ((got = ::read(receiver.get(), bytes.data(), bytes.size())) > 0) {
        }
        if (got == 0 || errno == ECONNRESET) {
            return true;
        }
    }
    return false;
}

TEST(FileRelease, ReturnsWhileTheCloseStillWaits) {
    StalledConnection connection = stalled_connection();
    const auto start = Clock::now();
    release_in_background(std::move(connection.sender));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(LINGER_SECONDS / 4));
    EXPECT_TRUE(reaches_end(connection.receiver));
}

}  // namespace
}  // namespace zuv
