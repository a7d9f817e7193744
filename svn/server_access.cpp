// Run: one attempt after another while the server wants a log-in or a
// decision on its certificate, so that every operation gets both.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/login_dialog.hpp"
#include "svn/server_probe.hpp"
#include "svn/server_trust.hpp"
#include "svn/svn_attempt.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"

namespace quibel {

namespace {

// Caps the log-in dialogs of one RunInto call, not the attempts. With 3, svn may run four times
// over credentials: once before the first dialog and once after each of the three answers.
constexpr int kMaximumLogins = 3;
constexpr std::size_t kLineLength = 200;

enum class Refusal { None, Credentials, Certificate, SshWithoutTerminal, External };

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
    // An external's server could not be reached; svn says no more of why.
    {"W170013", Refusal::External},
};

// The subcommands that write to the repository and never stop to resolve a
// conflict: a server that lets anyone read may want a log-in for these alone.
constexpr std::string_view kWritingSubcommands[] = {"commit", "ci",     "import",  "mkdir",  "copy",    "cp",
                                                    "move",   "mv",     "rename",  "delete", "remove",  "rm",
                                                    "lock",   "unlock", "propset", "pset",   "propdel", "pdel"};

bool WritesToRepository(std::string_view subcommand) {
    return std::find(std::begin(kWritingSubcommands), std::end(kWritingSubcommands), subcommand) !=
           std::end(kWritingSubcommands);
}

// The failures svn keeps in a certificate's record, as the box names them.
struct CertificateFailure {
    unsigned bit;
    MessageId shown;
};
constexpr CertificateFailure kCertificateFailures[] = {
    {kUnknownIssuer, MessageId::CertificateUnknownCa}, {kHostNameMismatch, MessageId::CertificateCnMismatch},
    {kExpired, MessageId::CertificateExpired},         {kNotYetValid, MessageId::CertificateNotYetValid},
    {kOtherFailure, MessageId::CertificateOther},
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
    // Without a line break, find returns npos and substr keeps the text to its end.
    line = line.substr(0, line.find('\n'));
    if (line.substr(0, 2) == ": ") line.remove_prefix(2);
    return std::string(line);
}

// The repository svn could not reach, else the first URL among the operands,
// else the repository of the last working-copy path among them.
std::string RepositoryIn(std::string_view errorText, const SvnCommand& command) {
    if (std::string url = UnreachableRepository(errorText); !url.empty()) return url;
    const std::vector<std::string>& operands = command.Operands();
    for (const std::string& operand : operands)
        if (operand.find("://") != std::string::npos && operand.front() != '-') return operand;
    for (auto operand = operands.rbegin(); operand != operands.rend(); ++operand) {
        const std::string path =
            platform::IsAbsolutePath(*operand) ? *operand : platform::JoinPath(command.WorkingFolder(), *operand);
        if (platform::PathExists(path)) return RepositoryRootOf(path);
    }
    return {};
}

// What one command's run asked of the user so far.
struct RunAccess {
    std::vector<std::unique_ptr<RealmLogin>> logins;  // one per realm
    std::set<std::string> certificatesAsked;          // per realm
    int loginsAsked = 0;
    bool loginCancelled = false;  // the user cancelled the log-in dialog
};

// What a run carries: every certificate accepted in this file manager's
// life, and the passwords typed for this command.
RunTrust TrustOf(const RunAccess& access, UserRecords userRecords = UserRecords::All) {
    RunTrust trust;
    for (const auto& [realm, certificate] : Setup().AcceptedCertificates) trust.certificates.push_back(&certificate);
    for (const auto& login : access.logins) trust.logins.push_back(login.get());
    trust.userRecords = userRecords;
    return trust;
}

void ShowLines(std::initializer_list<const char*> lines);

// Why the password cannot be taken, or nullopt: one that fills the dialog's
// field may have been cut by the host, and one to be saved reaches svn through
// its standard input, which it reads up to the line end.
std::optional<std::string> PasswordRefusal(std::string_view password, bool save) {
    if (save && password.find_first_of("\r\n") != std::string_view::npos)
        return MessageText(MessageId::PasswordLineBreak);
    constexpr int kRoom = static_cast<int>(sizeof(far::FarDialogItem{}.Data)) - 1;
    if (password.size() >= static_cast<std::size_t>(kRoom))
        return FormatMessage(kLineLength, MessageId::PasswordTooLong, kRoom);
    return std::nullopt;
}

// The log-in dialog; false on Cancel. A password that cannot be taken is
// refused with the reason, and the dialog asked again.
bool AskForLogin(const std::string& repository, const std::string& reason, RealmLogin& login) {
    const std::string repositoryLine =
        platform::Shortened(FormatMessage(kLineLength, MessageId::LoginRepository, repository.c_str()), 56);
    const std::string realmLine =
        platform::Shortened(FormatMessage(kLineLength, MessageId::LoginRealm, login.realm.c_str()), 56);
    const std::string reasonLine = reason.substr(0, 56);
    using namespace login_dialog;
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 62, 13, 0, 0, 0, MessageText(MessageId::LoginTitle)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, repositoryLine.c_str()),
        MakeDialogItem(far::DI_TEXT, 5, 3, 0, 0, 0, 0, 0, realmLine.c_str()),
        MakeDialogItem(far::DI_TEXT, 5, 4, 0, 0, 0, 0, 0, reasonLine.c_str()),
        MakeDialogItem(far::DI_TEXT, 5, 5, 0, 0, 0, 0, 0, MessageText(MessageId::LoginUserName)),
        MakeHistoryEdit(5, 6, 60, 0, "svnuser"),
        MakeDialogItem(far::DI_TEXT, 5, 7, 0, 0, 0, 0, 0, MessageText(MessageId::LoginPassword)),
        MakeDialogItem(far::DI_PSWEDIT, 5, 8, 60, 0, 0, 0, 0, ""),
        MakeDialogItem(far::DI_CHECKBOX, 5, 9, 0, 0, 0, 0, 0, MessageText(MessageId::LoginSavePassword)),
        MakeDialogItem(far::DI_TEXT, 9, 10, 0, 0, 0, 0, 0, MessageText(MessageId::LoginAskedAgain)),
        MakeDialogItem(far::DI_BUTTON, 0, 12, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::SuccessLine)),
        MakeDialogItem(far::DI_BUTTON, 0, 12, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    SetDialogItemText(items[kUserName], login.userName);
    items[kUserName].Focus = login.userName.empty() ? 1 : 0;
    items[kPassword].Focus = login.userName.empty() ? 0 : 1;
    while (true) {
        const int chosen = ShowDialog(66, 15, items, static_cast<int>(std::size(items)));
        const bool ok = chosen == kOk;
        // The password leaves the dialog's record whatever was chosen.
        login.password.TakeFrom(items[kPassword].Data, sizeof items[kPassword].Data);
        if (!ok) {
            login.password.Wipe();
            return false;
        }
        const std::optional<std::string> refused = PasswordRefusal(login.password.View(), items[kSave].Selected != 0);
        if (!refused) break;
        login.password.Wipe();
        ShowLines({refused->c_str()});
    }
    login.userName = DialogItemText(items[kUserName]);
    login.save = items[kSave].Selected != 0;
    return true;
}

enum class CertificateAnswer { Permanently, Once, Reject };

// The certificate box: what svn knows of it, and the user's answer.
CertificateAnswer AskAboutCertificate(const ServerCertificate& certificate, bool acceptedBefore) {
    std::vector<std::string> lines = {
        FormatMessage(kLineLength, MessageId::CertificateServer, certificate.realm.c_str())};
    bool named = false;
    for (const CertificateFailure& failure : kCertificateFailures) {
        if ((certificate.failures & failure.bit) == 0) continue;
        lines.emplace_back(MessageText(failure.shown));
        named = true;
    }
    if (!named) lines.emplace_back(MessageText(MessageId::CertificateOther));
    if (acceptedBefore) lines.emplace_back(MessageText(MessageId::CertificateDiffers));
    for (const std::string& detail : certificate.details) lines.push_back(platform::Shortened(detail, 76));
    std::vector<const char*> items = {MessageText(MessageId::CertificateTitle)};
    for (const std::string& line : lines) items.push_back(line.c_str());
    items.push_back(MessageText(MessageId::AcceptPermanentlyButton));
    items.push_back(MessageText(MessageId::AcceptOnceButton));
    items.push_back(MessageText(MessageId::RejectButton));
    switch (ShowMessage(far::FMSG_WARNING, items.data(), static_cast<int>(items.size()), 3)) {
        case 0: return CertificateAnswer::Permanently;
        case 1: return CertificateAnswer::Once;
        default: return CertificateAnswer::Reject;
    }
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

// A certificate that failed: svn shows it, the user answers. False when the
// run should end as it is.
bool SettleCertificate(const std::string& url, RunAccess& access) {
    const std::string realm = ServerOfUrl(url);
    // Asked once per run: a certificate that fails again is not asked about twice.
    if (!access.certificatesAsked.insert(realm).second) return false;
    FetchedCertificate fetched = FetchServerCertificate(url);
    if (!fetched.certificate) return false;
    auto& accepted = Setup().AcceptedCertificates;
    const bool acceptedBefore = accepted.count(realm) != 0 || UserRecord(kCertificateRecords, realm).has_value();
    const CertificateAnswer answer = AskAboutCertificate(*fetched.certificate, acceptedBefore);
    if (answer == CertificateAnswer::Reject) return false;
    if (answer == CertificateAnswer::Permanently) {
        if (auto stored = StoreUserRecord(kCertificateRecords, realm, fetched.certificate->record); !stored) {
            const std::string line =
                FormatMessage(1024, MessageId::PrivateFolderFailedLine, stored.error().Describe().c_str());
            ShowLines({line.c_str()});
        }
    }
    accepted[realm] = std::move(*fetched.certificate);
    return true;
}

// A realm that wants a log-in: the dialog, with the user name of its last
// log-in. False when the run should end as it is.
bool SettleLogin(const std::string& url, const std::string& realm, std::string_view errorText, RunAccess& access) {
    if (access.loginsAsked == kMaximumLogins) return false;
    auto known = std::find_if(access.logins.begin(), access.logins.end(),
                              [&](const auto& login) { return login->realm == realm; });
    auto login = std::make_unique<RealmLogin>();
    login->realm = realm;
    login->url = url;
    std::string reason;
    if (known != access.logins.end()) {
        login->userName = (*known)->userName;
        reason =
            ErrorLine(errorText, "E170001").empty() ? ErrorLine(errorText, "E215004") : ErrorLine(errorText, "E170001");
    } else if (auto last = Setup().LastUserNames.find(realm); last != Setup().LastUserNames.end()) {
        login->userName = last->second;
    } else {
        for (const char* kind : {kPasswordRecords, kUserNameRecords}) {
            auto record = UserRecord(kind, realm);
            if (!record || record->count("username") == 0) continue;
            login->userName = (*record)["username"];
            break;
        }
    }
    if (!AskForLogin(url, reason, *login)) {
        access.loginCancelled = true;
        return false;
    }
    ++access.loginsAsked;
    Setup().LastUserNames[realm] = login->userName;
    if (known != access.logins.end()) *known = std::move(login);
    else access.logins.push_back(std::move(login));
    return true;
}

// The passwords the user asked to save, after a run they let through: svn
// stores each by its own rules; where those keep no plain text, the user
// may store it in plain text for that realm alone.
void SaveLogins(RunAccess& access) {
    const RunTrust certificates = TrustOf(RunAccess{}, UserRecords::Certificates);
    for (const auto& login : access.logins) {
        if (!login->save) continue;
        if (!SvnReadsPasswordFromInput()) {
            ShowLines({MessageText(MessageId::NewerSvnNeeded)});
            continue;
        }
        const SavedLogin saved = SaveLoginThroughSvn(*login, certificates);
        if (saved.kept == PasswordKept::Kept) continue;
        if (saved.kept == PasswordKept::Failed) {
            const std::string line = FormatMessage(1024, MessageId::PasswordNotStoredLine, saved.reason.c_str());
            ShowLines({line.c_str()});
            continue;
        }
        const std::string offer = FormatMessage(1024, MessageId::PlainTextOfferLine, login->realm.c_str());
        const char* items[] = {MessageText(MessageId::LoginTitle), MessageText(MessageId::PlainTextRefusedLine),
                               offer.c_str(), MessageText(MessageId::StorePlainTextButton),
                               MessageText(MessageId::DoNotStoreButton)};
        if (ShowMessage(far::FMSG_WARNING, items, 5, 2) != 0) continue;
        if (auto stored = StorePlainTextLogin(*login); !stored) {
            const std::string line =
                FormatMessage(1024, MessageId::PasswordNotStoredLine, stored.error().Describe().c_str());
            ShowLines({line.c_str()});
        }
    }
}

// What every run carries and the shown command line leaves out: svn never
// waits for an answer nobody can give.
constexpr std::string_view kHiddenOptions[] = {"--non-interactive"};

// The command rendered for the child, with what every run carries and, where
// the run has one, its own configuration folder, read only (neither shown).
AttemptCommand CommandFor(const SvnCommand& command, const std::string* configurationFolder) {
    std::vector<std::string> arguments;
    const std::vector<std::string> given = command.Arguments();
    for (std::string_view hidden : kHiddenOptions)
        if (std::find(given.begin(), given.end(), hidden) == given.end()) arguments.emplace_back(hidden);
    // svn writes nothing there: it is removed after the run anyway, and a
    // password svn wrote again would leave one more copy on the disk.
    if (configurationFolder)
        arguments.insert(arguments.end(), {"--config-dir", *configurationFolder, "--no-auth-cache"});
    arguments.insert(arguments.end(), given.begin(), given.end());
    AttemptCommand rendered{command.Program(),
                            {},
                            RenderCommandLine(arguments),
                            command.CommandLine(),
                            command.WorkingFolder(),
                            command.StandardInput(),
                            command.Subcommand()};
    rendered.arguments = std::move(arguments);
    return rendered;
}

}  // namespace

std::vector<RunResult> SvnCommand::RunTogether(std::span<const SvnCommand* const> commands,
                                               std::span<Capture* const> captures,
                                               std::span<OutputFollower* const> followers) {
    std::vector<AttemptCommand> attempts;
    for (const SvnCommand* command : commands) attempts.push_back(CommandFor(*command, nullptr));
    std::vector<RunResult> results;
    for (Attempt& attempt : RunAttempts(attempts, captures, followers)) results.push_back(std::move(attempt.result));
    return results;
}

RunResult SvnCommand::Run(Capture& capture, OutputFollower* follower) const {
    RunAccess access;
    while (true) {
        Attempt attempt = [&] {
            const RunTrust trust = TrustOf(access);
            if (trust.certificates.empty() && trust.logins.empty())
                return RunAttempt(CommandFor(*this, nullptr), capture, follower);
            // Wiped and removed as soon as svn has ended, also after a break.
            auto configuration = PrivateConfiguration::Create(trust);
            if (!configuration) {
                const std::string line =
                    FormatMessage(1024, MessageId::PrivateFolderFailedLine, configuration.error().Describe().c_str());
                ShowLines({line.c_str()});
                return Attempt{RunResult::NotStarted(line), {}};
            }
            return RunAttempt(CommandFor(*this, &configuration->Folder()), capture, follower);
        }();
        if (!attempt.result.Exited()) return attempt.result;
        const Refusal refusal = attempt.result.exitCode == 0 ? Refusal::None : RefusalIn(attempt.errorText);
        const std::string url = refusal == Refusal::None ? std::string() : RepositoryIn(attempt.errorText, *this);
        if (refusal == Refusal::SshWithoutTerminal && url.rfind("svn+ssh://", 0) == 0)
            ShowLines({MessageText(MessageId::SshNoTerminal), MessageText(MessageId::SshSuggestion)});
        if (refusal == Refusal::None || refusal == Refusal::SshWithoutTerminal || url.empty()) {
            if (refusal != Refusal::Credentials) SaveLogins(access);
            return attempt.result;
        }
        // svn says which server refused, not always why: svn itself, asked
        // about that server alone, shows what it wants. The user's passwords
        // stay out of it, so that nothing is sent before the user answers.
        const RunTrust certificates = TrustOf(RunAccess{}, UserRecords::Certificates);
        ServerDemand demand = AskWhatServerWants(url, certificates);
        if (demand.run.ShownByRun()) return demand.run;
        // A server that lets anyone read wants a log-in only for what the
        // command writes: the command itself shows the realm.
        if (demand.kind == ServerDemand::Kind::Nothing && refusal == Refusal::Credentials &&
            WritesToRepository(subcommand_)) {
            demand = AskWhatCommandWants(*this, url, certificates);
            if (demand.run.ShownByRun()) return demand.run;
        }
        bool again = false;
        if (demand.kind == ServerDemand::Kind::Certificate) again = SettleCertificate(url, access);
        else if (demand.kind == ServerDemand::Kind::Login)
            again = SettleLogin(url, demand.realm, attempt.errorText, access);
        if (!again) {
            if (refusal != Refusal::Credentials) SaveLogins(access);
            if (access.loginCancelled) attempt.result.failureLine = MessageText(MessageId::LoginCancelled);
            return attempt.result;
        }
    }
}

}  // namespace quibel
