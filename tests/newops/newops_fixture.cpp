/*
 * Gives the tests plain strings to compare, taken from svn and from the host's record of messages,
 * and queues dialog answers in the host. The locked working copy is a real one: a commit runs in
 * the background, its hook signals through one file that it has started and waits for a second
 * one, and svn is killed in between.
 */
#include "tests/newops/newops_fixture.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/files.hpp"

extern char** environ;

namespace quibel::test {

std::string NewOpsTest::Status(const std::string& folder) {
    return sandbox.Svn({"status"}, folder.empty() ? wc : folder).out;
}

std::string NewOpsTest::Property(const std::string& name, const std::string& path) {
    // The @ at the end keeps an @ inside the path from being read as a peg revision, and
    // --no-newline leaves the value exactly as stored.
    const ProcessResult read = RunProgram({"svn", "propget", "--no-newline", name, path + "@"});
    return read.exitCode == 0 ? read.out : "";
}

std::vector<std::string> NewOpsTest::MessageTexts() const {
    std::vector<std::string> texts;
    for (const MessageCall& message : host.messages) {
        std::string text;
        // Buttons that are among the items become part of the text, as in "...Overwrite
        // it?\nOverwrite\nCancel".
        for (const std::string& item : message.items) text += (text.empty() ? "" : "\n") + item;
        texts.push_back(text);
    }
    return texts;
}

// The hook holds the commit until the test lets it go.
void NewOpsTest::LockByKilledCommit(const std::string& file) {
    const std::string repository = sandbox.Root() + "/repo";
    const std::string started = sandbox.Root() + "/hook-started";
    const std::string release = sandbox.Root() + "/hook-release";
    // The hook waits up to 600 times 0.05 s, 30 s in all, and exits with 1 either way, so the
    // commit cannot succeed.
    WriteFile(repository + "/hooks/pre-commit", "#!/bin/sh\ntouch '" + started + "'\nfor i in $(seq 600); do [ -e '" +
                                                    release + "' ] && exit 1; sleep 0.05; done\nexit 1\n");
    ASSERT_EQ(chmod((repository + "/hooks/pre-commit").c_str(), 0755), 0);
    WriteFile(Wc(file), "changed\n");
    std::vector<std::string> words = {"svn", "--non-interactive", "commit", "-m", "never", wc};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Started without waiting, because the commit has to be still running when it is killed.
    ASSERT_EQ(posix_spawnp(&child, "svn", nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 1200 && !platform::PathExists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(platform::PathExists(started)) << "the commit never reached its hook";
    // SIGKILL cannot be caught, so svn gets no chance to release its lock. waitpid then makes sure
    // that the process is gone before the lock is tested.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Lets the hook, which outlives svn, end now instead of waiting out its time.
    WriteFile(release, "");
    ASSERT_NE(RunProgram({"svn", "update", wc}).exitCode, 0) << "the working copy is not locked";
}

void NewOpsTest::AnswerWithEdit(int button, const std::string& text) {
    // text is captured by value because the host calls this later, when the caller's string may be
    // gone.
    host.AnswerDialog(button, [text](std::span<far::FarDialogItem> items) {
        for (far::FarDialogItem& item : items) {
            if (item.Type != far::DI_EDIT) continue;
            std::snprintf(item.Data, sizeof item.Data, "%s", text.c_str());
            return;
        }
        ADD_FAILURE() << "the dialog has no edit field";
    });
}

}  // namespace quibel::test
