#include "tests/history/history_fixture.hpp"

#include <cstdlib>

namespace quibel::test {

void HistoryTest::SetUp() {
    setenv("SVN", "/usr/bin/svn", 1);
    host.Load();
}

void HistoryTest::TearDown() {
    if (panel && panel != far::INVALID_HANDLE_VALUE) host.Plugin().ClosePlugin(panel);
    panel = nullptr;
}

std::string HistoryTest::MakeRepository() {
    repository = sandbox.Root() + "/history";
    LoadRepository(repository, SuiteHistory());
    url = "file://" + repository;
    return url;
}

far::HANDLE HistoryTest::OpenLog(const std::string& text, const std::string& folder) {
    host.SetActivePanel(PanelState::OfFolder(folder));
    const std::string command = "log " + text;
    panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>(command.c_str()));
    return panel;
}

std::vector<HistoryItem> HistoryTest::List(const std::string& cursorName) {
    far::PluginPanelItem* items = nullptr;
    int count = -1;
    EXPECT_EQ(host.Plugin().GetFindData(panel, &items, &count, 0), 1);
    far::OpenPluginInfo info{};
    host.Plugin().GetOpenPluginInfo(panel, &info);
    PanelState state;
    state.plugin = true;
    state.curDir = info.CurDir ? info.CurDir : "";
    if (info.Flags & far::OPIF_ADDDOTS) state.items.push_back({"..", true});
    std::vector<HistoryItem> copies;
    for (int i = 0; i < count; ++i) {
        const far::PluginPanelItem& item = items[i];
        HistoryItem copy;
        copy.name = item.FindData.cFileName;
        copy.folder = (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (item.Description) copy.description = item.Description;
        if (item.Owner) copy.owner = item.Owner;
        for (int k = 0; k < item.CustomColumnNumber; ++k)
            copy.columns.emplace_back(item.CustomColumnData[k] ? item.CustomColumnData[k] : "");
        copy.userData = item.UserData;
        copy.writeTime = (std::uint64_t{item.FindData.ftLastWriteTime.dwHighDateTime} << 32) |
                         item.FindData.ftLastWriteTime.dwLowDateTime;
        copies.push_back(copy);
        PanelItemSpec spec;
        spec.name = copy.name;
        spec.directory = copy.folder;
        spec.userData = copy.userData;
        state.items.push_back(spec);
    }
    state.currentItem = state.items.empty() ? 0 : (info.Flags & far::OPIF_ADDDOTS ? 1 : 0);
    if (state.items.size() == 1 && state.items[0].name == "..") state.currentItem = 0;
    if (!cursorName.empty()) state.CursorOn(cursorName);
    host.pluginPanel = state;
    host.Plugin().FreeFindData(panel, items, count);
    return copies;
}

void HistoryTest::Select(std::initializer_list<const char*> names) { host.pluginPanel->Select(names); }

std::string HistoryTest::Title() {
    far::OpenPluginInfo info{};
    host.Plugin().GetOpenPluginInfo(panel, &info);
    return info.PanelTitle ? info.PanelTitle : "";
}

std::string HistoryTest::CurDir() {
    far::OpenPluginInfo info{};
    host.Plugin().GetOpenPluginInfo(panel, &info);
    return info.CurDir ? info.CurDir : "";
}

std::string HistoryTest::LastMessage() const {
    std::string text;
    if (host.messages.empty()) return text;
    for (const std::string& item : host.messages.back().items) text += item + "\n";
    return text;
}

std::vector<std::string> NamesOf(const std::vector<HistoryItem>& items) {
    std::vector<std::string> names;
    for (const HistoryItem& item : items) names.push_back(item.name);
    return names;
}

}  // namespace quibel::test
