/*
 * Carries out the copy, move, rename, make-folder and delete keys on the active panel.
 * HandleFileOperationKey looks the key up in a table and runs its command, which gathers names
 * from the panel, asks for a path or a confirmation, and does the work. Copy, move, rename and
 * delete go through RunOperation, which holds the panels' watcher, hands the operation a
 * ConsoleQuestions object, and has the panels read again before selection or cursor is touched.
 * ConsoleQuestions is how the work talks back: it asks about existing targets, errors and full
 * folders, and its Continue shows ProgressWindow and looks for Escape. Names exist in two forms,
 * the panel's own and the one relative to its folder, and both lists must stay in the same order.
 */
#include "host/file_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "host/app.hpp"
#include "host/change_folder.hpp"
#include "host/dialog.hpp"
#include "host/message_box.hpp"
#include "host/text_width.hpp"
#include "platform/environment.hpp"
#include "platform/path.hpp"

namespace quibel::console {

using namespace far;

namespace {

// Work that ends within this time never puts up a progress window, so short operations do not make
// the screen flash.
constexpr auto kQuietTime = std::chrono::milliseconds(500);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Shorter than the redraw interval, so that Escape is noticed sooner than the picture changes.
constexpr auto kKeyPollInterval = std::chrono::milliseconds(30);

// Divides by 1024 until the value is below it or the units run out: 1536 gives "1.5 KB", while
// 2048 TB stays in TB because there is no larger unit. Plain bytes are shown without a decimal.
std::string SizeText(std::uint64_t bytes) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) value /= 1024, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
    return text;
}

// 1234567 -> "1,234,567".
std::string GroupedDigits(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    // A comma goes in wherever the number of digits still to come is a multiple of three. For the
    // seven digits of 1234567 that is before index 1 (six left) and index 4 (three left); the test
    // for i > 0 keeps a comma from leading a number such as 123456.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// "1,234 bytes  2027-01-02 19:40:11", the size right-aligned in sizeWidth:
// what tells two versions of a file apart.
std::string SizeAndTimeText(const platform::NodeStatus& status, std::size_t sizeWidth) {
    const std::string digits = GroupedDigits(status.size);
    // The subtraction is unsigned, so the comparison comes first: a number wider than sizeWidth
    // gets no padding instead of a huge count.
    const std::string padding(sizeWidth > digits.size() ? sizeWidth - digits.size() : 0, ' ');
    const auto seconds = static_cast<std::time_t>(status.writeTime.seconds);
    char when[32] = "";
    // localtime returns null for a time it cannot represent; the text then stays empty and only
    // the size is shown.
    if (const std::tm* local = std::localtime(&seconds)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
    // Both unit texts are eight characters wide, so the times line up even when one of the two
    // files is a single byte long.
    return padding + digits + (status.size == 1 ? " byte   " : " bytes  ") + when;
}

// The names an operation works on: the selection, else the cursor item, as
// the panel holds them (a plugin panel of real names may give full paths).
std::vector<std::string> OperationNames(const Panel& panel) {
    std::vector<std::string> names;
    for (const PanelEntry& entry : panel.Entries())
        if (entry.selected && !entry.dots) names.push_back(entry.name);
    // The cursor item counts only when nothing is selected, and ".." is never taken. The result
    // can therefore be empty, which callers treat as nothing to do.
    if (names.empty() && panel.CursorEntry() && !panel.CursorEntry()->dots) names.push_back(panel.CursorEntry()->name);
    return names;
}

// An item's name relative to the folder the operation works in; nullopt for
// a full path that lies elsewhere, which a plan from that folder cannot take.
std::optional<std::string> NameInFolder(const std::string& folder, const std::string& name) {
    if (!platform::IsAbsolutePath(name)) return name;
    // Compared as text, without resolving links. Only items directly in the folder pass; one in a
    // subfolder has another folder part and gives nullopt.
    if (platform::FolderPart(name) != platform::JoinPath(folder, "")) return std::nullopt;
    return std::string(platform::FileNamePart(name));
}

// The names relative to the panel's folder; nullopt, after saying so, when one is not in it.
std::optional<std::vector<std::string>> NamesInFolder(App& app, const std::string& title,
                                                      const std::vector<std::string>& names) {
    const std::string folder = app.ActivePanel().Folder();
    std::vector<std::string> relative;
    relative.reserve(names.size());
    // All or nothing: a single item from elsewhere refuses the whole operation before the user is
    // asked anything. The result keeps the order of names, which Deselect relies on later.
    for (const std::string& name : names) {
        std::optional<std::string> inFolder = NameInFolder(folder, name);
        if (!inFolder) {
            ShowError(app.TheConsole(), title, {"The item is not in the panel's folder:", name});
            return std::nullopt;
        }
        relative.push_back(std::move(*inFolder));
    }
    return relative;
}

// The panel's own name for the entry called name in its folder.
std::string EntryNameFor(const Panel& panel, const std::string& name) {
    if (!panel.IsPlugin()) return name;
    // The reverse of NameInFolder: a plugin panel may list an item under its full path, so each
    // entry is reduced to its relative form and compared. When none matches, the name is returned
    // as it came.
    for (const PanelEntry& entry : panel.Entries())
        if (NameInFolder(panel.Folder(), entry.name) == name) return entry.name;
    return name;
}

std::string ItemsText(const std::vector<std::string>& names) {
    return names.size() == 1 ? "\"" + names.front() + "\"" : std::to_string(names.size()) + " items";
}

// What differs between the path prompts. The history name is a bare pointer, so it must outlive
// the dialog; the callers pass string literals. Copy and move use different names and so keep
// separate lists of earlier paths.
struct PathDialog {
    std::string title;
    std::string prompt;
    std::string initial;
    std::string okLabel;
    const char* history;
};

// A dialog with one path field; nullopt when cancelled.
std::optional<std::string> AskPath(App& app, const PathDialog& dialog) {
    constexpr int kWidth = 76;
    // The positions matter: the field is read back from items[2], and the result of Run is
    // compared with 3, the index of the accepting button. Inserting an item means changing both,
    // as well as the count given to the dialog.
    FarDialogItem items[5]{};
    items[0].Type = DI_DOUBLEBOX;
    items[0].X1 = 3, items[0].Y1 = 1, items[0].X2 = kWidth - 4, items[0].Y2 = 6;
    std::snprintf(items[0].Data, sizeof items[0].Data, "%s", dialog.title.c_str());
    items[1].Type = DI_TEXT;
    items[1].X1 = 5, items[1].Y1 = 2;
    std::snprintf(items[1].Data, sizeof items[1].Data, "%s", dialog.prompt.c_str());
    items[2].Type = DI_EDIT;
    items[2].X1 = 5, items[2].Y1 = 3, items[2].X2 = kWidth - 6;
    // The initial text is selected when the field gets the focus, so typing replaces it at once.
    items[2].Flags = DIF_HISTORY | DIF_SELECTONENTRY;
    items[2].History = dialog.history;
    items[2].Focus = 1;
    // A path too long for the field is cut here, which leaves the field full. The length check
    // after the dialog then refuses it unless the user has shortened it.
    std::snprintf(items[2].Data, sizeof items[2].Data, "%s", dialog.initial.c_str());
    items[3].Type = DI_BUTTON, items[3].Y1 = 5, items[3].Flags = DIF_CENTERGROUP, items[3].DefaultButton = 1;
    std::snprintf(items[3].Data, sizeof items[3].Data, "%s", dialog.okLabel.c_str());
    items[4].Type = DI_BUTTON, items[4].Y1 = 5, items[4].Flags = DIF_CENTERGROUP;
    std::strcpy(items[4].Data, "Cancel");
    DialogRun run(app.TheConsole(), app.History(), DialogRequest{-1, -1, kWidth, 8, items, 5, nullptr, 0});
    // Any result other than the accepting button counts as a cancel.
    if (run.Run() != 3) return std::nullopt;
    // The dialog leaves the edited text in the item itself. strnlen keeps the read inside the
    // array even if no terminator is found.
    const std::string typed(items[2].Data, strnlen(items[2].Data, sizeof items[2].Data));
    // A full field may have lost its end: acting on the rest would pick another path.
    if (typed.size() + 1 >= sizeof items[2].Data) {
        // A text that exactly fills the field looks the same as one that was cut, so both are
        // refused.
        ShowError(app.TheConsole(), dialog.title, {"The path is too long for the field."});
        return std::nullopt;
    }
    return typed;
}

// Unselects the items done in whole, in one pass over the panel.
void Deselect(Panel& panel, const std::vector<std::string>& names, const OperationOutcome& outcome) {
    // The set holds views into names, which must stay alive and unchanged until the loop over the
    // panel is done. Completed flags are matched to names by index, but names to entries by text,
    // because the panel has been read again since and its indexes may have moved.
    std::unordered_set<std::string_view> done;
    done.reserve(names.size());
    for (std::size_t i = 0; i < names.size() && i < outcome.completed.size(); ++i)
        if (outcome.completed[i]) done.insert(names[i]);
    if (done.empty()) return;
    const auto& entries = panel.Entries();
    for (int index = 0; index < static_cast<int>(entries.size()); ++index)
        if (entries[static_cast<std::size_t>(index)].selected &&
            done.count(entries[static_cast<std::size_t>(index)].name))
            panel.SetSelected(index, false);
}

// Runs an operation with the panels' watcher held: the host's own changes
// wake nobody while it works, and it reads the panels again (a plugin panel
// too, which cannot see the change itself) once it is done.
// unchanged, asked once the work is done: a panel the operation did not change.
template <class Operation>
OperationOutcome RunOperation(App& app, const char* progressTitle, Operation operation,
                              const std::function<const Panel*()>& unchanged = {}) {
    OperationOutcome outcome;
    {
        // The inner block ends before the panels are read again, so by then the hold is released
        // and the questions object, with its progress window, is gone.
        PanelWatcher::Hold hold(app.Watcher());
        ConsoleQuestions questions(app.TheConsole(), progressTitle);
        outcome = operation(questions);
    }
    // The callback runs only now, so it judges paths as they are after the work. A null result
    // exempts no panel from the reading.
    app.RereadAfterFileOperation(unchanged ? unchanged() : nullptr);
    return outcome;
}

// Whether inner is folder or lies below it, links resolved; true when either cannot be resolved.
bool WithinFolder(std::string_view inner, const std::string& folder) {
    // An empty folder part means a path relative to the current directory, hence the ".".
    const auto resolvedInner = platform::CanonicalPath(std::string(inner.empty() ? "." : inner));
    const auto resolvedFolder = platform::CanonicalPath(folder);
    // An unresolved path counts as inside, which costs the caller one more reading of the panel
    // instead of leaving it out of date. Both paths are brought to the same form with JoinPath
    // before the prefix test.
    return !resolvedInner || !resolvedFolder ||
           platform::JoinPath(resolvedInner.value(), "").starts_with(platform::JoinPath(resolvedFolder.value(), ""));
}

// A path typed into a field, `~` expanded.
std::string TypedPath(const std::string& typed) {
    return ExpandHome(typed, platform::GetEnvironment("HOME").value_or(std::string()));
}

// Says what was left undone; silent when everything was done.
void ReportOutcome(Console& console, const std::string& title, const char* doneVerb, const OperationOutcome& outcome) {
    const int total = static_cast<int>(outcome.completed.size());
    if (outcome.CompletedCount() == total) return;
    // With five items of which three were done, one was skipped and the rest were not reached, a
    // copy reports "Copied 3 of 5 items.", "1 skipped." and "Stopped before the end."
    std::vector<std::string> lines{std::string(doneVerb) + " " + std::to_string(outcome.CompletedCount()) + " of " +
                                   std::to_string(total) + (total == 1 ? " item." : " items.")};
    if (outcome.skipped > 0) lines.push_back(std::to_string(outcome.skipped) + " skipped.");
    if (outcome.stopped) lines.emplace_back("Stopped before the end.");
    RunMessage(console, MessageSpec{title, lines, {"OK"}, outcome.skipped > 0, false});
}

// The other panel's folder, when it names one, else the panel's own.
std::string DefaultDestination(App& app) {
    const std::string other = app.PassivePanel().Folder();
    // The other panel may be showing something that is not a directory on disk, so its folder is
    // checked before it is offered.
    const std::string folder = platform::IsDirectory(other) ? other : app.ActivePanel().Folder();
    return platform::JoinPath(folder, "");
}

// Copy and move share every step and differ only in wording, in the function that does the work
// and in which panels are read again. The plan is made in full before anything runs, so a
// destination that cannot be planned is reported with no item touched.
void RunTransfer(App& app, TransferKind kind) {
    Panel& panel = app.ActivePanel();
    const std::vector<std::string> names = OperationNames(panel);
    if (names.empty()) return;
    const bool copy = kind == TransferKind::Copy;
    const std::string title = copy ? "Copy" : "Rename or move";
    const auto relative = NamesInFolder(app, title, names);
    if (!relative) return;
    const auto destination =
        AskPath(app, PathDialog{title, (copy ? "Copy " : "Rename or move ") + ItemsText(*relative) + " to:",
                                DefaultDestination(app), copy ? "Copy" : "Move", copy ? "Copy" : "Move"});
    if (!destination) return;
    auto plan = PlanTransfers(panel.Folder(), *relative, TypedPath(*destination), kind);
    if (!plan) return ShowError(app.TheConsole(), title, {plan.error().Describe()});
    // A copy changes only where it goes: the panel it comes from is read again
    // only when that is its own folder or one below it.
    const OperationOutcome outcome = RunOperation(
        app, copy ? "Copying" : "Moving",
        [&](OperationQuestions& questions) {
            return copy ? CopyItems(plan.value(), questions) : MoveItems(plan.value(), questions);
        },
        [&]() -> const Panel* {
            // A move never exempts the panel, since it takes items out of it. For a copy the
            // folder of the first target stands for the whole plan: from /a to /b the panel
            // showing /a is left alone, while from /a to /a/sub it is read again.
            const bool elsewhere =
                copy && !plan->empty() && !WithinFolder(platform::FolderPart(plan->front().target), panel.Folder());
            return elsewhere ? &panel : nullptr;
        });
    // This takes the panel's own names, not the relative ones, because entries are matched by the
    // text they hold. Items that were not completed stay selected, so the user can try them again.
    Deselect(panel, names, outcome);
    ReportOutcome(app.TheConsole(), title, copy ? "Copied" : "Moved", outcome);
}

// Works on the cursor item alone, whatever is selected. It is a move with a plan for one name, so
// a typed path with a folder in it is accepted too.
void RunRenameInPlace(App& app) {
    Panel& panel = app.ActivePanel();
    const PanelEntry* entry = panel.CursorEntry();
    if (!entry || entry->dots) return;
    // Copied out of the entry, which belongs to the panel and may not survive the reading that
    // follows the operation.
    const std::string entryName = entry->name;
    const auto inFolder = NamesInFolder(app, "Rename", {entryName});
    if (!inFolder) return;
    const std::string name = inFolder->front();
    const auto typed = AskPath(app, PathDialog{"Rename", "Rename \"" + name + "\" to:", name, "Rename", "Rename"});
    // An empty or unchanged name ends the command quietly, as a cancel does.
    if (!typed || typed->empty() || *typed == name) return;
    auto plan = PlanTransfers(panel.Folder(), {name}, TypedPath(*typed), TransferKind::Move);
    if (!plan) return ShowError(app.TheConsole(), "Rename", {plan.error().Describe()});
    const OperationOutcome outcome = RunOperation(
        app, "Renaming", [&](OperationQuestions& questions) { return MoveItems(plan.value(), questions); });
    // The cursor follows the item only if the move was completed and the target lies directly in
    // the panel's folder. RunOperation has already read the panel again, so the new name can be
    // found in it.
    const std::string& target = plan->front().target;
    if (outcome.CompletedCount() == 1 && platform::FolderPart(target) == platform::JoinPath(panel.Folder(), ""))
        panel.SetCursorByName(EntryNameFor(panel, std::string(platform::FileNamePart(target))));
    ReportOutcome(app.TheConsole(), "Rename", "Renamed", outcome);
}

// Does not use RunOperation: there is one call, with no progress to show and no questions to
// answer, so it asks for the new reading itself.
void RunMakeFolder(App& app) {
    Panel& panel = app.ActivePanel();
    const auto typed = AskPath(app, PathDialog{"Make folder", "Create the folder:", "", "OK", "NewFolder"});
    if (!typed || typed->empty()) return;
    const std::string expanded = TypedPath(*typed);
    // The test comes after `~` is expanded, so a path in the home folder counts as absolute.
    // Anything else is taken from the panel's folder, not from the current directory.
    const std::string path = expanded.front() == '/' ? expanded : platform::JoinPath(panel.Folder(), expanded);
    if (auto made = platform::MakeFolders(path); !made)
        return ShowError(app.TheConsole(), "Make folder", {"Cannot create the folder", made.error().Describe()});
    app.RereadAfterFileOperation();
    // Only the first part of a relative path appears in this panel: for "a/b/c" the cursor goes to
    // "a". Without a slash, find returns npos and the whole name is used. The panel must be read
    // again first, or the new entry would not be there.
    if (expanded.front() != '/') panel.SetCursorByName(EntryNameFor(panel, expanded.substr(0, expanded.find('/'))));
}

void RunDelete(App& app) {
    Panel& panel = app.ActivePanel();
    const std::vector<std::string> names = OperationNames(panel);
    if (names.empty()) return;
    const auto relative = NamesInFolder(app, "Delete", names);
    if (!relative) return;
    const int answer = RunMessage(
        app.TheConsole(),
        MessageSpec{
            "Delete", {"Do you wish to delete", ItemsText(*relative) + "?"}, {"&Delete", "&Cancel"}, true, false});
    // 0 is the index of the Delete button; any other result leaves the files alone.
    if (answer != 0) return;
    std::vector<std::string> paths;
    paths.reserve(relative->size());
    // Built in the order of names, so that the completed flags that come back fit that list in
    // Deselect.
    for (const std::string& name : *relative) paths.push_back(platform::JoinPath(panel.Folder(), name));
    const OperationOutcome outcome =
        RunOperation(app, "Deleting", [&](OperationQuestions& questions) { return DeleteItems(paths, questions); });
    Deselect(panel, names, outcome);
    ReportOutcome(app.TheConsole(), "Delete", "Deleted", outcome);
}

// One key and its command. The command is a plain function pointer, so a lambda in the table
// cannot capture and gets what it needs from app.
struct FileKey {
    int vk;
    unsigned mods;
    void (*run)(App& app);
};

// The modifiers are part of the match, which is how F6 and Shift+F6 lead to different commands.
const FileKey kFileKeys[] = {
    {VK_F5, 0, [](App& app) { RunTransfer(app, TransferKind::Copy); }},
    {VK_F6, 0, [](App& app) { RunTransfer(app, TransferKind::Move); }},
    {VK_F6, PKF_SHIFT, RunRenameInPlace},
    {VK_F7, 0, RunMakeFolder},
    {VK_F8, 0, RunDelete},
};

}  // namespace

// True means the key belongs to this table, even if the command was refused, cancelled or had
// nothing to work on. False leaves the key to the caller.
bool HandleFileOperationKey(App& app, const Key& key) {
    const auto found = std::find_if(std::begin(kFileKeys), std::end(kFileKeys),
                                    [&](const FileKey& fileKey) { return key.Is(fileKey.vk, fileKey.mods); });
    if (found == std::end(kFileKeys)) return false;
    // A plugin panel whose items are the real files of its folder is worked on as a file panel.
    const Panel& panel = app.ActivePanel();
    // Checked after the lookup, so that the error appears only for keys that would have started an
    // operation.
    if (panel.IsPlugin() && !panel.HasRealNames()) {
        ShowError(app.TheConsole(), "Error", {"This panel does not support this operation."});
        return true;
    }
    found->run(app);
    return true;
}

// --- Progress ------------------------------------------------------------------------------

void ProgressWindow::Draw(Grid& grid) {
    // The box is centred and at most 72 columns wide. On a screen of 80 by 25 that gives left 4,
    // top 8 and an inner width of 62. The lower bounds keep positions and widths usable on a very
    // small screen.
    const int width = std::min(grid.Columns(), 72);
    const int height = 9;
    const int left = std::max(0, (grid.Columns() - width) / 2);
    const int top = std::max(0, (grid.Rows() - height) / 2);
    const int inner = std::max(1, width - 10);
    grid.Fill(top, left, height, width, U' ', Color::DialogText);
    grid.Box(top + 1, left + 3, height - 2, width - 6, Color::DialogBox, true);
    const std::string title = " " + title_ + " ";
    grid.Text(top + 1, left + (width - TextWidth(title)) / 2, title, Color::DialogBox, width - 8);
    // The end of a long path says most.
    grid.TextPadded(top + 2, left + 5, KeepEnd(progress_.current, inner), Color::DialogText, inner);
    const std::string files =
        "Files: " + std::to_string(progress_.filesDone) + " of " + std::to_string(progress_.filesTotal);
    const std::string bytes = "Bytes: " + SizeText(progress_.bytesDone) + " of " + SizeText(progress_.bytesTotal);
    grid.TextPadded(top + 4, left + 5, files, Color::DialogText, inner);
    grid.TextPadded(top + 5, left + 5, bytes, Color::DialogText, inner);
    // The share goes by bytes when there are any to count. With a total of zero bytes, as for
    // empty files, it goes by the number of files, and with neither it is 0, so nothing is divided
    // by zero.
    const double share = progress_.bytesTotal > 0
                             ? static_cast<double>(progress_.bytesDone) / static_cast<double>(progress_.bytesTotal)
                             : (progress_.filesTotal > 0 ? static_cast<double>(progress_.filesDone) /
                                                               static_cast<double>(progress_.filesTotal)
                                                         : 0.0);
    // Clamped in case more is done than the total foresaw. The cast drops the fraction, so a share
    // of 0.999 shows 99% and not 100%.
    const int percent = static_cast<int>(std::clamp(share, 0.0, 1.0) * 100);
    const std::string percentText = " " + std::to_string(percent) + "%";
    // The bar gets what the percentage leaves. At 50% with an inner width of 62, " 50%" takes 4
    // cells, the bar has 58, and 29 of them are filled.
    const int barWidth = std::max(1, inner - static_cast<int>(percentText.size()));
    const int filled = barWidth * percent / 100;
    std::string bar;
    // i counts cells, not bytes: each block character takes several bytes in UTF-8.
    for (int i = 0; i < barWidth; ++i) bar += i < filled ? "█" : "░";
    grid.Text(top + 6, left + 5, bar + percentText, Color::DialogText, inner);
}

// The quiet time is measured from construction, so the object should be made right before the work
// starts, as RunOperation does.
ConsoleQuestions::ConsoleQuestions(Console& console, std::string title)
    : console_(console), window_(std::move(title)), start_(Clock::now()) {}

ExistsAnswer ConsoleQuestions::TargetExists(const std::string& target, const platform::NodeStatus& source,
                                            const platform::NodeStatus& existing) {
    // Listed in the order of the buttons below, since the index of the chosen button picks the
    // answer. Change the two together.
    static const ExistsAnswer kAnswers[] = {ExistsAnswer::Overwrite, ExistsAnswer::Skip, ExistsAnswer::All,
                                            ExistsAnswer::Cancel};
    // Both lines as wide, so that they line up in the centred box.
    const std::size_t sizeWidth = std::max(GroupedDigits(source.size).size(), GroupedDigits(existing.size).size());
    const int chosen = RunMessage(
        console_, MessageSpec{"Warning",
                              {"The target exists already:", target, "New:      " + SizeAndTimeText(source, sizeWidth),
                               "Existing: " + SizeAndTimeText(existing, sizeWidth)},
                              {"&Overwrite", "&Skip", "&All", "&Cancel"},
                              true,
                              false});
    // A negative result means the box was left without a button, which counts as Cancel and not as
    // leave to overwrite.
    return chosen < 0 ? ExistsAnswer::Cancel : kAnswers[chosen];
}

ErrorAnswer ConsoleQuestions::Failed(const platform::Error& error) {
    // In button order again, so "Skip &all" must stay third to mean SkipAll.
    static const ErrorAnswer kAnswers[] = {ErrorAnswer::Retry, ErrorAnswer::Skip, ErrorAnswer::SkipAll,
                                           ErrorAnswer::Cancel};
    const int chosen = RunMessage(
        console_, MessageSpec{"Error", {error.Describe()}, {"&Retry", "&Skip", "Skip &all", "&Cancel"}, true, false});
    return chosen < 0 ? ErrorAnswer::Cancel : kAnswers[chosen];
}

FolderAnswer ConsoleQuestions::DeleteFolderWithContents(const std::string& folder) {
    static const FolderAnswer kAnswers[] = {FolderAnswer::Delete, FolderAnswer::Skip, FolderAnswer::All,
                                            FolderAnswer::Cancel};
    const int chosen =
        RunMessage(console_, MessageSpec{"Delete folder",
                                         {"The folder is not empty:", folder, "Delete it with everything in it?"},
                                         {"&Delete", "&Skip", "&All", "&Cancel"},
                                         true,
                                         false});
    // Leaving the box without a choice cancels, so a folder with contents is deleted only after an
    // explicit answer.
    return chosen < 0 ? FolderAnswer::Cancel : kAnswers[chosen];
}

// Takes at most one event per call and drops whatever is not Escape, so keys pressed during the
// work are not kept for the panels. A closed console stops the work without asking, as nobody is
// left to answer; Escape stops it only after Yes.
bool ConsoleQuestions::StopWanted() {
    const InputEvent event = console_.Read(0);
    if (event.kind == InputEvent::Kind::Closed) return true;
    if (event.kind != InputEvent::Kind::Key || !event.key.Is(VK_ESCAPE)) return false;
    const int answer =
        RunMessage(console_, MessageSpec{"Stop", {"Do you want to stop?"}, {"&Yes", "&No"}, true, false});
    return answer == 0;
}

// Returns false when the work should stop. During the quiet time it neither draws nor reads input,
// so keys pressed then are left unread.
bool ConsoleQuestions::Continue(const OperationProgress& progress) {
    const Clock::time_point now = Clock::now();
    if (now - start_ < kQuietTime) return true;
    // The window gets its figures before it is first put up, so it does not start out empty.
    window_.Update(progress);
    if (!shown_) shown_.emplace(console_, window_);
    // Polling and drawing are limited separately, so the operation may call this as often as it
    // likes. With a call every 10 ms, input is read at about every third call and the screen drawn
    // at about every tenth.
    if (now - lastPoll_ >= kKeyPollInterval) {
        lastPoll_ = now;
        if (StopWanted()) return false;
    }
    if (now - lastDraw_ >= kRedrawInterval) {
        lastDraw_ = now;
        console_.Redraw();
    }
    return true;
}

}  // namespace quibel::console
