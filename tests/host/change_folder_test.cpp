/*
 * Covers the two steps that turn a typed cd line into a folder. PlainChangeFolderArgument takes
 * the line and gives back the unquoted argument, or nullopt if the line is not a plain cd.
 * ChangeFolderTarget then resolves such an argument against a context of current, previous and
 * home folder, or gives nullopt if the folder it needs is empty.
 */
#include <gtest/gtest.h>

#include "host/change_folder.hpp"

namespace quibel::console {
namespace {

TEST(ChangeFolder, OnlyAPlainCdIsTakenFromTheShell) {
    // An empty string and nullopt differ: "cd" alone is accepted with an empty argument, while
    // nullopt means the line is not taken.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"cd", ""},
        {"  cd   docs  ", "docs"},
        {"cd ..", ".."},
        {"cd -", "-"},
        {"cd ~/src", "~/src"},
        {"cd 'two words'", "two words"},
        {"cd \"it's\"", "it's"},
        {"cd a\\ b", "a b"},
        {"cd 'it'\\''s'", "it's"},
        {"cdrom", std::nullopt},
        {"echo cd x", std::nullopt},
        {"cd a b", std::nullopt},
        {"cd x && make", std::nullopt},
        {"cd x; ls", std::nullopt},
        {"cd $HOME", std::nullopt},
        {"cd \"$HOME\"", std::nullopt},
        {"cd `pwd`", std::nullopt},
        {"cd *", std::nullopt},
        {"cd -P x", std::nullopt},
        {"cd ~other", std::nullopt},
        {"cd 'open", std::nullopt},
        {"cd x > out", std::nullopt},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(PlainChangeFolderArgument(line), expected) << line;
}

TEST(ChangeFolder, TheTargetIsAbsoluteAndNormalized) {
    const ChangeFolderContext context{"/srv/project", "/tmp/before", "/home/user"};
    // Climbing stops at the root: /srv/project is two levels deep, so the last two steps of
    // "../../../.." stay at "/". A dash is special only as the whole argument, hence "-x" is an
    // ordinary name.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", "/home/user"},
        {"~", "/home/user"},
        {"~/src/../doc", "/home/user/doc"},
        {"-", "/tmp/before"},
        {"docs", "/srv/project/docs"},
        {"./docs//api/", "/srv/project/docs/api"},
        {"..", "/srv"},
        {"../../../..", "/"},
        {"/etc/./x/..", "/etc"},
        {"-x", "/srv/project/-x"},
    };
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(ChangeFolderTarget(argument, context), expected) << argument;
    EXPECT_EQ(ChangeFolderTarget("-", {"/a", "", "/h"}), std::nullopt);
    EXPECT_EQ(ChangeFolderTarget("~", {"/a", "/b", ""}), std::nullopt);
}

}  // namespace
}  // namespace quibel::console
