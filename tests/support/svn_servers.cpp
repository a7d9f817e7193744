#include "tests/support/svn_servers.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/support/svn_fixture.hpp"

extern char** environ;

namespace quibel::test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Accepts(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

}  // namespace

int FreeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(probe);
        ADD_FAILURE() << "no free loopback port";
        return 0;
    }
    ::close(probe);
    return ntohs(address.sin_port);
}

SvnServe::SvnServe(const std::string& root, const std::map<std::string, std::string>& users) {
    std::string passwd = "[users]\n";
    for (const auto& [name, password] : users) passwd += name + " = " + password + "\n";
    WriteFile(root + "/passwd", passwd);
    WriteFile(root + "/svnserve.conf", "[general]\nanon-access = none\nauth-access = write\npassword-db = " + root +
                                           "/passwd\nrealm = Quibel Test\n");
    port_ = FreeLoopbackPort();
    std::vector<std::string> argv = {"svnserve",
                                     "-d",
                                     "--foreground",
                                     "-r",
                                     root,
                                     "--config-file",
                                     root + "/svnserve.conf",
                                     "--listen-host",
                                     "127.0.0.1",
                                     "--listen-port",
                                     std::to_string(port_)};
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "svnserve", nullptr, nullptr, pointers.data(), environ) != 0) {
        ADD_FAILURE() << "svnserve did not start";
        return;
    }
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(port_) && std::chrono::steady_clock::now() < deadline) ::usleep(20000);
    if (!Accepts(port_)) ADD_FAILURE() << "svnserve does not listen on " << port_;
}

SvnServe::~SvnServe() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string SvnServe::Url(const std::string& name) const {
    return "svn://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

SilentListener::SilentListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "no listener";
        return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
        std::vector<int> accepted;
        while (!stop_) {
            pollfd wait{socket_, POLLIN, 0};
            if (::poll(&wait, 1, 50) == 1) accepted.push_back(::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC));
        }
        for (int connection : accepted)
            if (connection >= 0) ::close(connection);
    });
}

SilentListener::~SilentListener() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    if (socket_ >= 0) ::close(socket_);
}

}  // namespace quibel::test
