// Real servers for the tests, each on a free loopback port, started by the
// fixture and stopped when it goes: svnserve with a password file, and a
// listener that accepts connections and never answers.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace quibel::test {

class SvnSandbox;

// A port nobody listens on at the moment of asking.
int FreeLoopbackPort();

// svnserve on root (holding the repositories) with anon-access = none and
// the users given (name, password).
class SvnServe {
public:
    // anonymousAccess: svnserve's anon-access (none, read).
    SvnServe(const std::string& root, const std::map<std::string, std::string>& users,
             const std::string& anonymousAccess = "none");
    ~SvnServe();
    SvnServe(const SvnServe&) = delete;
    SvnServe& operator=(const SvnServe&) = delete;

    // svn://127.0.0.1:PORT/name
    std::string Url(const std::string& name) const;
    // svn://127.0.0.1:PORT
    std::string Server() const;
    // svnserve's log: a line per request, with the user it logged in.
    std::string Log() const;

private:
    std::string root_;
    int port_ = 0;
    int pid_ = -1;
};

// Apache with mod_dav_svn over https (a self-signed certificate made by
// openssl for another host name) serving the repositories in root under
// /svn, with Basic authentication for the users given. Its own instance:
// its configuration, pid file and logs in root/name.
class HttpsSvnServer {
public:
    HttpsSvnServer(const std::string& root, const std::map<std::string, std::string>& users,
                   const std::string& name = "https", const std::string& hostName = "quibel.invalid");
    ~HttpsSvnServer();
    HttpsSvnServer(const HttpsSvnServer&) = delete;
    HttpsSvnServer& operator=(const HttpsSvnServer&) = delete;

    // https://127.0.0.1:PORT/svn/name
    std::string Url(const std::string& name) const;
    // https://127.0.0.1:PORT
    std::string Server() const;
    // A request a line: "USER METHOD PATH STATUS" ("-" for no user).
    std::string AccessLog() const;
    // Restarts on the same port with a new certificate for hostName.
    void NewCertificate(const std::string& hostName);

private:
    void MakeCertificate(const std::string& hostName);
    void Start();

    std::string folder_;
    int port_ = 0;
    int pid_ = -1;
};

// Accepts every connection and never writes a byte.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
};

}  // namespace quibel::test
