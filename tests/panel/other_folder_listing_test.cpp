// The panel on working copy A while the process's current folder is in
// working copy B, with an svn that warns on standard error before it runs:
// the statuses are A's, as without the warning, and the listing leaves the
// process's current folder where it was.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "tests/panel/panel_fixture.hpp"

namespace quibel::test {

TEST_F(PanelTest, ListingReadsThePanelsFolderPastSvnsWarning) {
    const std::string a = MakeMixedWorkingCopy();
    const std::string b = sandbox.Root() + "/other";  // the same repository's other checkout
    WriteFile(b + "/keep.c", "changed in B only\n");
    WriteFile(b + "/main.c", "int main;\n");
    const std::string script = sandbox.Root() + "/warning-svn";
    WriteFile(script, "#!/bin/sh\necho 'svn: warning: cannot set LC_CTYPE locale' >&2\nexec svn \"$@\"\n");
    ASSERT_EQ(RunProgram({"chmod", "+x", script}).exitCode, 0);

    // The description of every item, without the warning and then with it.
    std::vector<std::vector<std::pair<std::string, std::string>>> listings;
    for (const std::string& svn : {std::string("/usr/bin/svn"), script}) {
        SCOPED_TRACE(svn);
        setenv("SVN", svn.c_str(), 1);
        Open(a);
        ASSERT_TRUE(platform::ChangeFolder(b).ok());
        auto& listing = listings.emplace_back();
        for (const ListedItem& item : List()) listing.emplace_back(item.fileName, item.description.value_or("-"));
        EXPECT_EQ(platform::CurrentFolder().value(), b);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.editors.empty());
        host.Plugin().ClosePlugin(panel);
        panel = nullptr;
    }
    EXPECT_EQ(listings[1], listings[0]);
    const auto described = [&](const std::string& name) {
        for (const auto& [fileName, description] : listings[1])
            if (fileName == Full(name)) return description;
        return std::string("(not listed)");
    };
    // A's states, not B's.
    EXPECT_EQ(described("main.c"), "Modified");
    EXPECT_EQ(described("notes.txt"), "Unversioned");
    EXPECT_EQ(described("conf.c"), "Conflicted");
    EXPECT_EQ(described("keep.c"), "Normal");
    ExpectNothingLeftInTmp();
}

}  // namespace quibel::test
