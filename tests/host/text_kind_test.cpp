// Texts told apart by their content: what counts as a unified diff.
#include <gtest/gtest.h>

#include <string>

#include "host/text_kind.hpp"

namespace quibel::console {
namespace {

std::string Lines(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    return text;
}

TEST(TextKind, ADiffIsRecognisedByItsHeadersNearTheStart) {
    const std::string hunk = "--- a.txt\t(revision 3)\n+++ a.txt\t(working copy)\n@@ -1 +1 @@\n-old\n+new\n";
    struct Case {
        std::string text;
        TextKind kind;
    };
    const Case cases[] = {
        {"Index: a.txt\n===================================================================\n" + hunk,
         TextKind::UnifiedDiff},
        {hunk, TextKind::UnifiedDiff},                                    // without svn's Index line
        {"--- a\r\n+++ b\r\n@@ -1 +1 @@\r\n", TextKind::UnifiedDiff},     // CR LF line ends
        {"--- a\n+++ b\n@@ -1 +1 @@", TextKind::UnifiedDiff},             // no final line end
        {Lines(150, "r12 | a log entry") + hunk, TextKind::UnifiedDiff},  // after a log's first entries
        {Lines(250, "r12 | a log entry") + hunk, TextKind::Plain},        // too far down
        {"--- a\n+++ b\nno hunk\n", TextKind::Plain},
        {"--- a\nsomething\n+++ b\n@@ -1 +1 @@\n", TextKind::Plain},  // the headers apart
        {"+ one\n- two\n@@ x\n", TextKind::Plain},
        {"", TextKind::Plain},
    };
    for (const Case& c : cases) EXPECT_EQ(RecognizeText(c.text), c.kind) << c.text.substr(0, 80);
}

}  // namespace
}  // namespace quibel::console
