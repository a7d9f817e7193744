#include "host/editor.hpp"

#include <algorithm>

#include "host/message_box.hpp"
#include "platform/files.hpp"

namespace quibel::console {

namespace {

constexpr int kTabWidth = 8;

platform::Result<TextDocument> LoadDocument(const std::string& path, bool& isNew) {
    isNew = false;
    if (!platform::PathExists(path)) {
        isNew = true;
        return TextDocument{};
    }
    if (platform::IsDirectory(path)) return platform::Error{21, "open " + path + " (a folder)"};
    auto text = platform::ReadWholeFile(path);
    if (!text) return text.error();
    return TextDocument::FromText(text.value());
}

platform::Result<void> SaveDocument(const std::string& path, const TextDocument& document) {
    const std::string text = document.ToText();
    auto file =
        platform::PathExists(path) ? platform::File::OpenTruncated(path) : platform::File::CreateExclusive(path);
    if (!file) return file.error();
    if (auto written = file->WriteAll(text); !written) return written;
    return file->Close();
}

void DrawKeyBar(Grid& grid, int row, const std::vector<std::string>& labels) {
    grid.Fill(row, 0, 1, grid.Columns(), U' ', Color::KeyBarLabel);
    const int count = static_cast<int>(labels.size());
    const int slot = KeyBarSlotWidth(grid.Columns(), count);
    for (int i = 0; i < count; ++i) {
        const int x = i * slot;
        const std::string number = std::to_string(i + 1);
        const int numberWidth = grid.Text(row, x, number, Color::KeyBarNumber, slot);
        grid.TextPadded(row, x + numberWidth, labels[i], Color::KeyBarLabel, std::max(0, slot - numberWidth - 1));
    }
}

// Lines of the text as the viewer shows them, for the viewer's loop.
class ViewerWindow : public Layer {
public:
    ViewerWindow(const TextDocument& document, std::string title) : document_(document), title_(std::move(title)) {}

    enum class Outcome { None, Close, Edit };
    Outcome HandleKey(const Key& key) {
        if (key.IsWheel()) {
            for (const Key& step : WheelAsKeys(key)) HandleKey(step);
            return Outcome::None;
        }
        if (const std::optional<Key> pressed = KeyBarPress(key, keyBarRow_, columns_, 10)) return HandleKey(*pressed);
        const int lines = static_cast<int>(document_.lines.size());
        const int last = std::max(0, lines - pageRows_);
        if (key.Is(far::VK_ESCAPE) || key.Is(far::VK_F10) || key.Is(far::VK_F3)) return Outcome::Close;
        if (key.Is(far::VK_F6)) return Outcome::Edit;
        if (key.Is(far::VK_DOWN)) top_ = std::min(last, top_ + 1);
        else if (key.Is(far::VK_UP)) top_ = std::max(0, top_ - 1);
        else if (key.Is(far::VK_NEXT) || key.Is(far::VK_SPACE)) top_ = std::min(last, top_ + pageRows_);
        else if (key.Is(far::VK_PRIOR)) top_ = std::max(0, top_ - pageRows_);
        else if (key.Is(far::VK_HOME) || key.Is(far::VK_HOME, far::PKF_CONTROL)) top_ = 0, left_ = 0;
        else if (key.Is(far::VK_END) || key.Is(far::VK_END, far::PKF_CONTROL)) top_ = last;
        else if (key.Is(far::VK_RIGHT)) left_ += 1;
        else if (key.Is(far::VK_LEFT)) left_ = std::max(0, left_ - 1);
        return Outcome::None;
    }

    void Draw(Grid& grid) override {
        pageRows_ = std::max(1, grid.Rows() - 2);
        const int lines = static_cast<int>(document_.lines.size());
        grid.Fill(0, 0, grid.Rows(), grid.Columns(), U' ', Color::EditorText);
        const int percent = lines <= pageRows_ ? 100 : std::min(100, (top_ + pageRows_) * 100 / lines);
        const std::string position =
            "Line " + std::to_string(top_ + 1) + "/" + std::to_string(lines) + "  " + std::to_string(percent) + "%";
        grid.Fill(0, 0, 1, grid.Columns(), U' ', Color::EditorStatus);
        const int positionWidth = CharacterCount(position);
        grid.Text(0, 0, "View: " + title_, Color::EditorStatus, std::max(0, grid.Columns() - positionWidth - 2));
        grid.Text(0, std::max(0, grid.Columns() - positionWidth - 1), position, Color::EditorStatus);
        for (int row = 0; row < pageRows_ && top_ + row < lines; ++row) {
            const std::string& line = document_.lines[static_cast<std::size_t>(top_) + static_cast<std::size_t>(row)];
            std::string expanded;
            int column = 0;
            for (std::size_t at = 0; at < line.size();) {
                const char32_t ch = NextCharacter(line, at);
                if (ch == U'\t') {
                    do expanded += ' ';
                    while (++column % kTabWidth != 0);
                } else {
                    AppendUtf8(expanded, ch);
                    ++column;
                }
            }
            grid.Text(row + 1, 0, std::string_view(expanded).substr(ByteOffsetOfCharacter(expanded, left_)),
                      Color::EditorText);
        }
        DrawKeyBar(grid, grid.Rows() - 1, {"Help", "", "Quit", "", "", "Edit", "", "", "", "Quit"});
        keyBarRow_ = grid.Rows() - 1;
        columns_ = grid.Columns();
    }

private:
    const TextDocument& document_;
    std::string title_;
    int top_ = 0, left_ = 0, pageRows_ = 20;
    int keyBarRow_ = -1, columns_ = 0;  // where the key bar was last drawn
};

enum class ViewerExit { Closed, Edit };

ViewerExit ViewDocument(Console& console, const TextDocument& document, const std::string& title) {
    ViewerWindow window(document, title);
    LayerScope scope(console, window);
    while (true) {
        console.Redraw();
        const InputEvent event = console.Read();
        if (event.kind == InputEvent::Kind::Closed) return ViewerExit::Closed;
        if (event.kind != InputEvent::Kind::Key) continue;
        switch (window.HandleKey(event.key)) {
            case ViewerWindow::Outcome::Close: return ViewerExit::Closed;
            case ViewerWindow::Outcome::Edit: return ViewerExit::Edit;
            case ViewerWindow::Outcome::None: break;
        }
    }
}

}  // namespace

TextDocument TextDocument::FromText(std::string_view text) {
    TextDocument document;
    document.lines.clear();
    document.finalNewline = !text.empty() && text.back() == '\n';
    std::size_t start = 0;
    std::size_t withCr = 0, total = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (end < text.size()) {
            ++total;
            if (!line.empty() && line.back() == '\r') ++withCr;
        }
        document.lines.emplace_back(line);
        start = end + 1;
    }
    if (document.lines.empty()) document.lines.emplace_back();
    document.crlf = total > 0 && withCr == total;
    if (document.crlf)
        for (std::string& line : document.lines)
            if (!line.empty() && line.back() == '\r') line.pop_back();
    return document;
}

std::string TextDocument::ToText() const {
    std::string text;
    const char* end = crlf ? "\r\n" : "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || finalNewline) text += end;
    }
    if (lines.size() == 1 && lines[0].empty() && !finalNewline) text.clear();
    return text;
}

EditorWindow::EditorWindow(TextDocument document, std::string title)
    : document_(std::move(document)), title_(std::move(title)) {}

void EditorWindow::SetCursor(int line, int column) {
    line_ = line;
    column_ = column;
    ClampCursor();
}

void EditorWindow::ClampCursor() {
    line_ = std::clamp(line_, 0, static_cast<int>(document_.lines.size()) - 1);
    column_ = std::clamp(column_, 0, CharacterCount(document_.lines[static_cast<std::size_t>(line_)]));
}

int EditorWindow::DisplayColumn(const std::string& line, int characters) const {
    int column = 0, index = 0;
    for (std::size_t at = 0; at < line.size() && index < characters; ++index) {
        column = NextCharacter(line, at) == U'\t' ? (column / kTabWidth + 1) * kTabWidth : column + 1;
    }
    return column;
}

// Whether the text may change; a locked text says so instead.
bool EditorWindow::Change() {
    if (locked_) {
        status_ = "The text is locked: Ctrl+L unlocks it";
        return false;
    }
    modified_ = true;
    status_.clear();
    return true;
}

void EditorWindow::InsertText(std::string_view text) {
    std::string& line = document_.lines[static_cast<std::size_t>(line_)];
    line.insert(ByteOffsetOfCharacter(line, column_), text);
    column_ += CharacterCount(text);
}

EditorWindow::Outcome EditorWindow::HandleKey(const Key& key) {
    if (key.IsWheel()) {
        for (const Key& step : WheelAsKeys(key)) HandleKey(step);
        return Outcome::None;
    }
    if (const std::optional<Key> pressed = KeyBarPress(key, keyBarRow_, columns_, 10)) return HandleKey(*pressed);
    using namespace far;
    const int lineCount = static_cast<int>(document_.lines.size());
    std::string& line = document_.lines[static_cast<std::size_t>(line_)];
    const int length = CharacterCount(line);
    if (key.Is(VK_ESCAPE) || key.Is(VK_F10)) return Outcome::Close;
    if (key.Is(VK_F2)) return Outcome::Save;
    if (key.Is(VK_F6)) return Outcome::View;
    if (key.Is('L', PKF_CONTROL)) {
        locked_ = !locked_;
        status_ = locked_ ? "Locked: the text cannot be changed (Ctrl+L unlocks)" : "Unlocked";
        return Outcome::None;
    }
    if (key.IsText()) {
        if (!Change()) return Outcome::None;
        std::string typed;
        AppendUtf8(typed, key.ch);
        InsertText(typed);
    } else if (key.Is(VK_TAB)) {
        if (Change()) InsertText("\t");
    } else if (key.Is(VK_RETURN)) {
        if (!Change()) return Outcome::None;
        const std::size_t cut = ByteOffsetOfCharacter(line, column_);
        std::string rest = line.substr(cut);
        line.erase(cut);
        document_.lines.insert(document_.lines.begin() + line_ + 1, std::move(rest));
        ++line_;
        column_ = 0;
    } else if (key.Is(VK_BACK)) {
        if (column_ == 0 && line_ == 0) return Outcome::None;
        if (!Change()) return Outcome::None;
        if (column_ > 0) {
            const std::size_t from = ByteOffsetOfCharacter(line, column_ - 1);
            line.erase(from, ByteOffsetOfCharacter(line, column_) - from);
            --column_;
        } else {
            std::string& previous = document_.lines[static_cast<std::size_t>(line_ - 1)];
            column_ = CharacterCount(previous);
            previous += line;
            document_.lines.erase(document_.lines.begin() + line_);
            --line_;
        }
    } else if (key.Is(VK_DELETE)) {
        if (column_ == length && line_ + 1 >= lineCount) return Outcome::None;
        if (!Change()) return Outcome::None;
        if (column_ < length) {
            const std::size_t from = ByteOffsetOfCharacter(line, column_);
            line.erase(from, ByteOffsetOfCharacter(line, column_ + 1) - from);
        } else {
            line += document_.lines[static_cast<std::size_t>(line_) + 1];
            document_.lines.erase(document_.lines.begin() + line_ + 1);
        }
    } else if (key.Is('Y', PKF_CONTROL)) {
        if (!Change()) return Outcome::None;
        if (lineCount > 1) document_.lines.erase(document_.lines.begin() + line_);
        else line.clear();
        column_ = 0;
    } else if (key.Is(VK_LEFT)) {
        if (column_ > 0) --column_;
        else if (line_ > 0) --line_, column_ = CharacterCount(document_.lines[static_cast<std::size_t>(line_)]);
    } else if (key.Is(VK_RIGHT)) {
        if (column_ < length) ++column_;
        else if (line_ + 1 < lineCount) ++line_, column_ = 0;
    } else if (key.Is(VK_UP)) --line_;
    else if (key.Is(VK_DOWN)) ++line_;
    else if (key.Is(VK_PRIOR)) line_ -= pageRows_;
    else if (key.Is(VK_NEXT)) line_ += pageRows_;
    else if (key.Is(VK_HOME)) column_ = 0;
    else if (key.Is(VK_END)) column_ = length;
    else if (key.Is(VK_HOME, PKF_CONTROL)) line_ = 0, column_ = 0;
    else if (key.Is(VK_END, PKF_CONTROL)) line_ = lineCount - 1, column_ = 0;
    ClampCursor();
    return Outcome::None;
}

void EditorWindow::Draw(Grid& grid) {
    pageRows_ = std::max(1, grid.Rows() - 2);
    const int width = grid.Columns();
    const std::string& current = document_.lines[static_cast<std::size_t>(line_)];
    const int cursorColumn = DisplayColumn(current, column_);
    if (line_ < top_) top_ = line_;
    if (line_ >= top_ + pageRows_) top_ = line_ - pageRows_ + 1;
    if (cursorColumn < left_) left_ = cursorColumn;
    if (cursorColumn >= left_ + width) left_ = cursorColumn - width + 1;

    grid.Fill(0, 0, grid.Rows(), width, U' ', Color::EditorText);
    grid.Fill(0, 0, 1, width, U' ', Color::EditorStatus);
    std::string state = (modified_ ? "*" : " ") + std::string(locked_ ? " Locked" : "");
    const std::string position = "Line " + std::to_string(line_ + 1) + "/" + std::to_string(document_.lines.size()) +
                                 " Col " + std::to_string(column_ + 1) + " " + state;
    const int positionWidth = CharacterCount(position);
    grid.Text(0, 0, title_, Color::EditorStatus, std::max(0, width - positionWidth - 2));
    grid.Text(0, std::max(0, width - positionWidth - 1), position, Color::EditorStatus);
    for (int row = 0; row < pageRows_; ++row) {
        const int index = top_ + row;
        if (index >= static_cast<int>(document_.lines.size())) break;
        const std::string& text = document_.lines[static_cast<std::size_t>(index)];
        int column = 0;
        for (std::size_t at = 0; at < text.size() && column < left_ + width;) {
            const char32_t ch = NextCharacter(text, at);
            const int next = ch == U'\t' ? (column / kTabWidth + 1) * kTabWidth : column + 1;
            for (int c = column; c < next; ++c)
                if (c >= left_) grid.Put(row + 1, c - left_, ch == U'\t' ? U' ' : ch, Color::EditorText);
            column = next;
        }
    }
    const int bottom = grid.Rows() - 1;
    if (!status_.empty()) grid.TextPadded(bottom, 0, status_, Color::WarningText, width);
    else DrawKeyBar(grid, bottom, {"Help", "Save", "", "", "", "View", "", "", "", "Quit"});
    keyBarRow_ = status_.empty() ? bottom : -1;
    columns_ = grid.Columns();
    grid.cursorRow = 1 + line_ - top_;
    grid.cursorColumn = cursorColumn - left_;
}

namespace {

// Saves, and says why when it cannot; the text stays in the editor either way.
bool SaveWithMessage(Console& console, EditorWindow& window, const std::string& path, bool& savedChanged) {
    auto saved = SaveDocument(path, window.Document());
    if (!saved) {
        ShowError(console, "Editor", {"Cannot save the file:", saved.error().Describe(), "The text is kept."});
        return false;
    }
    if (window.Modified()) savedChanged = true;
    window.MarkSaved();
    window.SetStatus("Saved");
    return true;
}

}  // namespace

int RunEditor(Console& console, const EditorRequest& request) {
    bool isNew = false;
    auto loaded = LoadDocument(request.path, isNew);
    if (!loaded) {
        ShowError(console, "Editor", {"Cannot open the file:", loaded.error().Describe()});
        return far::EEC_OPEN_ERROR;
    }
    EditorWindow window(std::move(loaded.value()), request.title.empty() ? request.path : request.title);
    if (request.startLine >= 0) window.SetCursor(request.startLine, std::max(0, request.startColumn - 1));
    if (isNew) window.SetStatus("New file");
    bool savedChanged = false;
    {
        LayerScope scope(console, window);
        bool open = true;
        while (open) {
            console.Redraw();
            const InputEvent event = console.Read();
            if (event.kind == InputEvent::Kind::Closed) break;
            if (event.kind != InputEvent::Kind::Key) continue;
            switch (window.HandleKey(event.key)) {
                case EditorWindow::Outcome::None: break;
                case EditorWindow::Outcome::Save: SaveWithMessage(console, window, request.path, savedChanged); break;
                case EditorWindow::Outcome::View:
                    if (!request.enableViewer) break;
                    if (ViewDocument(console, window.Document(), request.path) == ViewerExit::Edit) break;
                    [[fallthrough]];
                case EditorWindow::Outcome::Close: {
                    if (!window.Modified()) {
                        open = false;
                        break;
                    }
                    const int answer = RunMessage(console, MessageSpec{"Editor",
                                                                       {"The file has been modified.", "Save it?"},
                                                                       {"&Save", "Do&n't save", "Continue &editing"},
                                                                       true,
                                                                       false});
                    if (answer == 0) open = !SaveWithMessage(console, window, request.path, savedChanged);
                    else if (answer == 1) open = false;
                    break;
                }
            }
        }
    }
    if (request.deleteOnClose) (void)platform::RemoveFile(request.path);
    return savedChanged ? far::EEC_MODIFIED : far::EEC_NOT_MODIFIED;
}

void ShowText(Console& console, const std::string& title, const std::string& text) {
    const TextDocument document = TextDocument::FromText(text);
    ViewDocument(console, document, title);
}

bool RunViewer(Console& console, const ViewerRequest& request) {
    bool isNew = false;
    auto loaded = LoadDocument(request.path, isNew);
    if (!loaded || isNew) {
        ShowError(console, "Viewer",
                  {"Cannot open the file:", loaded ? request.path + ": no such file" : loaded.error().Describe()});
        return false;
    }
    TextDocument document = std::move(loaded.value());
    const std::string title = request.title.empty() ? request.path : request.title;
    while (ViewDocument(console, document, title) == ViewerExit::Edit && request.enableEditor) {
        EditorRequest edit{request.path, title, false, false, 0, 1};
        RunEditor(console, edit);
        if (auto reloaded = LoadDocument(request.path, isNew); reloaded && !isNew)
            document = std::move(reloaded.value());
    }
    if (request.deleteOnClose) (void)platform::RemoveFile(request.path);
    return true;
}

}  // namespace quibel::console
