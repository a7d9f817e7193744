/*
 * Checks how panel column descriptions become usable layouts. ParseColumns pairs a list of types
 * with a list of widths by position, and its result feeds ColumnWidths, which fits the columns to
 * a number of cells, and SplitStripes, which groups them. CopyOpenPluginInfo yields the same
 * parsed columns from a plugin's panel modes. Wildcard matching is tested separately at the end.
 */
#include <gtest/gtest.h>

#include "host/columns.hpp"
#include "host/panel.hpp"

namespace quibel::console {
namespace {

TEST(Columns, ParsesTypesModifiersAndWidths) {
    // There are nine types but five widths, so the last four columns get width 0. Letters after N
    // are modifiers, whereas DM is a kind of its own and not D with a modifier.
    const std::vector<ColumnSpec> columns = ParseColumns("NOM,C3,C1,Z,D,DM,S,T,NOR", "0,3,4,0,5");
    ASSERT_EQ(columns.size(), 9u);
    EXPECT_EQ(columns[0].kind, ColumnKind::Name);
    EXPECT_TRUE(columns[0].Has('O'));
    EXPECT_TRUE(columns[0].Has('M'));
    EXPECT_FALSE(columns[0].Has('R'));
    EXPECT_EQ(columns[1].kind, ColumnKind::Custom);
    EXPECT_EQ(columns[1].custom, 3);
    EXPECT_EQ(columns[1].width, 3);
    EXPECT_EQ(columns[2].width, 4);
    EXPECT_EQ(columns[3].kind, ColumnKind::Description);
    EXPECT_EQ(columns[4].kind, ColumnKind::Date);
    EXPECT_EQ(columns[5].kind, ColumnKind::DateTime);
    EXPECT_EQ(columns[6].kind, ColumnKind::Size);
    EXPECT_EQ(columns[6].width, 0);  // no width given
    EXPECT_EQ(columns[7].kind, ColumnKind::Time);
    EXPECT_TRUE(columns[8].Has('R'));
    EXPECT_TRUE(ParseColumns("", "").empty());
}

// The expected widths plus one separator between neighbours fill the total: 17 + 3 + 4 + 17 + 5 +
// 4 = 50, and 20 + 9 + 1 = 30.
TEST(Columns, WidthZeroSharesWhatTheFixedColumnsLeave) {
    // 50 cells, four separators: fixed 3 + 4 + date 5; name and description share 34.
    const std::vector<int> widths = ColumnWidths(ParseColumns("NOM,C3,C1,Z,D", "0,3,4,0,5"), 50);
    EXPECT_EQ(widths, (std::vector<int>{17, 3, 4, 17, 5}));
    // A size without width takes its natural width.
    EXPECT_EQ(ColumnWidths(ParseColumns("N,S", "0,0"), 30), (std::vector<int>{20, 9}));
    // Nothing grows: the last column takes the rest.
    EXPECT_EQ(ColumnWidths(ParseColumns("C0", "1"), 10), (std::vector<int>{10}));
}

TEST(Columns, RepeatedNameColumnsMakeStripes) {
    EXPECT_EQ(SplitStripes(ParseColumns("NO,C0,NO,C0,NO,C0", "0,1,0,1,0,1")).size(), 3u);
    EXPECT_EQ(SplitStripes(ParseColumns("N,N,N", "")).size(), 3u);
    // With a single name column there is nothing to split, so the column before the name stays in
    // the same stripe as the one after it.
    const auto single = SplitStripes(ParseColumns("C0,NO,C1", "1,0,8"));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].size(), 3u);
}

TEST(OpenPluginInfoCopy, TakesModesTitlesAndTheStartModeDigit) {
    static const char* const titles[] = {"S", "Name", "Revision"};
    far::PanelMode modes[5]{};
    // Only mode 4 is filled in. Modes 0 to 3 stay zeroed, so the copy has to cope with null column
    // strings and still return five modes.
    modes[4].ColumnTypes = "C0,NO,C1";
    modes[4].ColumnWidths = "1,0,8";
    modes[4].ColumnTitles = titles;
    modes[4].StatusColumnTypes = "NOR,C1,S,D,T";
    modes[4].StatusColumnWidths = "0,4,5,5,5";
    modes[4].FullScreen = 1;
    far::OpenPluginInfo info{};
    info.Flags = far::OPIF_ADDDOTS | far::OPIF_REALNAMES;
    info.PanelTitle = "SVN:/work";
    info.CurDir = "/work";
    info.PanelModesArray = modes;
    info.PanelModesNumber = 5;
    // The start mode is a character, not a number: '4' becomes 4, and a zero becomes -1, as
    // checked at the end.
    info.StartPanelMode = '4';
    const PluginPanelInfo copy = CopyOpenPluginInfo(info);
    EXPECT_EQ(copy.title, "SVN:/work");
    EXPECT_EQ(copy.curDir, "/work");
    EXPECT_EQ(copy.startMode, 4);
    ASSERT_EQ(copy.modes.size(), 5u);
    EXPECT_TRUE(copy.modes[4].fullScreen);
    EXPECT_EQ(copy.modes[4].columns[2].title, "Revision");
    EXPECT_EQ(copy.modes[4].statusColumns.size(), 5u);
    info.StartPanelMode = 0;
    EXPECT_EQ(CopyOpenPluginInfo(info).startMode, -1);
}

TEST(Wildcards, MatchWithStarAndQuestionMarkIgnoringCase) {
    // The pattern must cover the whole name, which is why "*.c" fails on "main.cpp". A star may
    // also match nothing, as with the empty name.
    EXPECT_TRUE(WildcardMatch("*.c", "Main.C"));
    EXPECT_TRUE(WildcardMatch("a?c*", "abcdef"));
    EXPECT_FALSE(WildcardMatch("*.c", "main.cpp"));
    EXPECT_TRUE(WildcardMatch("*", ""));
}

}  // namespace
}  // namespace quibel::console
