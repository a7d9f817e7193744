// Trust and passwords stay with their server: repository a on server A holds
// an svn:externals from repository b on server B; what the user accepts or
// types for A never reaches B. Real Apache (https) and svnserve servers; the
// svn the plugin runs records each command line before it becomes the real
// svn.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/login_dialog.hpp"
#include "svn/server_probe.hpp"
#include "svn/server_trust.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/support/captured_run.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/svn_servers.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

// The log-in dialog's items by their names, and the certificate box's buttons.
using namespace login_dialog;
constexpr int kAcceptOnce = 1;
constexpr int kReject = 2;

constexpr char kPasswordA[] = "pw-for-A-1";
constexpr char kPasswordB[] = "pw-for-B-2";

class TwoServers : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
        FillHostContext(host.StartupInfo());
        const std::string wrapper = sandbox.Root() + "/svn";
        WriteFile(wrapper, "#!/bin/sh\ncat /proc/$$/cmdline >> '" + cmdlines + "'\necho >> '" + cmdlines +
                               "'\nexec svn \"$@\"\n");
        chmod(wrapper.c_str(), 0755);
        setenv("SVN", wrapper.c_str(), 1);
    }

    // Repository a (file://) with b's URL as its external "ext".
    void LinkExternal(const std::string& aUrl, const std::string& bUrl) {
        const std::string link = sandbox.Root() + "/link";
        sandbox.Svn({"checkout", "-q", "--depth", "empty", aUrl, link});
        sandbox.Svn({"propset", "-q", "svn:externals", bUrl + " ext", link});
        sandbox.Svn({"commit", "-q", "-m", "external", link});
        RemoveTree(link);
    }

    void AnswerLogin(const std::string& user, const std::string& password, bool save = false) {
        host.AnswerDialog(kOk, [user, password, save](std::span<far::FarDialogItem> items) {
            std::snprintf(items[kUserName].Data, sizeof items[kUserName].Data, "%s", user.c_str());
            std::snprintf(items[kPassword].Data, sizeof items[kPassword].Data, "%s", password.c_str());
            items[kSave].Selected = save ? 1 : 0;
        });
    }

    // svn SUBCOMMAND OPERAND...
    RunResult Svn(const std::vector<std::string>& arguments) {
        SvnCommand command(arguments.front());
        for (std::size_t i = 1; i < arguments.size(); ++i) command.AddOperand(arguments[i]);
        return RunCaptured(command, captured);
    }

    // The command lines recorded since the last call that ran subcommand
    // (svn's own probes, svn info and svn auth, aside).
    std::size_t AttemptsOf(const std::string& subcommand) {
        const std::string lines = ReadFile(cmdlines);
        std::size_t count = 0;
        const std::string word = std::string(1, '\0') + subcommand + '\0';
        for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
            if (lines.substr(start, end - start).find(word) != std::string::npos) ++count;
        WriteFile(cmdlines, "");
        return count;
    }

    // Every file under HOME's Subversion store that holds text.
    std::vector<std::string> StoreFilesHolding(const std::string& text) {
        const ProcessResult found = RunProgram({"grep", "-rlF", "--", text, sandbox.Home() + "/.subversion"});
        std::vector<std::string> files;
        for (std::size_t start = 0, end; (end = found.out.find('\n', start)) != std::string::npos; start = end + 1)
            files.push_back(found.out.substr(start, end - start));
        return files;
    }

    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    std::string cmdlines = sandbox.Root() + "/cmdlines";
    std::string captured;
};

// Both Apache servers serve every repository of the sandbox; each has its
// own certificate (for another host name), and both know alice with A's
// password, so that A's password would log in at B if it ever got there.
class TwoHttpsServers : public TwoServers {
protected:
    std::string aFile = sandbox.CreateRepository("a", {{"a.c", "int a;\n"}});
    std::string bFile = sandbox.CreateRepository("b", {{"b.c", "int b;\n"}});
    HttpsSvnServer serverA{sandbox.Root(), {{"alice", kPasswordA}}, "https-a", "a.invalid"};
    HttpsSvnServer serverB{sandbox.Root(), {{"alice", kPasswordA}, {"bob", kPasswordB}}, "https-b", "b.invalid"};
    std::string wc = sandbox.Root() + "/wc";

    void SetUp() override {
        TwoServers::SetUp();
        LinkExternal(aFile, serverB.Url("b"));
    }
};

TEST_F(TwoHttpsServers, WhatIsAcceptedAndTypedForAStaysWithA) {
    host.AnswerMessage(kAcceptOnce);  // A's certificate
    AnswerLogin("alice", kPasswordA);
    host.AnswerMessage(kReject);  // B's certificate, met through the external
    EXPECT_EQ(Svn({"checkout", serverA.Url("a"), wc}), RunResult::ExitedWith(1)) << captured;
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].items.at(1), "The certificate of " + serverA.Server() + " failed verification:");
    EXPECT_EQ(host.messages[1].items.at(1), "The certificate of " + serverB.Server() + " failed verification:");
    EXPECT_NE(std::find(host.messages[1].items.begin(), host.messages[1].items.end(), "Hostnames: b.invalid"),
              host.messages[1].items.end());
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_STREQ(host.dialogs[0].before[kRealmLine].Data, ("Realm: <" + serverA.Server() + "> Quibel Test").c_str());
    EXPECT_EQ(ReadFile(wc + "/a.c"), "int a;\n");
    EXPECT_FALSE(platform::PathExists(wc + "/ext/b.c"));
    // B's certificate was rejected: B saw no user (only svn's own look at
    // it, which sends nothing of the user's, got as far as a request).
    EXPECT_EQ(serverB.AccessLog().find("alice"), std::string::npos) << serverB.AccessLog();
    EXPECT_NE(serverA.AccessLog().find("alice "), std::string::npos);

    // The next command: A is trusted from the first attempt; B is asked
    // again, then wants a log-in of its own realm, whose password it gets.
    host.dialogs.clear();
    host.messages.clear();
    AttemptsOf("update");
    AnswerLogin("alice", kPasswordA);
    host.AnswerMessage(kAcceptOnce);
    AnswerLogin("bob", kPasswordB);
    EXPECT_EQ(Svn({"update", wc}), RunResult::ExitedWith(0)) << captured;
    EXPECT_EQ(ReadFile(wc + "/ext/b.c"), "int b;\n");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1), "The certificate of " + serverB.Server() + " failed verification:");
    ASSERT_EQ(host.dialogs.size(), 2u);
    EXPECT_STREQ(host.dialogs[1].before[kRealmLine].Data, ("Realm: <" + serverB.Server() + "> Quibel Test").c_str());
    EXPECT_STREQ(host.dialogs[1].before[kReasonLine].Data, "");
    // B saw bob only: alice's password, typed for A in the same run, never
    // reached it.
    const std::string bLog = serverB.AccessLog();
    EXPECT_EQ(bLog.find("alice"), std::string::npos) << bLog;
    EXPECT_NE(bLog.find("bob "), std::string::npos) << bLog;
    EXPECT_EQ(serverA.AccessLog().find("bob"), std::string::npos);
    // Nothing of it is left in the user's store, nor in TMP.
    EXPECT_EQ(StoreFilesHolding("alice"), std::vector<std::string>{});
    EXPECT_EQ(StoreFilesHolding("127.0.0.1"), std::vector<std::string>{});
    EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{});
}

// Once A's certificate is accepted and its password in svn's store, a
// command to A runs once: no attempt that fails first.
TEST_F(TwoHttpsServers, AnAcceptedServerCostsNoFailingAttempt) {
    WriteFile(sandbox.Home() + "/.subversion/servers", "[global]\nstore-plaintext-passwords = yes\n");
    host.AnswerMessage(kAcceptOnce);
    AnswerLogin("alice", kPasswordA, true);
    EXPECT_EQ(Svn({"log", serverA.Url("a")}), RunResult::ExitedWith(0)) << captured;
    EXPECT_EQ(AttemptsOf("log"), 3u);  // the first met the certificate, the second the log-in
    host.messages.clear();
    host.dialogs.clear();
    EXPECT_EQ(Svn({"log", serverA.Url("a")}), RunResult::ExitedWith(0)) << captured;
    EXPECT_EQ(AttemptsOf("log"), 1u);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.dialogs.empty());
}

// Another certificate on A, or the same one with failures beyond those the
// user accepted, is asked about again; rejected, svn refuses it.
TEST_F(TwoHttpsServers, AnotherCertificateOrMoreFailuresAreAskedAgain) {
    host.AnswerMessage(kAcceptOnce);
    AnswerLogin("alice", kPasswordA);
    EXPECT_EQ(Svn({"log", serverA.Url("a")}), RunResult::ExitedWith(0)) << captured;

    serverA.NewCertificate("a2.invalid");
    host.messages.clear();
    host.AnswerMessage(kReject);
    EXPECT_EQ(Svn({"log", serverA.Url("a")}), RunResult::ExitedWith(1)) << captured;
    EXPECT_NE(captured.find("E230001"), std::string::npos) << captured;
    ASSERT_EQ(host.messages.size(), 1u);
    const std::vector<std::string>& items = host.messages[0].items;
    EXPECT_NE(std::find(items.begin(), items.end(), "It is not the certificate accepted before for this server"),
              items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "Hostnames: a2.invalid"), items.end());

    // Accepted when it failed only as of an unknown issuer: the host name
    // that does not match now is asked about.
    host.messages.clear();
    host.AnswerMessage(kAcceptOnce);
    AnswerLogin("alice", kPasswordA);
    EXPECT_EQ(Svn({"log", serverA.Url("a")}), RunResult::ExitedWith(0)) << captured;
    ServerCertificate& accepted = quibel::Setup().AcceptedCertificates.at(serverA.Server());
    auto record = ParseAuthRecord(accepted.record);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["failures"], "12");  // unknown issuer, other host name
    (*record)["failures"] = "8";
    accepted.record = AuthRecordText(*record);
    host.messages.clear();
    host.AnswerMessage(kReject);
    EXPECT_EQ(Svn({"log", serverA.Url("a")}), RunResult::ExitedWith(1)) << captured;
    EXPECT_EQ(host.messages.size(), 1u);
}

// Two svnserve servers: B knows alice with A's password too, so A's
// password would log in at B; B's log shows who logged in.
class TwoSvnServers : public TwoServers {
protected:
    std::string aRoot = MadeFolder(sandbox.Root() + "/A");
    std::string bRoot = MadeFolder(sandbox.Root() + "/B");
    std::string aFile = sandbox.CreateRepository("A/a", {{"a.c", "int a;\n"}});
    std::string bFile = sandbox.CreateRepository("B/b", {{"b.c", "int b;\n"}});
    SvnServe serverA{aRoot, {{"alice", kPasswordA}}};
    SvnServe serverB{bRoot, {{"alice", kPasswordA}, {"bob", kPasswordB}}};
    std::string wc = sandbox.Root() + "/wc";

    static std::string MadeFolder(const std::string& path) {
        ::mkdir(path.c_str(), 0755);
        return path;
    }

    void SetUp() override {
        TwoServers::SetUp();
        LinkExternal(aFile, serverB.Url("b"));
    }

    // Checks out a with its external, logging in at A then at B.
    void CheckOut(bool saveA) {
        AnswerLogin("alice", kPasswordA, saveA);
        AnswerLogin("bob", kPasswordB);
        EXPECT_EQ(Svn({"checkout", serverA.Url("a"), wc}), RunResult::ExitedWith(0)) << captured;
        EXPECT_EQ(ReadFile(wc + "/ext/b.c"), "int b;\n");
        ASSERT_EQ(host.dialogs.size(), 2u);
        EXPECT_STREQ(host.dialogs[0].before[kRealmLine].Data,
                     ("Realm: <" + serverA.Server() + "> Quibel Test").c_str());
        EXPECT_STREQ(host.dialogs[1].before[kRealmLine].Data,
                     ("Realm: <" + serverB.Server() + "> Quibel Test").c_str());
        // B asked with no reason: nothing had been tried there.
        EXPECT_STREQ(host.dialogs[1].before[kReasonLine].Data, "");
        EXPECT_EQ(serverB.Log().find(" alice "), std::string::npos) << serverB.Log();
        EXPECT_NE(serverB.Log().find(" bob "), std::string::npos) << serverB.Log();
        EXPECT_EQ(serverA.Log().find(" bob "), std::string::npos) << serverA.Log();
        const std::string lines = ReadFile(cmdlines);
        EXPECT_EQ(lines.find(kPasswordA), std::string::npos);
        EXPECT_EQ(lines.find(kPasswordB), std::string::npos);
        EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{});
    }
};

TEST_F(TwoSvnServers, EachPasswordReachesItsOwnRealmAndSaveOffKeepsNothing) {
    CheckOut(false);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(StoreFilesHolding("alice"), std::vector<std::string>{});
    EXPECT_EQ(StoreFilesHolding("bob"), std::vector<std::string>{});

    // The next log-in to A proposes the name used last for its realm.
    host.dialogs.clear();
    AnswerLogin("alice", kPasswordA);
    EXPECT_EQ(Svn({"log", serverA.Url("a")}), RunResult::ExitedWith(0)) << captured;
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_STREQ(host.dialogs[0].before[kUserName].Data, "alice");
}

// Save on where svn's configuration keeps no plain text (the default): the
// box says so; plain text is stored for A's realm alone, or nothing is.
TEST_F(TwoSvnServers, SaveWhereSvnKeepsNoPlainTextOffersItForThatRealmOnly) {
    struct Case {
        int button;
        bool stored;
    };
    for (const Case& each : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(each.button);
        RemoveTree(wc);
        RemoveTree(sandbox.Home() + "/.subversion/auth");
        host.dialogs.clear();
        host.messages.clear();
        host.AnswerMessage(each.button);
        CheckOut(true);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].items,
                  (std::vector<std::string>{
                      "Log in", "Subversion's configuration keeps no password in plain text: svn did not store it",
                      "Store it in plain text for <" + serverA.Server() +
                          "> Quibel Test only? Otherwise it is asked again next time",
                      "Store in &plain text", "&Do not store"}));
        const auto record = UserRecord(kPasswordRecords, "<" + serverA.Server() + "> Quibel Test");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->at("username"), "alice");
        EXPECT_EQ(record->count("password") != 0, each.stored);
        if (each.stored) { EXPECT_EQ(record->at("password"), kPasswordA); }
        EXPECT_EQ(StoreFilesHolding(kPasswordB), std::vector<std::string>{});
        EXPECT_EQ(StoreFilesHolding("bob"), std::vector<std::string>{});
        EXPECT_EQ(UserRecord(kPasswordRecords, "<" + serverB.Server() + "> Quibel Test"), std::nullopt);
    }
    // Stored: svn itself logs in to A from the user's store, without a dialog.
    host.dialogs.clear();
    EXPECT_EQ(Svn({"log", serverA.Url("a")}), RunResult::ExitedWith(0)) << captured;
    EXPECT_TRUE(host.dialogs.empty());
}

// The name a realm's record is filed under is the one svn gives it, and a
// record reads back as written; a damaged one is refused.
TEST(AuthRecords, NamesAndTextAreSvnsOwn) {
    SvnSandbox sandbox;
    const std::string folder = sandbox.Root() + "/config";
    const std::string url = sandbox.CreateRepository("r");
    SvnServe server{sandbox.Root(), {{"alice", kPasswordA}}};
    const ProcessResult stored = RunProgram({"svn", "info", "--non-interactive", "--config-dir", folder,
                                             "--config-option", "servers:global:store-plaintext-passwords=yes",
                                             "--username", "alice", "--password", kPasswordA, server.Url("r")});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    const std::vector<std::string> names = FolderNames(folder + "/auth/svn.simple");
    ASSERT_EQ(names.size(), 1u);
    const std::string realm = "<" + server.Server() + "> Quibel Test";
    EXPECT_EQ(names[0], AuthFileName(realm));
    const std::string text = ReadFile(folder + "/auth/svn.simple/" + names[0]);
    const auto record = ParseAuthRecord(text);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at("svn:realmstring"), realm);
    EXPECT_EQ(record->at("password"), kPasswordA);
    EXPECT_EQ(AuthRecordText(*record), text);
    EXPECT_EQ(AuthFileName(""), "d41d8cd98f00b204e9800998ecf8427e");

    for (const char* damaged : {"", "K 8\nusername\nV 5\nalice\n", "K 9\nusername\nV 5\nalice\nEND\n",
                                "K 8\nusername\nV 50\nalice\nEND\n", "K x\nusername\nV 5\nalice\nEND\n"}) {
        SCOPED_TRACE(damaged);
        EXPECT_EQ(ParseAuthRecord(damaged), std::nullopt);
    }
}

// svn names a server in its realms with the port written out; the URL svn
// could not reach is found in an error and in an external's warning.
TEST(AuthRecords, ServersAreNamedAsSvnNamesThemInItsRealms) {
    const std::pair<std::string, std::string> servers[] = {
        {"https://host/svn/repo", "https://host:443"},    {"https://host:8443/svn", "https://host:8443"},
        {"http://user@host/x", "http://host:80"},         {"svn://127.0.0.1/repo", "svn://127.0.0.1:3690"},
        {"svn+ssh://host/repo", "svn+ssh://host"},        {"https://[::1]/svn", "https://[::1]:443"},
        {"https://[::1]:8443/svn", "https://[::1]:8443"},
    };
    for (const auto& [url, server] : servers) EXPECT_EQ(ServerOfUrl(url), server) << url;

    EXPECT_EQ(UnreachableRepository("svn: E170013: Commit failed (details follow):\n"
                                    "svn: E170013: Unable to connect to a repository at URL 'svn://h/r'\n"),
              "svn://h/r");
    EXPECT_EQ(UnreachableRepository("svn: warning: W205011: Error handling externals definition for 'x':\n"
                                    "svn: warning: W170013: Unable to connect to a repository at URL "
                                    "'https://h:1/svn/b'\nsvn: E205011: Failure\n"),
              "https://h:1/svn/b");
    EXPECT_EQ(UnreachableRepository("svn: E155007: '/x' is not a working copy\n"), "");
}

}  // namespace
}  // namespace quibel::test
