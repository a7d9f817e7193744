/*
 * Starts real svnserve and Apache servers on loopback ports for tests, and a listener that accepts
 * connections but never answers. Both servers go the same way: their files are written, a free
 * port is picked, the program is spawned and the constructor waits until the port accepts a
 * connection, so a test can use the URL at once. Their destructors stop the process and wait for
 * its end. A server that does not come up is reported as a test failure and the object still
 * exists.
 */
#include "tests/support/svn_servers.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A full connection is made and dropped at once, so the server sees a client that sends nothing.
bool Accepts(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

// argv is taken by value because posix_spawnp wants pointers to writable characters. The child
// keeps this process's standard streams. The result is -1 when it could not be started; a program
// that starts and then quits is noticed only by WaitUntilAccepting.
int Spawn(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return -1;
    return pid;
}

void WaitUntilAccepting(int port, const char* what) {
    // A try every 20 ms for up to 10 seconds, then one last try that decides.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(port) && std::chrono::steady_clock::now() < deadline) ::usleep(20000);
    if (!Accepts(port)) ADD_FAILURE() << what << " does not listen on " << port;
}

void Stop(int pid) {
    // A pid of -1, left by a failed Spawn, must not reach kill, where it means every process that
    // may be signalled.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Waiting for the end leaves no zombie and makes sure the old process has let go of its port
    // before NewCertificate starts another on it.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

}  // namespace

// Binding to port 0 lets the system choose, and getsockname tells which port it was. The socket is
// closed before the return so that the server can bind the port itself.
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

// The given --config-file holds for every repository below root, in place of the settings each
// keeps of its own. anonymousAccess is written as it is, so it must be a value svnserve knows:
// none, read or write.
SvnServe::SvnServe(const std::string& root, const std::map<std::string, std::string>& users,
                   const std::string& anonymousAccess)
    : root_(root) {
    std::string passwd = "[users]\n";
    for (const auto& [name, password] : users) passwd += name + " = " + password + "\n";
    WriteFile(root + "/passwd", passwd);
    WriteFile(root + "/svnserve.conf", "[general]\nanon-access = " + anonymousAccess +
                                           "\nauth-access = write\npassword-db = " + root +
                                           "/passwd\nrealm = Quibel Test\n");
    port_ = FreeLoopbackPort();
    // --foreground keeps the daemon from forking away, so pid_ is the server itself and Stop
    // reaches it.
    pid_ =
        Spawn({"svnserve", "-d", "--foreground", "-r", root, "--config-file", root + "/svnserve.conf", "--listen-host",
               "127.0.0.1", "--listen-port", std::to_string(port_), "--log-file", root + "/svnserve.log"});
    if (pid_ < 0) ADD_FAILURE() << "svnserve did not start";
    else WaitUntilAccepting(port_, "svnserve");
}

SvnServe::~SvnServe() { Stop(pid_); }

std::string SvnServe::Log() const { return ReadFile(root_ + "/svnserve.log"); }

std::string SvnServe::Server() const { return "svn://127.0.0.1:" + std::to_string(port_); }

std::string SvnServe::Url(const std::string& name) const {
    return "svn://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

// The repositories are the folders directly below root, and the server's own files go into
// root/name beside them. The name must therefore differ from that of a repository.
HttpsSvnServer::HttpsSvnServer(const std::string& root, const std::map<std::string, std::string>& users,
                               const std::string& name, const std::string& hostName)
    : folder_(root + "/" + name) {
    constexpr const char* kModules = "/usr/lib/apache2/modules/";
    ::mkdir(folder_.c_str(), 0755);
    // Apache serves as its own user when started by root: it must reach the
    // repositories and its files.
    ::chmod(root.c_str(), 0755);
    MakeCertificate(hostName);
    std::string passwords;
    for (const auto& [user, password] : users) {
        // The output of openssl ends with a newline, which also ends the line of the password
        // file.
        const ProcessResult hashed = RunProgram({"openssl", "passwd", "-apr1", password});
        passwords += user + ":" + hashed.out;
    }
    WriteFile(folder_ + "/htpasswd", passwords);
    // Made before the chown below, so that it gets the same owner as the rest, and AccessLog has a
    // file to read before the first request.
    WriteFile(folder_ + "/access.log", "");
    if (::geteuid() == 0) { EXPECT_EQ(RunProgram({"chown", "-R", "www-data:www-data", root}).exitCode, 0); }
    port_ = FreeLoopbackPort();
    std::string config = "ServerRoot " + folder_ + "\nPidFile " + folder_ + "/httpd.pid\nErrorLog " + folder_ +
                         "/error.log\nLogFormat \"%u %m %U %>s\" quibel\nCustomLog " + folder_ +
                         "/access.log quibel\nListen 127.0.0.1:" + std::to_string(port_) +
                         "\nServerName 127.0.0.1\n"
                         // One process (-X) serves one connection at a time: a
                         // second session of svn would wait for the first to time out.
                         "KeepAlive Off\n";
    // Each name gives both the module and its file: dav_svn becomes dav_svn_module in
    // mod_dav_svn.so. dav comes before dav_svn, which builds on it.
    for (const char* module :
         {"mpm_prefork", "authz_core", "authn_core", "authn_file", "auth_basic", "authz_user", "dav", "dav_svn", "ssl"})
        config += std::string("LoadModule ") + module + "_module " + kModules + "mod_" + module + ".so\n";
    if (::geteuid() == 0) config += "User www-data\nGroup www-data\n";
    config += "SSLEngine on\nSSLCertificateFile " + folder_ + "/cert.pem\nSSLCertificateKeyFile " + folder_ +
              "/key.pem\n<Location /svn>\n  DAV svn\n  SVNParentPath " + root +
              "\n  AuthType Basic\n  AuthName \"Quibel Test\"\n  AuthUserFile " + folder_ +
              "/htpasswd\n  Require valid-user\n</Location>\n";
    WriteFile(folder_ + "/httpd.conf", config);
    Start();
}

// Self-signed, valid for two days, with hostName as its common name. A later call writes over both
// files, and the owner is set here because NewCertificate runs after the constructor's chown.
void HttpsSvnServer::MakeCertificate(const std::string& hostName) {
    const ProcessResult certificate =
        RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder_ + "/key.pem", "-out",
                    folder_ + "/cert.pem", "-days", "2", "-subj", "/CN=" + hostName});
    EXPECT_EQ(certificate.exitCode, 0) << certificate.err;
    if (::geteuid() == 0) {
        EXPECT_EQ(RunProgram({"chown", "www-data:www-data", folder_ + "/key.pem", folder_ + "/cert.pem"}).exitCode, 0);
    }
}

void HttpsSvnServer::Start() {
    pid_ = Spawn({"apache2", "-f", folder_ + "/httpd.conf", "-X"});
    if (pid_ < 0) ADD_FAILURE() << "apache2 did not start";
    else WaitUntilAccepting(port_, "apache2");
}

// Apache reads the certificate when it starts, hence the full stop and start. The port and the
// configuration stay the same, so URLs given out earlier still work.
void HttpsSvnServer::NewCertificate(const std::string& hostName) {
    Stop(pid_);
    MakeCertificate(hostName);
    Start();
}

HttpsSvnServer::~HttpsSvnServer() { Stop(pid_); }

std::string HttpsSvnServer::Server() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::string HttpsSvnServer::Url(const std::string& name) const { return Server() + "/svn/" + name; }

std::string HttpsSvnServer::AccessLog() const { return ReadFile(folder_ + "/access.log"); }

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
    // Accepted connections are kept open and never read or written, so a client gets connected and
    // then waits for an answer. They are closed only when the thread ends.
    acceptor_ = std::thread([this] {
        std::vector<int> accepted;
        while (!stop_) {
            pollfd wait{socket_, POLLIN, 0};
            // The 50 ms limit brings the loop back to look at stop_ when no client comes. A failed
            // accept4 adds -1, which the closing loop skips.
            if (::poll(&wait, 1, 50) == 1) accepted.push_back(::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC));
        }
        for (int connection : accepted)
            if (connection >= 0) ::close(connection);
    });
}

SilentListener::~SilentListener() {
    stop_ = true;
    // The thread must end before the socket is closed, as it still polls it. There is no thread to
    // join when the constructor gave up early.
    if (acceptor_.joinable()) acceptor_.join();
    if (socket_ >= 0) ::close(socket_);
}

}  // namespace quibel::test
