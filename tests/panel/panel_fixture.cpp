/*
 * Drives the plugin through the host's calls and turns what it hands back into copies a test can
 * keep. SetUp fixes the environment and loads the host; Open then stores the panel handle that
 * List, Info, SetDirectory and Key act on, so it has to come first. Items are looked up by full
 * path, which is built from the folder the last Open or the test itself recorded. A prepared
 * working copy supplies entries in many different states, and TearDown closes the panel that is
 * still open.
 */
#include "tests/panel/panel_fixture.hpp"

#include <cstdlib>

#include "platform/path.hpp"

namespace quibel::test {

void PanelTest::SetUp() {
    // The environment belongs to the process, and some tests change or unset this variable, so it
    // is written afresh for each test, over any earlier value.
    setenv("SVN", "/usr/bin/svn", 1);
    // The tests of svn's runs see every listing go to svn; those of the
    // working copy's database turn it back on.
    setenv("QUIBEL_STATUS_FROM_SVN", "1", 1);
    host.Load();
}

void PanelTest::TearDown() {
    // A refused opening leaves the invalid handle here, which must not be closed. The sandbox is a
    // member and is destroyed only after TearDown, so the panel is closed before that.
    if (panel && panel != far::INVALID_HANDLE_VALUE) host.Plugin().ClosePlugin(panel);
    panel = nullptr;
}

// The new handle replaces the stored one, and TearDown closes only the stored one. A test that
// opens a second panel closes the first itself.
far::HANDLE PanelTest::Open(const std::string& where, int viewMode) {
    PanelState active = PanelState::OfFolder(where);
    active.viewMode = viewMode;
    host.SetActivePanel(active);
    panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>("svn:"));
    folder = where;
    return panel;
}

std::vector<ListedItem> PanelTest::List(int opMode) {
    std::vector<ListedItem> copies;
    const int result = host.ShowPluginPanel(
        panel,
        [&](const far::PluginPanelItem* items, int count) {
            EXPECT_GE(count, 0);
            // An empty listing has to come as a null array, not as a pointer to no items.
            if (count == 0) { EXPECT_EQ(items, nullptr); }
            for (int i = 0; i < count; ++i) {
                const far::PluginPanelItem& item = items[i];
                ListedItem copy;
                copy.fileName = item.FindData.cFileName;
                copy.attributes = item.FindData.dwFileAttributes;
                // A null description stays absent in the copy, so tests can tell it from an empty
                // text. The custom columns below are treated the same way.
                if (item.Description) copy.description = item.Description;
                for (int k = 0; k < item.CustomColumnNumber; ++k)
                    copy.columns.push_back(
                        item.CustomColumnData[k] ? std::optional<std::string>(item.CustomColumnData[k]) : std::nullopt);
                if (item.CustomColumnNumber == 0) { EXPECT_EQ(item.CustomColumnData, nullptr) << copy.fileName; }
                copy.userData = item.UserData;
                // The high half is widened to 64 bits before the shift, because shifting a 32-bit
                // value by 32 is undefined. A high half of 1 and a low half of 0 make 4294967296.
                copy.size = (std::uint64_t{item.FindData.nFileSizeHigh} << 32) | item.FindData.nFileSizeLow;
                copy.writeTime = item.FindData.ftLastWriteTime;
                EXPECT_EQ(item.Flags, 0u);
                EXPECT_EQ(item.Owner, nullptr);
                copies.push_back(copy);
            }
        },
        opMode);
    EXPECT_EQ(result, 1);
    return copies;
}

// The strings are copied out, while raw keeps the plugin's own pointers. A null title or folder
// reads as an empty string, so a test that must tell the two apart looks at raw.
PanelInfoCopy PanelTest::Info() {
    PanelInfoCopy copy;
    host.Plugin().GetOpenPluginInfo(panel, &copy.raw);
    if (copy.raw.PanelTitle) copy.title = copy.raw.PanelTitle;
    if (copy.raw.CurDir) copy.curDir = copy.raw.CurDir;
    return copy;
}

int PanelTest::SetDirectory(const char* dir) { return host.Plugin().SetDirectory(panel, dir, 0); }

int PanelTest::Key(int key, unsigned controlState) { return host.Plugin().ProcessKey(panel, key, controlState); }

void PanelTest::ShowPanel(const std::string& cursorName, std::initializer_list<const char*> selected) {
    List();
    // Items carry their full paths, so the name is completed first; ".." is passed on as it
    // stands.
    host.pluginPanel->CursorOn(cursorName == ".." ? cursorName : Full(cursorName));
    for (const char* name : selected) {
        const std::string full = Full(name);
        host.pluginPanel->Select({full.c_str()});
    }
}

std::string PanelTest::Full(const std::string& name) const { return platform::JoinPath(folder, name); }

// svn status --xml's answer for the named entries, for the helper to say.
std::string StatusXml(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Names and states go into the XML unescaped, and the whole is wrapped in single quotes, so
    // they must not contain quotes, ampersands or angle brackets.
    std::string xml = "<?xml version=\"1.0\"?><status><target path=\".\">";
    for (const auto& [name, item] : entries)
        xml += "<entry path=\"" + name + "\"><wc-status item=\"" + item +
               "\" props=\"none\" revision=\"1\"></wc-status></entry>";
    return "say '" + xml + "</target></status>\\n'";
}

std::string PanelTest::MakeMixedWorkingCopy() {
    // Some names are awkward as svn arguments: a blank, an @ that svn could take for a peg
    // revision, a leading dash that looks like an option, and letters outside ASCII.
    const std::string url = sandbox.CreateRepository("repo", {{"main.c", "int main;\n"},
                                                              {"lib.c", "lib\n"},
                                                              {"keep.c", "keep\n"},
                                                              {"gone.c", "gone\n"},
                                                              {"conf.c", "base\n"},
                                                              {"a b.c", "blank\n"},
                                                              {"v@2.c", "at\n"},
                                                              {"-dash.c", "dash\n"},
                                                              {"\xC3\xA9t\xC3\xA9.c", "summer\n"},
                                                              {"sub/inner.c", "inner\n"},
                                                              {"sub/deeper/leaf.c", "leaf\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    // A conflict: another working copy commits over the line this one changes.
    const std::string other = sandbox.Checkout(url, "other");
    WriteFile(other + "/conf.c", "theirs\n");
    sandbox.Svn({"commit", "-q", "-m", "theirs"}, other);
    // The local edit has to come after the other checkout's commit and before the update. Without
    // it the update would simply bring in "theirs" and leave no conflict; postpone keeps the
    // conflict unresolved.
    WriteFile(wc + "/conf.c", "mine\n");
    sandbox.Svn({"update", "-q", "--accept", "postpone"}, wc);

    WriteFile(wc + "/main.c", "int main(void);\n");
    WriteFile(wc + "/a b.c", "blank changed\n");
    WriteFile(wc + "/v@2.c", "at changed\n");
    WriteFile(wc + "/-dash.c", "dash changed\n");
    WriteFile(wc + "/\xC3\xA9t\xC3\xA9.c", "autumn\n");
    WriteFile(wc + "/new.c", "new\n");
    sandbox.Svn({"add", "-q", "new.c"}, wc);
    sandbox.Svn({"copy", "-q", "keep.c", "copy.c"}, wc);
    // The file is scheduled for deletion but stays on disk.
    sandbox.Svn({"delete", "-q", "--keep-local", "gone.c"}, wc);
    // Only a property changes here; the text of lib.c stays as committed.
    sandbox.Svn({"propset", "-q", "colour", "blue", "lib.c"}, wc);
    WriteFile(wc + "/notes.txt", "unversioned\n");
    WriteFile(wc + "/build.o", "ignored by the default global-ignores\n");
    WriteFile(wc + "/.SVN", "not the administrative folder\n");
    RunProgram({"mkdir", wc + "/newdir"});
    // These two changes lie below the top folder, so a listing of the top folder alone should not
    // report them as its own entries.
    WriteFile(wc + "/sub/inner.c", "inner changed\n");
    WriteFile(wc + "/sub/extra.c", "unversioned in sub\n");
    return wc;
}

const ListedItem* PanelTest::Find(const std::vector<ListedItem>& items, const std::string& name) const {
    for (const ListedItem& item : items)
        if (item.fileName == Full(name)) return &item;
    return nullptr;
}

const ListedItem& PanelTest::Item(const std::vector<ListedItem>& items, const std::string& name) const {
    // Static, because a reference to it is returned and must outlive the call. The failure
    // recorded below does not stop the test, which goes on with this empty item.
    static const ListedItem missing{};
    const ListedItem* item = Find(items, name);
    if (item != nullptr) return *item;
    ADD_FAILURE() << "no item " << name << " in the listing";
    return missing;
}

void PanelTest::ExpectNothingLeftInTmp() const {
    EXPECT_TRUE(sandbox.TmpLeftovers().empty()) << "left in TMP: " << ::testing::PrintToString(sandbox.TmpLeftovers());
}

}  // namespace quibel::test
