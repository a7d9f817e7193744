// Asking svn itself what a server wants, beside the command the user runs:
// svn info of one URL (which reaches that server only) in a private
// configuration folder, with svn's prompts answered from a pipe. Internal to
// svn/.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svn/run_result.hpp"
#include "svn/server_trust.hpp"

namespace quibel {

class SvnCommand;

// "scheme://host:port" of a URL, the port written out where the URL leaves
// it to the scheme: how svn names a server in its realms.
std::string ServerOfUrl(std::string_view url);

// The URL of the first repository svn says it could not reach (an error or,
// for an external, a warning), or "".
std::string UnreachableRepository(std::string_view errorText);

// The root URL of the repository of a working-copy path (a full one), read
// from the working copy alone (svn info), or "".
std::string RepositoryRootOf(const std::string& path);

struct ServerDemand {
    enum class Kind { Nothing, Certificate, Login };
    Kind kind = Kind::Nothing;
    std::string realm;  // the log-in's realm
    RunResult run;      // the probe's own run
};

// What the server of url asks for when svn meets it with what trust gives:
// through svn info of url, or, where the server wants a log-in only for
// what the command itself does (a commit to a server that lets anyone
// read), through the command (its arguments after the program) itself.
ServerDemand AskWhatServerWants(const std::string& url, const RunTrust& trust);
ServerDemand AskWhatCommandWants(const SvnCommand& command, const std::string& url, const RunTrust& trust);

struct FetchedCertificate {
    std::optional<ServerCertificate> certificate;  // nullopt: svn was shown none to ask about
    RunResult run;
};

// The certificate the server of url presents, as svn shows and stores it
// when it asks whether to trust it.
FetchedCertificate FetchServerCertificate(const std::string& url);

enum class PasswordKept {
    Kept,              // svn stored it as its configuration says
    PlainTextRefused,  // svn's configuration keeps no password in plain text
    Failed,            // svn could not log in to store it
};

struct SavedLogin {
    PasswordKept kept = PasswordKept::Failed;
    std::string reason;  // svn's words when it failed
};

// Has svn store the login in the user's store, by its own rules, through
// one svn info of the login's URL.
SavedLogin SaveLoginThroughSvn(const RealmLogin& login, const RunTrust& certificates);
// Files the login's password in plain text in the user's store, for its
// realm only.
platform::Result<void> StorePlainTextLogin(const RealmLogin& login);

}  // namespace quibel
