/*
 * Covers the way from a folder to usable plugins: the host's language is taken from the
 * environment, a language file is chosen beside the library and parsed into messages, and the
 * version a plugin needs is compared with what the host offers. LoadPlugins brings these together
 * and returns the plugins it could use along with a list of problems. The tests copy built
 * libraries into temporary folders so that good and bad ones can be mixed and language files added
 * or left out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/plugins.hpp"
#include "platform/files.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

TEST(LanguageFile, TranslatesEscapesAndSkipsTheHeader) {
    // Only quoted lines become messages, so the header and the bare Label are skipped. The empty
    // pair of quotes still gives a message and keeps its place, so those after it are not shifted.
    // Both kinds of line end are mixed here, and the last line has none.
    const auto messages = ParseLanguageFile(
        ".Language=English,English\r\n\"Subversion\\n%s %d item(s)?\\n\"\r\n\"say \\\"hi\\\"\\t\\\\\"\n\n"
        "\"\"\nLabel\n\"last\"");
    EXPECT_EQ(messages, (std::vector<std::string>{"Subversion\n%s %d item(s)?\n", "say \"hi\"\t\\", "", "last"}));
    EXPECT_TRUE(ParseLanguageFile("").empty());
    // Neither file exists here, so this checks how the English name is formed from the library's
    // name.
    EXPECT_EQ(LanguageFilePath("/x/plugins/quibel/quibel.so"), "/x/plugins/quibel/quibel_en.lng");
}

// The environment's locale, as the C library ranks its variables, names the
// language; what this host does not know is English.
TEST(LanguageFile, TheHostsLanguageComesFromTheLocale) {
    // A null pointer leaves the variable unset, while "" sets it to nothing. Both must pass the
    // choice on to the next variable, whereas "C" in LC_ALL decides for English even though LANG
    // names Russian.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ru_RU.UTF-8", "Russian"}, {"", "", "ru_RU.UTF-8", "Russian"},
        {"C", nullptr, "ru_RU.UTF-8", "English"},     {nullptr, "ru_RU.KOI8-R", "en_GB.UTF-8", "Russian"},
        {nullptr, nullptr, "de_DE@euro", "German"},   {nullptr, nullptr, "POSIX", "English"},
        {nullptr, nullptr, nullptr, "English"},       {nullptr, nullptr, "xx_YY.UTF-8", "English"},
    };
    // Holds copies, since setenv may invalidate what getenv returned. The optional keeps an unset
    // variable apart from an empty one.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    const auto set = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang ? c.lang : "(no LANG)"));
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        // EXPECT rather than ASSERT, so a failing case does not leave the test before the
        // variables are put back.
        EXPECT_EQ(HostLanguage(), c.language);
    }
    for (const auto& [name, value] : saved) set(name, value ? value->c_str() : nullptr);
}

TEST(LanguageFile, TheFileWhoseLanguageLineNamesTheLanguageElseEnglish) {
    test::TempFolder folder;
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "p_en.lng", ".Language=English,English\n\"one\"\n").ok());
    // This file starts with a UTF-8 byte order mark and ends its header with CR LF; neither may
    // hide the language line.
    ASSERT_TRUE(
        platform::WriteFileAtomically(folder / "p_ru.lng", "\xEF\xBB\xBF.Language=Russian,Russian\r\n\"\"\n").ok());
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "other_de.lng", ".Language=German,Deutsch\n").ok());
    const std::string library = folder / "p.so";
    EXPECT_EQ(LanguageFilePath(library, "Russian"), folder / "p_ru.lng");
    // The file is chosen by comparing the language in its header with the one asked for.
    EXPECT_EQ(LanguageFilePath(library, "English"), folder / "p_en.lng");
    // Another plugin's file is not this one's.
    EXPECT_EQ(LanguageFilePath(library, "German"), folder / "p_en.lng");
    // The language is what stands between the equals sign and the comma; the text after the comma
    // is not part of it.
    EXPECT_EQ(LanguageOfFile(".Language=Russian,Russian (x)\r\n"), "Russian");
    EXPECT_EQ(LanguageOfFile("\"no header\"\n"), "");
}

// The limit is 1.70 itself: 1.71 is already refused, and 2.0 is refused although its minor number
// is smaller, so the major number has to be compared first.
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
        // The good library gets a folder of its own, away from the two that must fail, so one call
        // has to look through several folders.
        const std::string target = std::string(name) == "fake_good.so" ? folder / "good" : folder / "bad";
        ASSERT_TRUE(platform::WriteFileAtomically(target + "/" + name, bytes.value()).ok());
    }
    ASSERT_TRUE(
        platform::WriteFileAtomically(folder / "good/fake_good_en.lng", ".Language=English,English\n\"one\"\n").ok());
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "bad/notes.so", "this is not a library").ok());

    // Given the parent folder, so the libraries are found in the folders below it.
    const PluginSet set = LoadPlugins(folder.Path());
    ASSERT_EQ(set.plugins.size(), 1u);
    EXPECT_EQ(set.plugins[0]->name, "fake_good");
    EXPECT_EQ(set.plugins[0]->messages, (std::vector<std::string>{"one"}));
    EXPECT_EQ(set.plugins[0]->number, 1);
    ASSERT_EQ(set.problems.size(), 3u);
    // True when a single problem holds both the file's name and the words. The order of the
    // problems is left open, and a reason reported for the wrong file does not count.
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
    // The first problem is printed only if there is one, since indexing an empty list would be
    // undefined.
    ASSERT_EQ(set.plugins.size(), 1u) << (set.problems.empty() ? "" : set.problems[0]);
    EXPECT_EQ(set.plugins[0]->name, "quibel");
    // A lower bound, so messages added to the plugin later do not break the test.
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
    // With no language file there are no messages, yet the plugin is still listed; the single
    // problem only tells of the missing file.
    EXPECT_TRUE(set.plugins[0]->messages.empty());
    ASSERT_EQ(set.problems.size(), 1u);
    EXPECT_NE(set.problems[0].find("no language file"), std::string::npos);
}

}  // namespace
}  // namespace quibel::console
