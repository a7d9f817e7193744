#include "svn/server_probe.hpp"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "svn/capture.hpp"
#include "svn/svn_attempt.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"

namespace quibel {

namespace {

// The ports svn writes into a realm where the URL names none.
struct DefaultPort {
    std::string_view scheme;
    std::string_view port;
};
constexpr DefaultPort kDefaultPorts[] = {{"https", "443"}, {"http", "80"}, {"svn", "3690"}};

// The schemes a repository URL in svn's words starts with.
constexpr std::string_view kUrlStarts[] = {"https://", "http://", "svn+", "svn://"};
// Where a URL quoted in svn's words ends, in any language.
constexpr std::string_view kUrlEnds = "'\"`\n\r \t";

// svn's code of a failed connection: as an error, and as an external's warning.
constexpr std::string_view kUnreachableCodes[] = {"E170013", "W170013"};

struct ProbeOutcome {
    Attempt attempt;
    std::string output;  // what svn wrote on its standard output
};

// Runs svn with options (the configuration folder and how svn may ask)
// before the shown arguments, in folder, under the running dialog.
ProbeOutcome RunProbe(const std::vector<std::string>& options, const std::vector<std::string>& shown,
                      std::string_view input, const std::string& folder = {}) {
    auto capture = Capture::Create();
    if (!capture) return {{RunResult::NotStarted("no temporary file"), {}}, {}};
    AttemptCommand command;
    command.program = Setup().SvnExecutablePath;
    command.arguments = options;
    command.arguments.insert(command.arguments.end(), shown.begin(), shown.end());
    command.commandLine = RenderCommandLine(command.arguments);
    command.shownCommandLine = RenderCommandLine(shown);
    command.workingFolder = folder;
    command.input = input;
    ProbeOutcome outcome{RunAttempt(command, *capture), {}};
    if (auto text = platform::ReadWholeFile(capture->OutputPath())) outcome.output = std::move(text).value();
    return outcome;
}

// url starts with its scheme (kUrlStarts), never with a '-'.
std::vector<std::string> InfoOf(const std::string& url) { return {"info", "--depth", "empty", url}; }

// The line of text that starts at, without its line end.
std::string_view LineFrom(std::string_view text, std::size_t at) {
    std::string_view line = text.substr(at);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// svn auth's lines about the certificate of realm: those after the line that
// names the realm, up to the list of failures (a line ending in ':') or the
// record's end.
std::vector<std::string> CertificateDetails(std::string_view listing, std::string_view realm) {
    std::vector<std::string> details;
    std::string named(1, ' ');
    named += realm;
    named += '\n';
    std::size_t at = listing.find(named);
    if (at == std::string_view::npos) return details;
    at += named.size();
    while (at < listing.size()) {
        const std::string_view line = LineFrom(listing, at);
        if (line.empty() || line.back() == ':' || line.front() == ' ' || line.front() == '-') break;
        details.emplace_back(line);
        at += line.size() + 1;
        if (at < listing.size() && listing[at - 1] == '\r') ++at;
    }
    return details;
}

void WipeString(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

}  // namespace

std::string ServerOfUrl(std::string_view url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::string(url);
    const std::string_view scheme = url.substr(0, schemeEnd);
    std::string_view authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find('/'));
    if (const std::size_t user = authority.rfind('@'); user != std::string_view::npos)
        authority.remove_prefix(user + 1);
    std::string server = std::string(scheme) + "://" + std::string(authority);
    // An IPv6 address holds colons of its own: a port comes after its ']'.
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    const bool hasPort = colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
    if (hasPort) return server;
    for (const DefaultPort& known : kDefaultPorts)
        if (known.scheme == scheme) return server + ":" + std::string(known.port);
    return server;
}

std::string UnreachableRepository(std::string_view errorText) {
    for (std::string_view code : kUnreachableCodes) {
        for (std::size_t at = errorText.find(code); at != std::string_view::npos; at = errorText.find(code, at + 1)) {
            const std::string_view line = LineFrom(errorText, at);
            for (std::string_view start : kUrlStarts) {
                const std::size_t url = line.find(start);
                if (url == std::string_view::npos) continue;
                const std::string_view rest = line.substr(url);
                return std::string(rest.substr(0, rest.find_first_of(kUrlEnds)));
            }
        }
    }
    return {};
}

std::string RepositoryRootOf(const std::string& path) {
    const ProbeOutcome info = RunProbe({"--non-interactive"}, {"info", "--show-item", "repos-root-url", path}, {});
    if (!info.attempt.result.Succeeded()) return {};
    std::string_view output = info.output;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.remove_suffix(1);
    const std::size_t lineStart = output.find_last_of('\n');
    output = lineStart == std::string_view::npos ? output : output.substr(lineStart + 1);
    return output.find("://") == std::string_view::npos ? std::string() : std::string(output);
}

ServerDemand AskWhatServerWants(const std::string& url, const RunTrust& trust) {
    SvnCommand info("info");
    info.AddOption("--depth", "empty");
    info.AddOperand(url);
    return AskWhatCommandWants(info, url, trust);
}

ServerDemand AskWhatCommandWants(const SvnCommand& command, const std::string& url, const RunTrust& trust) {
    ServerDemand demand;
    auto configuration = PrivateConfiguration::Create(trust);
    if (!configuration) {
        demand.run = RunResult::NotStarted(configuration.error().Describe());
        return demand;
    }
    std::vector<std::string> shown;
    for (const std::string& argument : command.Arguments())
        if (argument != "--non-interactive") shown.push_back(argument);
    // Nothing on svn's input: every prompt ends at once, before anything of
    // the user's is sent.
    const ProbeOutcome probe =
        RunProbe({"--force-interactive", "--config-dir", configuration->Folder()}, shown, {}, command.WorkingFolder());
    demand.run = probe.attempt.result;
    const std::string_view said = probe.attempt.errorText;
    const std::string server = ServerOfUrl(url);
    // svn names a password's realm "<server> name", and the server whose
    // certificate it asks about as 'server', in every language.
    if (const std::size_t realm = said.find("<" + server + ">"); realm != std::string_view::npos) {
        demand.kind = ServerDemand::Kind::Login;
        demand.realm = std::string(LineFrom(said, realm));
    } else if (said.find("'" + server + "'") != std::string_view::npos) {
        demand.kind = ServerDemand::Kind::Certificate;
    }
    return demand;
}

FetchedCertificate FetchServerCertificate(const std::string& url) {
    FetchedCertificate fetched;
    auto configuration = PrivateConfiguration::Create(RunTrust{{}, {}, UserRecords::None});
    if (!configuration) {
        fetched.run = RunResult::NotStarted(configuration.error().Describe());
        return fetched;
    }
    const std::string& folder = configuration->Folder();
    // "p" has svn store exactly the certificate it was shown, under its
    // realm; a user's setting that stores nothing would take that choice away.
    const ProbeOutcome probe = RunProbe(
        {"--force-interactive", "--config-dir", folder, "--config-option", "servers:global:store-auth-creds=yes"},
        InfoOf(url), "p\n");
    fetched.run = probe.attempt.result;
    if (!fetched.run.Exited()) return fetched;
    const std::string realm = ServerOfUrl(url);
    auto text = configuration->RecordText(kCertificateRecords, realm);
    if (!text) return fetched;
    auto record = ParseAuthRecord(*text);
    if (!record) return fetched;
    ServerCertificate certificate;
    certificate.realm = realm;
    certificate.record = std::move(*text);
    certificate.failures = static_cast<unsigned>(std::strtoul((*record)["failures"].c_str(), nullptr, 10));
    const ProbeOutcome listing = RunProbe({"--non-interactive", "--config-dir", folder}, {"auth"}, {});
    if (!listing.attempt.result.Exited()) {
        fetched.run = listing.attempt.result;
        return fetched;
    }
    certificate.details = CertificateDetails(listing.output, realm);
    fetched.certificate = std::move(certificate);
    return fetched;
}

SavedLogin SaveLoginThroughSvn(const RealmLogin& login, const RunTrust& certificates) {
    SavedLogin saved;
    RunTrust trust{certificates.certificates, {}, UserRecords::Certificates};
    auto configuration = PrivateConfiguration::Create(trust);
    if (!configuration) {
        saved.reason = configuration.error().Describe();
        return saved;
    }
    // svn info of the URL reaches that server alone: the password given
    // here goes nowhere else.
    const ProbeOutcome run = RunProbe({"--non-interactive", "--config-dir", configuration->Folder(), "--username",
                                       login.userName, "--password-from-stdin"},
                                      InfoOf(login.url), login.password.View());
    if (!run.attempt.result.Succeeded()) {
        const std::string_view said = run.attempt.errorText;
        saved.reason = std::string(LineFrom(said, 0));
        return saved;
    }
    auto text = configuration->RecordText(kPasswordRecords, login.realm);
    auto record = text ? ParseAuthRecord(*text) : std::nullopt;
    if (!record) {
        saved.reason = "svn stored nothing for " + login.realm;
        return saved;
    }
    const auto passtype = record->find("passtype");
    const bool passwordKept =
        record->count("password") != 0 || (passtype != record->end() && passtype->second != "simple");
    if (auto password = record->find("password"); password != record->end()) WipeString(password->second);
    // Even without the password, svn's record keeps the user name, as svn
    // itself would have kept it.
    if (auto stored = StoreUserRecord(kPasswordRecords, login.realm, *text); !stored) {
        saved.reason = stored.error().Describe();
        WipeString(*text);
        return saved;
    }
    WipeString(*text);
    saved.kept = passwordKept ? PasswordKept::Kept : PasswordKept::PlainTextRefused;
    return saved;
}

platform::Result<void> StorePlainTextLogin(const RealmLogin& login) {
    AuthRecord record = {{"passtype", "simple"},
                         {"username", login.userName},
                         {"password", std::string(login.password.View())},
                         {"svn:realmstring", login.realm}};
    std::string text = AuthRecordText(record);
    auto stored = StoreUserRecord(kPasswordRecords, login.realm, text);
    WipeString(text);
    WipeString(record["password"]);
    return stored;
}

}  // namespace quibel
