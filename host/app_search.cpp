// Quick search in the active panel (Alt+letter) and Find files (Alt+F7).
#include "host/app.hpp"
#include "host/dialog.hpp"
#include "host/find_files.hpp"
#include "host/menu.hpp"
#include "host/message_box.hpp"
#include "host/text_width.hpp"
#include "platform/path.hpp"

namespace quibel::console {

using namespace far;

namespace {

// The line typed so far, drawn over the bottom border of the panel.
class QuickSearchBox : public Layer {
public:
    QuickSearchBox(const Rect& panel, const std::string& text) : panel_(panel), text_(text) {}
    void Draw(Grid& grid) override {
        // The label and the closing space take 10 columns, so 12 leaves two spare. Ten columns of
        // text give 22, three give the minimum of 20, and a panel of 18 columns caps both at 18.
        const int width = std::min(std::max(20, TextWidth(text_) + 12), panel_.width);
        const int row = panel_.top + panel_.height - 1;
        const std::string line = " Search: " + text_ + " ";
        grid.TextPadded(row, panel_.left, line, Color::DialogText, width);
        grid.cursorRow = row;
        // The last column of the line is its closing space, just after the text: "ab" makes 12
        // columns, so the cursor goes to offset 11. Text too long for the box leaves it on the
        // last column.
        grid.cursorColumn = panel_.left + std::min(width - 1, TextWidth(line) - 1);
    }

private:
    const Rect& panel_;
    // A reference to the caller's string, so each redraw shows what was typed or erased since. The
    // string must outlive the box.
    const std::string& text_;
};

}  // namespace

char32_t QuickSearchCharacter(const Key& key) {
    if (key.mods & PKF_CONTROL || !(key.mods & PKF_ALT)) return 0;
    // Letter key codes equal the capital letters, so Alt+F gives 'f'. Shift is not looked at and
    // changes nothing.
    if (key.vk >= 'A' && key.vk <= 'Z') return static_cast<char32_t>(key.vk - 'A' + 'a');
    if (key.vk == VK_OEM_PERIOD) return U'.';
    return 0;
}

// Runs its own key loop until a key ends the search. The first character stays in the text even if
// no name matches; later ones are taken only on a match.
void App::QuickSearch(char32_t first) {
    Panel& panel = ActivePanel();
    std::string text;
    AppendUtf8(text, first);
    if (const int found = FindByPrefix(panel, text, panel.Cursor(), 1); found >= 0) panel.SetCursor(found);
    QuickSearchBox box(panel.LastRect(), text);
    LayerScope scope(console_, box);
    while (true) {
        console_.Redraw();
        const Key key = console_.ReadKey();
        // Alt chords count as well as plain text, so the user may keep Alt held while typing on.
        char32_t typed = key.IsText() ? key.ch : QuickSearchCharacter(key);
        if (typed != 0) {
            std::string longer = text;
            AppendUtf8(longer, typed);
            // A letter no name continues with is not taken.
            if (const int found = FindByPrefix(panel, longer, panel.Cursor(), 1); found >= 0) {
                text = std::move(longer);
                panel.SetCursor(found);
            }
        } else if (key.Is(VK_BACK)) {
            // Erasing the last character keeps the search open with empty text; the next Backspace
            // closes it.
            if (text.empty()) return;
            // Cuts a whole character, not a byte: "aé" has two characters in three bytes, so the
            // cut starts at byte 1 and removes two bytes.
            text.erase(ByteOffsetOfCharacter(text, CharacterCount(text) - 1));
        } else if (key.Is(VK_UP) || key.Is(VK_DOWN)) {
            const int step = key.Is(VK_UP) ? -1 : 1;
            // Starts one item beyond the cursor, so the current match is not simply found again.
            if (const int found = FindByPrefix(panel, text, panel.Cursor() + step, step); found >= 0)
                panel.SetCursor(found);
        } else {
            // Any other key ends the search and does what it does in the panel.
            if (!key.Is(VK_ESCAPE)) console_.PostKeys({key});
            return;
        }
    }
}

void App::FindFilesDialog() {
    Panel& panel = ActivePanel();
    // A plugin panel can be searched too, provided its folder is a real directory.
    const std::string root = panel.IsPlugin() ? panel.Folder() : panel.FileFolder();
    if (!platform::IsDirectory(root)) {
        ShowError(console_, "Find files", {"This panel shows no folder of the file system."});
        return;
    }
    // The code below uses positions in this array: 2 and 4 are the edit fields, 5 is the Find
    // button. The count of 7 passed to the dialog must match as well.
    FarDialogItem items[] = {
        HostDialogItem(DI_DOUBLEBOX, 3, 1, 56, 8, "Find files"),
        HostDialogItem(DI_TEXT, 5, 2, 0, 0, "&File masks (*.txt, *.c;*.h):"),
        HostDialogItem(DI_EDIT, 5, 3, 54, 0, "", DIF_HISTORY | DIF_USELASTHISTORY | DIF_SELECTONENTRY),
        HostDialogItem(DI_TEXT, 5, 4, 0, 0, "&Containing text (empty: any):"),
        HostDialogItem(DI_EDIT, 5, 5, 54, 0, "", DIF_HISTORY),
        HostDialogItem(DI_BUTTON, 0, 7, 0, 0, "&Find", DIF_CENTERGROUP),
        HostDialogItem(DI_BUTTON, 0, 7, 0, 0, "Cancel", DIF_CENTERGROUP),
    };
    items[2].History = "FindMasks";
    items[2].Focus = 1;
    items[4].History = "FindText";
    items[5].DefaultButton = 1;
    DialogRun run(console_, history_, DialogRequest{-1, -1, 60, 10, items, 7, nullptr, 0});
    if (run.Run() != 5) return;
    // An empty mask field searches all names.
    FindRequest request{items[2].Data[0] ? items[2].Data : "*", items[4].Data};

    RunMessage(console_, MessageSpec{"Find files", {"Searching " + root, "Esc stops"}, {}, false, false});
    bool stopped = false;
    // Returning false ends the walk. What was found before Esc is still offered in the menu.
    const std::vector<std::string> found = FindFiles(root, request, [&] {
        // Esc waits in the input while the walk goes on.
        const InputEvent event = console_.Read(0);
        if (event.kind == InputEvent::Kind::Key && event.key.Is(VK_ESCAPE)) stopped = true;
        return !stopped;
    });
    if (found.empty()) {
        ShowError(console_, "Find files", {stopped ? "Stopped: nothing found so far." : "No files found."});
        return;
    }
    MenuSpec menuSpec;
    menuSpec.title = "Find files: " + std::to_string(found.size()) + (stopped ? " found before Esc" : " found");
    menuSpec.bottom = "Enter: go to the file";
    // File names may contain an ampersand, which must appear as it is.
    menuSpec.showAmpersand = true;
    for (const std::string& path : found) menuSpec.entries.push_back(MenuEntry{path});
    menuSpec.entries.front().selected = true;
    const MenuResult chosen = RunMenu(console_, std::move(menuSpec));
    if (chosen.index < 0) return;
    // Menu entries were added in the order of the results, so the chosen index fits both. The
    // results are relative to the root: "src/x.c" under "/home/a" opens "/home/a/src" with the
    // cursor on "x.c".
    const std::string full = platform::JoinPath(root, found[static_cast<std::size_t>(chosen.index)]);
    const std::string folder = platform::ParentFolder(full).value_or("/");
    if (panel.IsPlugin()) panel.DetachPlugin(folder);
    else if (auto changed = panel.ChangeFolder(folder); !changed) {
        ShowError(console_, "Find files", {"Cannot open the folder", folder, changed.error().Describe()});
        return;
    }
    panel.SetCursorByName(std::string(platform::FileNamePart(full)));
    SyncCurrentFolder();
}

}  // namespace quibel::console
