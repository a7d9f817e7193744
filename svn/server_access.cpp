// Run: one attempt after another while the server wants a log-in or a
// decision on its certificate, so that every operation gets both.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/svn_attempt.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"

namespace quibel {

namespace {

constexpr int kMaximumLogins = 3;
constexpr std::size_t kLineLength = 200;

enum class Refusal { None, Credentials, Certificate, SshWithoutTerminal };

// What in svn's standard error tells why the server refused, first match wins.
struct RefusalSign {
    std::string_view code;
    Refusal refusal;
};
constexpr RefusalSign kRefusalSigns[] = {
    {"E230001", Refusal::Certificate},
    {"E210002", Refusal::SshWithoutTerminal},  // the tunnel closed: ssh could not log in
    {"E170001", Refusal::Credentials},         // no credentials, or the server refused them (svn://)
    {"E215004", Refusal::Credentials},         // no more credentials to try (http, https)
};

// svn's wording of a certificate failure, and the name
// --trust-server-cert-failures takes for it.
struct CertificateFailure {
    std::string_view words;
    std::string_view option;
    MessageId shown;
};
constexpr CertificateFailure kCertificateFailures[] = {
    {"issuer is not trusted", "unknown-ca", MessageId::CertificateUnknownCa},
    {"different hostname", "cn-mismatch", MessageId::CertificateCnMismatch},
    {"has expired", "expired", MessageId::CertificateExpired},
    {"not yet valid", "not-yet-valid", MessageId::CertificateNotYetValid},
    {"other failure", "other", MessageId::CertificateOther},
};

Refusal RefusalIn(std::string_view errorText) {
    for (const RefusalSign& sign : kRefusalSigns)
        if (errorText.find(sign.code) != std::string_view::npos) return sign.refusal;
    return Refusal::None;
}

// The text after "CODE: " on the line of svn's error that holds code.
std::string ErrorLine(std::string_view errorText, std::string_view code) {
    const std::size_t at = errorText.find(code);
    if (at == std::string_view::npos) return {};
    std::string_view line = errorText.substr(at + code.size());
    line = line.substr(0, line.find('\n'));
    if (line.substr(0, 2) == ": ") line.remove_prefix(2);
    return std::string(line);
}

// The repository svn names in "Unable to connect to a repository at URL '...'".
std::string RepositoryIn(std::string_view errorText, const std::vector<std::string>& arguments) {
    constexpr std::string_view kUrlStart = "URL '";
    const std::size_t at = errorText.find(kUrlStart);
    if (at != std::string_view::npos) {
        const std::size_t start = at + kUrlStart.size();
        const std::size_t end = errorText.find('\'', start);
        if (end != std::string_view::npos) return std::string(errorText.substr(start, end - start));
    }
    for (const std::string& argument : arguments)
        if (argument.find("://") != std::string::npos) return argument;
    return {};
}

// "scheme://host:port" of a URL: certificate decisions hold per server.
std::string ServerOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const std::size_t path = url.find('/', scheme + 3);
    return url.substr(0, path);
}

// Overwrites a secret before its memory goes back.
class SecretText {
public:
    SecretText() { text_.reserve(sizeof(far::FarDialogItem::Data)); }
    ~SecretText() { Wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    void TakeFrom(far::FarDialogItem& item) {
        Wipe();
        text_.assign(item.Data, strnlen(item.Data, sizeof item.Data));
        WipeBytes(item.Data, sizeof item.Data);
    }
    std::string_view View() const { return text_; }
    void Wipe() {
        WipeBytes(text_.data(), text_.capacity());
        text_.clear();
    }

private:
    static void WipeBytes(char* bytes, std::size_t count) {
        volatile char* target = bytes;
        for (std::size_t i = 0; i < count; ++i) target[i] = 0;
    }
    std::string text_;
};

struct Login {
    std::string userName;
    SecretText password;
    bool save = false;
};

// The log-in dialog; false on Cancel.
void ShowLines(std::initializer_list<const char*> lines);

// Why svn cannot be given the password, or nullopt: --password-from-stdin
// reads one line, and a password that fills the dialog's field may have been
// cut by the host.
std::optional<std::string> PasswordRefusal(std::string_view password) {
    if (password.find_first_of("\r\n") != std::string_view::npos) return MessageText(MessageId::PasswordLineBreak);
    constexpr int kRoom = static_cast<int>(sizeof(far::FarDialogItem{}.Data)) - 1;
    if (password.size() >= static_cast<std::size_t>(kRoom))
        return FormatMessage(kLineLength, MessageId::PasswordTooLong, kRoom);
    return std::nullopt;
}

bool AskForLogin(const std::string& repository, const std::string& reason, Login& login) {
    const std::string repositoryLine =
        Shortened(FormatMessage(kLineLength, MessageId::LoginRepository, repository.c_str()), 56);
    const std::string reasonLine = reason.substr(0, 56);
    enum { kUserName = 4, kPassword = 6, kSave = 7, kOk = 8 };
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 62, 11, 0, 0, 0, MessageText(MessageId::LoginTitle)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, repositoryLine.c_str()),
        MakeDialogItem(far::DI_TEXT, 5, 3, 0, 0, 0, 0, 0, reasonLine.c_str()),
        MakeDialogItem(far::DI_TEXT, 5, 4, 0, 0, 0, 0, 0, MessageText(MessageId::LoginUserName)),
        MakeHistoryEdit(5, 5, 60, 0, "svnuser"),
        MakeDialogItem(far::DI_TEXT, 5, 6, 0, 0, 0, 0, 0, MessageText(MessageId::LoginPassword)),
        MakeDialogItem(far::DI_PSWEDIT, 5, 7, 60, 0, 0, 0, 0, ""),
        MakeDialogItem(far::DI_CHECKBOX, 5, 8, 0, 0, 0, 0, 0, MessageText(MessageId::LoginSavePassword)),
        MakeDialogItem(far::DI_BUTTON, 0, 10, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::SuccessLine)),
        MakeDialogItem(far::DI_BUTTON, 0, 10, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    SetDialogItemText(items[kUserName], login.userName);
    items[kUserName].Focus = login.userName.empty() ? 1 : 0;
    items[kPassword].Focus = login.userName.empty() ? 0 : 1;
    while (true) {
        const int chosen = ShowDialog(66, 13, items, static_cast<int>(std::size(items)));
        const bool ok = chosen == kOk;
        // The password leaves the dialog's record whatever was chosen.
        login.password.TakeFrom(items[kPassword]);
        if (!ok) {
            login.password.Wipe();
            return false;
        }
        const std::optional<std::string> refused = PasswordRefusal(login.password.View());
        if (!refused) break;
        login.password.Wipe();
        ShowLines({refused->c_str()});
    }
    login.userName = DialogItemText(items[kUserName]);
    login.save = items[kSave].Selected != 0;
    return true;
}

// The certificate dialog; the failures to trust, or nullopt on Reject.
std::optional<std::string> AskAboutCertificate(const std::string& server, std::string_view failureText) {
    std::vector<std::string> lines = {FormatMessage(kLineLength, MessageId::CertificateServer, server.c_str())};
    std::string trusted;
    for (const CertificateFailure& failure : kCertificateFailures) {
        if (failureText.find(failure.words) == std::string_view::npos) continue;
        lines.emplace_back(MessageText(failure.shown));
        if (!trusted.empty()) trusted += ',';
        trusted += failure.option;
    }
    if (trusted.empty()) {
        // svn named nothing this table knows: it is trusted only as "other".
        lines.emplace_back(MessageText(MessageId::CertificateOther));
        trusted = "other";
    }
    std::vector<const char*> items = {MessageText(MessageId::CertificateTitle)};
    for (const std::string& line : lines) items.push_back(line.c_str());
    items.push_back(MessageText(MessageId::AcceptOnceButton));
    items.push_back(MessageText(MessageId::RejectButton));
    if (ShowMessage(far::FMSG_WARNING, items.data(), static_cast<int>(items.size()), 2) != 0) return std::nullopt;
    return trusted;
}

void ShowLines(std::initializer_list<const char*> lines) {
    std::vector<const char*> items = {MessageText(MessageId::ResultTitle)};
    items.insert(items.end(), lines.begin(), lines.end());
    items.push_back(MessageText(MessageId::SuccessLine));
    ShowMessage(far::FMSG_WARNING, items.data(), static_cast<int>(items.size()), 1);
}

// svn 1.10 brought --password-from-stdin. An svn whose version cannot be
// read is taken to have it: its own error then says what went wrong.
bool SvnReadsPasswordFromInput() {
    SvnSetup& setup = Setup();
    if (setup.ReadsPasswordFromInput) return *setup.ReadsPasswordFromInput;
    struct Collect : platform::OutputSink {
        void StandardOutput(std::string_view bytes) override {
            if (text.size() < 256) text.append(bytes.substr(0, 256));
        }
        void StandardError(std::string_view) override {}
        std::string text;
    } version;
    auto child = platform::RunningChild::Start(
        {setup.SvnExecutablePath, {"--version", "--quiet"}, "svn --version --quiet", {}, nullptr, {}});
    bool reads = true;
    if (child) {
        (void)child->Pump(version, {}, {});
        int major = 0, minor = 0;
        if (std::sscanf(version.text.c_str(), "%d.%d", &major, &minor) == 2) reads = major > 1 || minor >= 10;
    }
    setup.ReadsPasswordFromInput = reads;
    return reads;
}

struct Access {
    const Login* login = nullptr;
    std::string trustedFailures;
};

// What every run carries and the shown command line leaves out: svn never
// waits for an answer nobody can give.
constexpr std::string_view kHiddenOptions[] = {"--non-interactive"};

// The command with what this attempt adds in front of the subcommand (shown),
// and what every run carries (not shown), rendered for the child.
AttemptCommand CommandFor(const SvnCommand& command, const Access& access) {
    SvnCommand attempt = command;
    if (access.login) {
        attempt.AddGlobalOption("--username", access.login->userName);
        attempt.AddGlobalOption("--password-from-stdin");
        if (!access.login->save) attempt.AddGlobalOption("--no-auth-cache");
        attempt.SetStandardInput(access.login->password.View());
    }
    if (!access.trustedFailures.empty())
        attempt.AddGlobalOption("--trust-server-cert-failures=" + access.trustedFailures);

    std::vector<std::string> arguments;
    const std::vector<std::string> given = attempt.Arguments();
    for (std::string_view hidden : kHiddenOptions)
        if (std::find(given.begin(), given.end(), hidden) == given.end()) arguments.emplace_back(hidden);
    arguments.insert(arguments.end(), given.begin(), given.end());
    AttemptCommand rendered{attempt.Program(),
                            {},
                            RenderCommandLine(arguments),
                            attempt.CommandLine(),
                            attempt.WorkingFolder(),
                            attempt.StandardInput(),
                            attempt.Subcommand()};
    rendered.arguments = std::move(arguments);
    return rendered;
}

}  // namespace

std::vector<RunResult> SvnCommand::RunTogether(std::span<const SvnCommand* const> commands,
                                               std::span<Capture* const> captures) {
    std::vector<AttemptCommand> attempts;
    for (const SvnCommand* command : commands) attempts.push_back(CommandFor(*command, Access{}));
    std::vector<RunResult> results;
    for (Attempt& attempt : RunAttempts(attempts, captures)) results.push_back(std::move(attempt.result));
    return results;
}

RunResult SvnCommand::Run(Capture& capture) const {
    Login login;
    Access access;
    int logins = 0;
    bool certificateAsked = false;
    while (true) {
        Attempt attempt = RunAttempt(CommandFor(*this, access), capture);
        login.password.Wipe();
        if (!attempt.result.Exited() || attempt.result.exitCode == 0) return attempt.result;
        const std::string url = RepositoryIn(attempt.errorText, operands_);
        switch (RefusalIn(attempt.errorText)) {
            case Refusal::None: return attempt.result;
            case Refusal::SshWithoutTerminal:
                if (url.rfind("svn+ssh://", 0) != 0) return attempt.result;
                ShowLines({MessageText(MessageId::SshNoTerminal), MessageText(MessageId::SshSuggestion)});
                return attempt.result;
            case Refusal::Certificate: {
                if (certificateAsked) return attempt.result;
                certificateAsked = true;
                const std::string server = ServerOf(url);
                auto& remembered = Setup().TrustedCertificateFailures;
                if (auto known = remembered.find(server); known != remembered.end() && access.trustedFailures.empty()) {
                    access.trustedFailures = known->second;
                    continue;
                }
                auto trusted = AskAboutCertificate(server, ErrorLine(attempt.errorText, "E230001"));
                if (!trusted) return attempt.result;
                remembered[server] = *trusted;
                access.trustedFailures = *trusted;
                continue;
            }
            case Refusal::Credentials: {
                if (!SvnReadsPasswordFromInput()) {
                    ShowLines({MessageText(MessageId::NewerSvnNeeded)});
                    return attempt.result;
                }
                if (logins == kMaximumLogins) return attempt.result;
                const std::string reason = ErrorLine(attempt.errorText, "E170001").empty()
                                               ? ErrorLine(attempt.errorText, "E215004")
                                               : ErrorLine(attempt.errorText, "E170001");
                if (!AskForLogin(url, logins == 0 ? std::string() : reason, login)) {
                    attempt.result.failureLine = MessageText(MessageId::LoginCancelled);
                    return attempt.result;
                }
                ++logins;
                access.login = &login;
                continue;
            }
        }
        return attempt.result;
    }
}

}  // namespace quibel
