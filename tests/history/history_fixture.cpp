/*
 * Drives the plugin through its exported calls, as the host would, for tests of the history panel.
 * A test makes a repository, opens a log on it and then lists and acts on the result. OpenLog
 * keeps the handle that List, Title and CurDir use and TearDown closes. List also places the
 * cursor, so it comes before an action on an item.
 */
#include "tests/history/history_fixture.hpp"

#include <cstdlib>

namespace quibel::test {

void HistoryTest::SetUp() {
    // Undoes a replacement svn set by an earlier test, since the environment belongs to the whole
    // process.
    setenv("SVN", "/usr/bin/svn", 1);
    host.Load();
}

void HistoryTest::TearDown() {
    // A failed open leaves INVALID_HANDLE_VALUE, which is no panel to close.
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
    // The command text travels as an integer holding its address, so the string must live until
    // the call returns.
    panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>(command.c_str()));
    return panel;
}

std::vector<HistoryItem> HistoryTest::List(const std::string& cursorName) {
    std::vector<HistoryItem> copies;
    const auto copy = [&](const far::PluginPanelItem* items, int count) {
        for (int i = 0; items && i < count; ++i) {
            const far::PluginPanelItem& item = items[i];
            HistoryItem entry;
            entry.name = item.FindData.cFileName;
            entry.folder = (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (item.Description) entry.description = item.Description;
            if (item.Owner) entry.owner = item.Owner;
            // A null column becomes an empty string and is not skipped, so column numbers stay the
            // same.
            for (int k = 0; k < item.CustomColumnNumber; ++k)
                entry.columns.emplace_back(item.CustomColumnData[k] ? item.CustomColumnData[k] : "");
            entry.userData = item.UserData;
            // Widened to 64 bits before the shift, which would otherwise push the high half out.
            entry.writeTime = (std::uint64_t{item.FindData.ftLastWriteTime.dwHighDateTime} << 32) |
                              item.FindData.ftLastWriteTime.dwLowDateTime;
            copies.push_back(std::move(entry));
        }
    };
    EXPECT_EQ(host.ShowPluginPanel(panel, copy), 1);
    PanelState& state = *host.pluginPanel;
    // The cursor starts on the newest revision (after ".."), as the host puts
    // it on the first item of a new listing.
    const bool dots = !state.items.empty() && state.items[0].name == "..";
    // A listing with nothing but ".." keeps index 0, the only valid one.
    state.currentItem = dots && state.items.size() > 1 ? 1 : 0;
    if (!cursorName.empty()) state.CursorOn(cursorName);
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
