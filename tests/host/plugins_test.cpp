/*
 * Checks the plugin loader at three levels: parsing the text of a language file, comparing host
 * version numbers, and loading folders of real shared libraries. The loading tests fill a
 * temporary folder, or point at the one with the built plugin, and then read the returned
 * PluginSet, where plugins holds what was loaded and problems holds texts about the files that
 * fell short. One file can show up in both: a plugin without its language file still loads and is
 * also reported.
 */
#include <gtest/gtest.h>

#include "host/plugins.hpp"
#include "platform/files.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

TEST(LanguageFile, TranslatesEscapesAndSkipsTheHeader) {
    // The input mixes line ends and kinds of line: the first line is the header, Label has no
    // quotes and yields nothing, and the last line has no line end. An empty pair of quotes still
    // counts as a message, which keeps the positions of those after it: "last" stays at index 3.
    const auto messages = ParseLanguageFile(
        ".Language=English,English\r\n\"Subversion\\n%s %d item(s)?\\n\"\r\n\"say \\\"hi\\\"\\t\\\\\"\n\n"
        "\"\"\nLabel\n\"last\"");
    EXPECT_EQ(messages, (std::vector<std::string>{"Subversion\n%s %d item(s)?\n", "say \"hi\"\t\\", "", "last"}));
    EXPECT_TRUE(ParseLanguageFile("").empty());
    EXPECT_EQ(LanguageFilePath("/x/plugins/quibel/quibel.so"), "/x/plugins/quibel/quibel_en.lng");
}

TEST(VersionCheck, AcceptsUpTo170AndRefusesNewer) {
    EXPECT_TRUE(VersionSupported(far::MakeFarVersion(1, 70, 0)));
    EXPECT_TRUE(VersionSupported(far::MakeFarVersion(1, 65, 0)));
    EXPECT_FALSE(VersionSupported(far::MakeFarVersion(1, 71, 0)));
    EXPECT_FALSE(VersionSupported(far::MakeFarVersion(2, 0, 0)));
}

TEST(LoadPlugins, UsesTheGoodOnesAndNamesEachFileThatIsNot) {
    test::TempFolder folder;
    ASSERT_TRUE(platform::MakeFolder(folder / "good").ok());
    ASSERT_TRUE(platform::MakeFolder(folder / "bad").ok());
    const std::string fakes = QUIBEL_FAKE_PLUGINS;
    for (const char* name : {"fake_good.so", "fake_missing.so", "fake_newer.so"}) {
        auto bytes = platform::ReadWholeFile(fakes + "/" + name);
        ASSERT_TRUE(bytes.ok());
        const std::string target = std::string(name) == "fake_good.so" ? folder / "good" : folder / "bad";
        ASSERT_TRUE(platform::WriteFileAtomically(target + "/" + name, bytes.value()).ok());
    }
    ASSERT_TRUE(
        platform::WriteFileAtomically(folder / "good/fake_good_en.lng", ".Language=English,English\n\"one\"\n").ok());
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "bad/notes.so", "this is not a library").ok());

    // The root itself holds no library, so this also shows that plugins are found in the folders
    // below it.
    const PluginSet set = LoadPlugins(folder.Path());
    ASSERT_EQ(set.plugins.size(), 1u);
    EXPECT_EQ(set.plugins[0]->name, "fake_good");
    EXPECT_EQ(set.plugins[0]->messages, (std::vector<std::string>{"one"}));
    EXPECT_EQ(set.plugins[0]->number, 1);
    ASSERT_EQ(set.problems.size(), 3u);
    // Both texts must occur in the same problem, so a reason reported against the wrong file does
    // not pass.
    const auto mentions = [&](const std::string& file, const std::string& words) {
        for (const std::string& problem : set.problems)
            if (problem.find(file) != std::string::npos && problem.find(words) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("fake_missing.so", "missing ProcessKey"));
    EXPECT_TRUE(mentions("fake_newer.so", "needs host version 2.0"));
    EXPECT_TRUE(mentions("notes.so", "not a plugin"));
}

TEST(LoadPlugins, TheBuiltPluginLoadsWithItsLanguageFile) {
    const PluginSet set = LoadPlugins(QUIBEL_BUILT_PLUGINS);
    ASSERT_EQ(set.plugins.size(), 1u) << (set.problems.empty() ? "" : set.problems[0]);
    EXPECT_EQ(set.plugins[0]->name, "quibel");
    EXPECT_GE(set.plugins[0]->messages.size(), 6u);
    EXPECT_TRUE(set.problems.empty());
}

TEST(LoadPlugins, AMissingLanguageFileIsReportedButThePluginStays) {
    test::TempFolder folder;
    auto bytes = platform::ReadWholeFile(std::string(QUIBEL_FAKE_PLUGINS) + "/fake_good.so");
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "fake_good.so", bytes.value()).ok());
    const PluginSet set = LoadPlugins(folder.Path());
    ASSERT_EQ(set.plugins.size(), 1u);
    EXPECT_TRUE(set.plugins[0]->messages.empty());
    ASSERT_EQ(set.problems.size(), 1u);
    EXPECT_NE(set.problems[0].find("no language file"), std::string::npos);
}

}  // namespace
}  // namespace quibel::console
