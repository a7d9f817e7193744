// Run against real servers: the log-in dialog with svnserve (anon-access =
// none), and the two-step Break on a server that never answers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/login_dialog.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/support/captured_run.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/svn_servers.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

// The log-in dialog's items, by their names.
using namespace login_dialog;

// One constant for the server's account, the typed answer and the searches for leaks, so that they
// cannot come to differ.
constexpr char kPassword1[] = "s3cr3t-Pw";

// Every file under folder whose content holds text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
    // The server's own password file aside.
    const ProcessResult found = RunProgram({"grep", "-rlF", "--exclude=passwd", "--", text, folder});
    std::vector<std::string> files;
    std::size_t start = 0;
    // Cuts grep's output at each newline: for "a\nb\n" the pieces start at 0 and 2, and the search
    // from 4 finds nothing and ends the loop. No match gives empty output and so an empty list.
    for (std::size_t end; (end = found.out.find('\n', start)) != std::string::npos; start = end + 1)
        files.push_back(found.out.substr(start, end - start));
    return files;
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
        FillHostContext(host.StartupInfo());
        sandbox.CreateRepository("repo", {{"a.c", "int a;\n"}});
        // The svn the plugin runs records its own command line (as the system
        // shows it in /proc) before it becomes the real svn.
        const std::string wrapper = sandbox.Root() + "/svn";
        // The shell reads its own entry in /proc, whose arguments are separated by zero bytes, and
        // echo ends each record with a newline. Because of exec the real svn keeps the process
        // number and the standard input, so a Break and a password both reach it as they would
        // without the wrapper.
        WriteFile(wrapper, "#!/bin/sh\ncat /proc/$$/cmdline >> '" + cmdlines + "'\necho >> '" + cmdlines +
                               "'\nexec svn \"$@\"\n");
        // WriteFile is not told to make a program, and without the execute bit the wrapper could
        // not be started.
        chmod(wrapper.c_str(), 0755);
        setenv("SVN", wrapper.c_str(), 1);
    }

    // Queues one answer for a dialog that opens later, inside Run. The values are therefore
    // captured by copy: references would point to arguments that are gone by then.
    void AnswerLogin(const std::string& user, const std::string& password, bool save = false) {
        host.AnswerDialog(kOk, [user, password, save](std::span<far::FarDialogItem> items) {
            // snprintf cuts the text to the field's size and always ends it with a zero.
            std::snprintf(items[kUserName].Data, sizeof items[kUserName].Data, "%s", user.c_str());
            std::snprintf(items[kPassword].Data, sizeof items[kPassword].Data, "%s", password.c_str());
            items[kSave].Selected = save ? 1 : 0;
        });
    }

    RunResult Run(const std::function<void(SvnCommand&)>& build, std::string* captured = nullptr) {
        SvnCommand command;
        build(command);
        // What svn wrote on either stream.
        std::string content;
        const RunResult result = RunCaptured(command, content);
        EXPECT_EQ(content.find(kPassword1), std::string::npos) << "the password is in the capture";
        if (captured) *captured = content;
        return result;
    }

    // The password is in no command line, no file of the sandbox (HOME's
    // Subversion store and the runs' own configuration folders in TMP
    // included) and no history.
    void ExpectPasswordNowhere() {
        EXPECT_EQ(ReadFile(cmdlines).find(kPassword1), std::string::npos);
        EXPECT_EQ(FilesHolding(sandbox.Root(), kPassword1), std::vector<std::string>{});
        EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{});
        for (const DialogCall& dialog : host.dialogs)
            for (const auto& history : dialog.histories) EXPECT_NE(history.value_or(""), kPassword1);
    }

    // Members are built in this order and destroyed in reverse: the server and the record's path
    // need the sandbox's folder, so the sandbox comes first and goes last.
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    SvnServe server{sandbox.Root(), {{"alice", kPassword1}}};
    std::string cmdlines = sandbox.Root() + "/cmdlines";
};

// Checkout, Update, Log and Commit each log in through the dialog; Save off
// keeps svn from storing anything.
TEST_F(LoginTest, OperationsLogInThroughTheDialog) {
    const std::string url = server.Url("repo");
    const std::string wc = sandbox.Root() + "/wc";
    const std::vector<std::pair<std::string, std::function<void(SvnCommand&)>>> operations = {
        {"checkout", [&](SvnCommand& c) { c.SetSubcommand("checkout"), c.AddOperand(url), c.AddLiteralPath(wc); }},
        {"update", [&](SvnCommand& c) { c.SetSubcommand("update"), c.AddPath(wc); }},
        {"log", [&](SvnCommand& c) { c.SetSubcommand("log"), c.AddPath(wc); }},
        {"commit",
         [&](SvnCommand& c) {
             WriteFile(wc + "/a.c", "int a = 1;\n");
             c.SetSubcommand("commit"), c.AddOption("-m", "changed"), c.AddPath(wc);
         }},
    };
    for (const auto& [name, build] : operations) {
        SCOPED_TRACE(name);
        host.dialogs.clear();
        AnswerLogin("alice", kPassword1);
        std::string captured;
        EXPECT_EQ(Run(build, &captured), RunResult::ExitedWith(0)) << captured;
        // Only the run that succeeded is in the capture.
        EXPECT_EQ(captured.find("E170001"), std::string::npos) << captured;
        ASSERT_EQ(host.dialogs.size(), 1u);
        const DialogCall& dialog = host.dialogs[0];
        EXPECT_STREQ(dialog.before[kRepositoryLine].Data, ("Repository: " + url).c_str());
        EXPECT_STREQ(dialog.before[kRealmLine].Data, ("Realm: <" + server.Server() + "> Quibel Test").c_str());
        EXPECT_EQ(dialog.histories[kUserName], std::optional<std::string>("svnuser"));
        EXPECT_EQ(dialog.before[kPassword].Type, far::DI_PSWEDIT);
        EXPECT_EQ(dialog.before[kPassword].Flags & far::DIF_HISTORY, 0u);
        EXPECT_EQ(dialog.before[kSave].Selected, 0);
    }
    // The password went to svn in its own configuration folder, under its
    // realm: no user name or password in any command line.
    EXPECT_EQ(ReadFile(cmdlines).find("--username"), std::string::npos);
    EXPECT_NE(ReadFile(cmdlines).find("--config-dir"), std::string::npos);
    EXPECT_EQ(ReadFile(wc + "/a.c"), "int a = 1;\n");
    ExpectPasswordNowhere();
    EXPECT_EQ(FilesHolding(sandbox.Home() + "/.subversion", "alice"), std::vector<std::string>{});
}

// A server that lets anyone read wants the log-in for the commit alone: svn
// info of it asks for nothing, so the commit itself shows the realm.
TEST(ReadableServerTest, CommitLogsInWithTheRealmTheCommitShows) {
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    FillHostContext(host.StartupInfo());
    unsetenv("SVN");
    sandbox.CreateRepository("repo", {{"a.c", "int a;\n"}});
    SvnServe server{sandbox.Root(), {{"alice", kPassword1}}, "read"};
    const std::string wc = sandbox.Checkout(server.Url("repo"), "wc");
    WriteFile(wc + "/a.c", "int a = 2;\n");
    host.AnswerDialog(kOk, [](std::span<far::FarDialogItem> items) {
        std::snprintf(items[kUserName].Data, sizeof items[kUserName].Data, "alice");
        std::snprintf(items[kPassword].Data, sizeof items[kPassword].Data, "%s", kPassword1);
    });
    SvnCommand command("commit");
    command.AddOption("-m", "by alice");
    command.AddPath(wc);
    auto capture = Capture::Create();
    ASSERT_TRUE(capture);
    EXPECT_EQ(command.Run(*capture), RunResult::ExitedWith(0)) << ReadFile(capture->ErrorPath());
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_STREQ(host.dialogs[0].before[kRealmLine].Data, ("Realm: <" + server.Server() + "> Quibel Test").c_str());
    EXPECT_NE(sandbox.Svn({"log", "-l1", server.Url("repo")}).out.find("alice"), std::string::npos);
}

TEST_F(LoginTest, WrongPasswordAsksAgainWithSvnsReasonAtMostThreeTimes) {
    auto log = [&](SvnCommand& c) { c.SetSubcommand("log"), c.AddOperand(server.Url("repo")); };
    AnswerLogin("alice", "wrong");
    AnswerLogin("alice", kPassword1);
    EXPECT_EQ(Run(log), RunResult::ExitedWith(0));
    ASSERT_EQ(host.dialogs.size(), 2u);
    EXPECT_STREQ(host.dialogs[0].before[kReasonLine].Data, "");
    EXPECT_STREQ(host.dialogs[1].before[kReasonLine].Data, "Authentication error from server: Password incorrect");
    // The name typed before is offered again.
    EXPECT_STREQ(host.dialogs[1].before[kUserName].Data, "alice");

    host.dialogs.clear();
    for (int i = 0; i < 4; ++i) AnswerLogin("alice", "wrong");
    std::string captured;
    EXPECT_EQ(Run(log, &captured), RunResult::ExitedWith(1));
    EXPECT_EQ(host.dialogs.size(), 3u);
    EXPECT_NE(captured.find("Password incorrect"), std::string::npos);
    ExpectPasswordNowhere();
}

// A password to be saved that svn cannot read from its standard input (a
// line break), or one that fills the whole field, is refused with the reason,
// and the dialog comes back; the right one then logs in.
TEST_F(LoginTest, APasswordSvnCannotTakeIsRefusedWithTheReason) {
    AnswerLogin("alice", "first line\nsecond", true);
    AnswerLogin("alice", std::string(511, 'p'));
    AnswerLogin("alice", kPassword1);
    std::string captured;
    EXPECT_EQ(Run([&](SvnCommand& c) { c.SetSubcommand("log"), c.AddOperand(server.Url("repo")); }, &captured),
              RunResult::ExitedWith(0))
        << captured;
    EXPECT_EQ(host.dialogs.size(), 3u);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].items.at(1).rfind("The password holds a line break", 0), 0u);
    EXPECT_EQ(host.messages[1].items.at(1).rfind("The password fills the whole field (511 bytes)", 0), 0u);
    ExpectPasswordNowhere();
}

// The capture keeps svn's own error; the result says the log-in was cancelled.
TEST_F(LoginTest, CancelEndsWithSvnsOwnErrorAndSaysItWasCancelled) {
    host.AnswerDialog(kCancel);
    std::string captured;
    const RunResult result =
        Run([&](SvnCommand& c) { c.SetSubcommand("log"), c.AddOperand(server.Url("repo")); }, &captured);
    EXPECT_EQ(result, RunResult::ExitedWith(1));
    EXPECT_EQ(result.failureLine, "The log-in was cancelled: svn did not reach the repository.");
    EXPECT_EQ(host.dialogs.size(), 1u);
    EXPECT_NE(captured.find("E170001: Can't get username or password"), std::string::npos) << captured;
}

// With Save on, svn keeps the log-in in its store (this HOME lets it store
// plain text), and the next command needs no dialog.
TEST_F(LoginTest, SaveKeepsTheLogInInSubversionsStore) {
    WriteFile(sandbox.Home() + "/.subversion/servers", "[global]\nstore-plaintext-passwords = yes\n");
    auto log = [&](SvnCommand& c) { c.SetSubcommand("log"), c.AddOperand(server.Url("repo")); };
    AnswerLogin("alice", kPassword1, true);
    std::string captured;
    EXPECT_EQ(Run(log, &captured), RunResult::ExitedWith(0));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(FilesHolding(sandbox.Home() + "/.subversion/auth", "alice").size(), 1u);
    EXPECT_EQ(Run(log), RunResult::ExitedWith(0));
    EXPECT_EQ(host.dialogs.size(), 1u);
}

// svn before 1.10 logs in all the same; only storing the password needs
// --password-from-stdin, and the box says so.
TEST_F(LoginTest, SvnWithoutPasswordFromInputLogsInButDoesNotStore) {
    EnsureSvnDiscovered();
    quibel::Setup().ReadsPasswordFromInput = false;
    AnswerLogin("alice", kPassword1, true);
    EXPECT_EQ(Run([&](SvnCommand& c) { c.SetSubcommand("log"), c.AddOperand(server.Url("repo")); }),
              RunResult::ExitedWith(0));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1),
              "Storing the password from here needs svn 1.10 or newer: it is asked again next time");
    EXPECT_EQ(FilesHolding(sandbox.Home() + "/.subversion", "alice"), std::vector<std::string>{});
}

// Apache over https with a self-signed certificate for another host name:
// the certificate dialog first, then Basic authentication through the log-in.
class CertificateTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
        FillHostContext(host.StartupInfo());
        // No wrapper is needed here, so SVN is cleared and the usual svn gets used.
        unsetenv("SVN");
    }

    RunResult Log() {
        SvnCommand command("log");
        command.AddOperand(server.Url("repo"));
        return RunCaptured(command, captured);
    }

    // Save is left untouched, so nothing is stored and each run needs an answer of its own.
    void AnswerLogin() {
        host.AnswerDialog(kOk, [](std::span<far::FarDialogItem> items) {
            std::snprintf(items[kUserName].Data, sizeof items[kUserName].Data, "alice");
            std::snprintf(items[kPassword].Data, sizeof items[kPassword].Data, "%s", kPassword1);
        });
    }

    // The order of declaration is the order of construction: the sandbox first, then the
    // repository inside it, then the server that offers it.
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    std::string repository = sandbox.CreateRepository("repo", {{"a.c", "int a;\n"}});
    HttpsSvnServer server{sandbox.Root(), {{"alice", kPassword1}}};
    std::string captured;
};

// The certificate's SHA-1 fingerprint as svn writes it: lower-case hex.
std::string FingerprintOf(const std::string& certificate) {
    const ProcessResult shown = RunProgram({"openssl", "x509", "-noout", "-fingerprint", "-sha1", "-in", certificate});
    std::string hex;
    for (char c : shown.out.substr(shown.out.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(c));
    return hex;
}

TEST_F(CertificateTest, TheBoxShowsTheCertificateAndAcceptOnceHoldsForTheFileManagersLife) {
    host.AnswerMessage(1);  // Accept once
    AnswerLogin();
    EXPECT_EQ(Log(), RunResult::ExitedWith(0)) << captured;
    ASSERT_EQ(host.messages.size(), 1u);
    const std::vector<std::string>& items = host.messages[0].items;
    ASSERT_EQ(items.size(), 13u) << testing::PrintToString(items);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 4),
              (std::vector<std::string>{
                  "Server certificate", "The certificate of " + server.Server() + " failed verification:",
                  "- it is not issued by a trusted authority", "- it is issued for another host name"}));
    EXPECT_EQ(items[4], "Subject: CN=quibel.invalid");
    EXPECT_EQ(items[5].rfind("Valid from: ", 0), 0u) << items[5];
    EXPECT_EQ(items[6].rfind("Valid until: ", 0), 0u) << items[6];
    EXPECT_EQ(items[7], "Issuer: CN=quibel.invalid");
    EXPECT_EQ(items[8], "Fingerprint: " + FingerprintOf(sandbox.Root() + "/https/cert.pem"));
    EXPECT_EQ(items[9], "Hostnames: quibel.invalid");
    EXPECT_EQ(std::vector<std::string>(items.begin() + 10, items.end()),
              (std::vector<std::string>{"Accept &permanently", "&Accept once", "&Reject"}));
    EXPECT_EQ(host.messages[0].buttonsNumber, 3);
    EXPECT_EQ(host.dialogs.size(), 1u);
    EXPECT_NE(captured.find("initial import"), std::string::npos);
    // Once: nothing in the user's own store.
    EXPECT_EQ(FolderNames(sandbox.Home() + "/.subversion/auth/svn.ssl.server"), std::vector<std::string>{});

    // The decision holds for the server until the plugin goes: no second box.
    AnswerLogin();
    EXPECT_EQ(Log(), RunResult::ExitedWith(0)) << captured;
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(quibel::Setup().AcceptedCertificates.count(server.Server()), 1u);
    EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{});
}

// Permanently: svn's own store holds that certificate for that server, and
// a new file manager (nothing accepted in its life) trusts it from there.
TEST_F(CertificateTest, AcceptPermanentlyFilesTheCertificateInSvnsStore) {
    host.AnswerMessage(0);
    AnswerLogin();
    EXPECT_EQ(Log(), RunResult::ExitedWith(0)) << captured;
    const std::string store = sandbox.Home() + "/.subversion/auth/svn.ssl.server";
    ASSERT_EQ(FolderNames(store).size(), 1u);
    const std::string record = ReadFile(store + "/" + FolderNames(store)[0]);
    EXPECT_NE(record.find(server.Server()), std::string::npos) << record;
    quibel::Setup().AcceptedCertificates.clear();
    AnswerLogin();
    EXPECT_EQ(Log(), RunResult::ExitedWith(0)) << captured;
    EXPECT_EQ(host.messages.size(), 1u);
    // svn itself, run by hand on the user's store, trusts it too.
    const ProcessResult info = RunProgram({"svn", "info", "--non-interactive", "--username", "alice", "--password",
                                           kPassword1, "--no-auth-cache", server.Url("repo")});
    EXPECT_EQ(info.exitCode, 0) << info.err;
}

TEST_F(CertificateTest, RejectEndsWithSvnsError) {
    host.AnswerMessage(2);
    EXPECT_EQ(Log(), RunResult::ExitedWith(1));
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_NE(captured.find("E230001"), std::string::npos) << captured;
    EXPECT_TRUE(quibel::Setup().AcceptedCertificates.empty());
}

// svn+ssh: ssh has no terminal to ask on, so the box says so and what to do.
TEST(SshTest, SshWithoutATerminalIsExplained) {
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    FillHostContext(host.StartupInfo());
    unsetenv("SVN");
    SvnCommand command("log");
    command.AddOperand("svn+ssh://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/repo");
    auto capture = Capture::Create();
    ASSERT_TRUE(capture);
    EXPECT_EQ(command.Run(*capture), RunResult::ExitedWith(1));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items,
              (std::vector<std::string>{"Subversion", "ssh cannot ask for a password: svn runs here without a terminal",
                                        "Log in with an ssh key, or start an ssh agent that holds it", "OK"}));
    EXPECT_TRUE(host.dialogs.empty());
}

// svn blocked on a server that never answers: the first Break says
// "Stopping...", the second ends the run within a second.
TEST(SilentServerTest, SecondBreakEndsARunBlockedOnTheServer) {
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    FillHostContext(host.StartupInfo());
    unsetenv("SVN");
    setenv("QUIBEL_BREAK_GRACE_MS", "60000", 1);
    SilentListener listener;
    host.BreakRunningDialogTwice(std::chrono::milliseconds(500), std::chrono::milliseconds(1500));
    host.AnswerMessage(1);
    SvnCommand command("log");
    command.AddOperand("svn://127.0.0.1:" + std::to_string(listener.Port()) + "/repo");
    auto capture = Capture::Create();
    ASSERT_TRUE(capture);
    const RunResult result = command.Run(*capture);
    EXPECT_TRUE(result == RunResult::BrokenOff() || result == RunResult::Terminated())
        << testing::PrintToString(result);
    const RunningDialogCall& dialog = host.runningDialogs.at(0);
    ASSERT_TRUE(dialog.firstStopAt);
    const auto lastStop = dialog.secondStopAt.value_or(*dialog.firstStopAt);
    EXPECT_LT(dialog.closedAt - lastStop, std::chrono::milliseconds(1000));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1), "svn was stopped");
}

// A long real checkout: the running dialog's latest line follows svn as it
// adds the files, refreshed while it runs, not only at its end.
TEST(LongCheckoutTest, TheLatestLineFollowsSvnWhileItRuns) {
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    FillHostContext(host.StartupInfo());
    unsetenv("SVN");
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 3000; ++i) files.emplace_back("src/file" + std::to_string(i) + ".c", "int x;\n");
    const std::string url = sandbox.CreateRepository("repo", files);
    host.runningDialogs.clear();
    SvnCommand command("checkout");
    command.AddOperand(url);
    command.AddLiteralPath(sandbox.Root() + "/wc");
    auto capture = Capture::Create();
    ASSERT_TRUE(capture);
    ASSERT_EQ(command.Run(*capture), RunResult::ExitedWith(0));
    const RunningDialogCall& dialog = host.runningDialogs.at(0);
    std::vector<std::string> added;
    for (const std::string& line : dialog.TextsOf(3))
        if (line.rfind("A    ", 0) == 0 && (added.empty() || added.back() != line)) added.push_back(line);
    EXPECT_GE(added.size(), 2u) << "the latest line did not change while svn ran";
    EXPECT_FALSE(dialog.TextsOf(2).empty());
}

}  // namespace
}  // namespace quibel::test
