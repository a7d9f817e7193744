// The repository check (Shift+F7) against real servers that want a log-in
// or a decision on their certificate: the repeated run is read whole, every
// time the check is made.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "svn/login_dialog.hpp"
#include "tests/panel/panel_fixture.hpp"
#include "tests/support/svn_servers.hpp"

namespace quibel::test {
namespace {

constexpr char kPassword[] = "s3cr3t-Pw";
// The log-in dialog's items.
constexpr int kUserName = login_dialog::kUserName, kPasswordItem = login_dialog::kPassword,
              kLoginOk = login_dialog::kOk;
// The certificate box's buttons.
constexpr int kAcceptOnce = 1;

class ServerCheckTest : public PanelTest {
protected:
    // A working copy of the served repository, checked out without keeping
    // the log-in; b.c is then changed in the repository, gone.c deleted and
    // lost.c removed here.
    std::string MakeWorkingCopy(const std::string& url, std::vector<std::string> access) {
        const std::string fileUrl =
            sandbox.CreateRepository("repo", {{"a.c", "a\n"}, {"b.c", "b\n"}, {"gone.c", "g\n"}, {"lost.c", "l\n"}});
        const std::string wc = sandbox.Root() + "/wc";
        std::vector<std::string> checkout = {"checkout",   "-q",    "--non-interactive", "--no-auth-cache",
                                             "--username", "alice", "--password",        kPassword};
        checkout.insert(checkout.end(), access.begin(), access.end());
        checkout.insert(checkout.end(), {url, wc});
        EXPECT_EQ(sandbox.Svn(checkout).exitCode, 0);
        const std::string other = sandbox.Checkout(fileUrl, "other");
        WriteFile(other + "/b.c", "changed in the repository\n");
        sandbox.Svn({"commit", "-q", "-m", "newer"}, other);
        sandbox.Svn({"delete", "-q", "gone.c"}, wc);
        RunProgram({"rm", wc + "/lost.c"});
        return wc;
    }

    void AnswerLogin() {
        host.AnswerDialog(kLoginOk, [](std::span<far::FarDialogItem> items) {
            std::snprintf(items[kUserName].Data, sizeof items[kUserName].Data, "alice");
            std::snprintf(items[kPasswordItem].Data, sizeof items[kPasswordItem].Data, "%s", kPassword);
        });
    }

    // Shift+F7, twice, each prepared by answer: every entry keeps its state
    // and b.c is out of date; no box says the answer could not be read.
    void ExpectTwoChecksAfter(const std::function<void()>& answer) {
        for (int check = 0; check < 2; ++check) {
            SCOPED_TRACE(check == 0 ? "the first check" : "the second check");
            host.messages.clear();
            host.dialogs.clear();
            answer();
            ASSERT_EQ(Key(far::VK_F7, far::PKF_SHIFT), 1);
            const std::vector<ListedItem> items = List();
            // The first check is repeated after the log-in.
            if (check == 0) { EXPECT_EQ(host.dialogs.size(), 1u); }
            for (const MessageCall& message : host.messages)
                for (const std::string& line : message.items) EXPECT_EQ(line.find("read XML"), std::string::npos);
            const std::pair<const char*, const char*> expected[] = {
                {"a.c", "Normal"}, {"b.c", "Out of date"}, {"gone.c", "Deleted"}, {"lost.c", "Missing"}};
            for (const auto& [name, description] : expected) {
                const ListedItem* item = Find(items, name);
                ASSERT_NE(item, nullptr) << name;
                EXPECT_EQ(item->description, description) << name;
            }
            // Whether the log-in is asked for again is the log-in's own matter.
            host.dialogScript.clear();
        }
        ExpectNothingLeftInTmp();
    }
};

TEST_F(ServerCheckTest, CheckAfterALogIn) {
    SvnServe server(sandbox.Root(), {{"alice", kPassword}});
    const std::string wc = MakeWorkingCopy(server.Url("repo"), {});
    Open(wc);
    EXPECT_EQ(Item(List(), "b.c").description, "Normal");
    ExpectTwoChecksAfter([&] { AnswerLogin(); });
}

TEST_F(ServerCheckTest, CheckAfterACertificateAnswerAndALogIn) {
    unsetenv("SVN");
    HttpsSvnServer server(sandbox.Root(), {{"alice", kPassword}});
    const std::string wc = MakeWorkingCopy(server.Url("repo"), {"--trust-server-cert-failures=unknown-ca,cn-mismatch"});
    Open(wc);
    EXPECT_EQ(Item(List(), "b.c").description, "Normal");
    bool first = true;
    ExpectTwoChecksAfter([&] {
        // The certificate is asked about once for the server.
        if (first) host.AnswerMessage(kAcceptOnce);
        first = false;
        AnswerLogin();
    });
}

}  // namespace
}  // namespace quibel::test
