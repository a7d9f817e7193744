/*
 * Edits and views text files in the console. An EditorWindow holds its text in one of two forms: a
 * document of lines in memory, which can be changed, or a LineSource for a large file, which is
 * shown as it is until Load turns it into a document. RunEditor loops over redraw, read and
 * HandleKey; the window handles cursor and text itself and returns an Outcome for work that needs
 * dialogs or the file. Draw records the page height and key bar row that HandleKey uses, so a
 * frame comes before reading a key. RunViewer switches between viewer and editor on one path.
 */
#include "host/editor.hpp"

#include <algorithm>
#include <cstdio>

#include "host/message_box.hpp"
#include "host/text_width.hpp"
#include "platform/files.hpp"

namespace quibel::console {

namespace {

// Writes the document in place of the file's old content, or to a new file when the path does not
// exist. The first step that fails ends the save and its error is returned.
platform::Result<void> SaveDocument(const std::string& path, const TextDocument& document) {
    const std::string text = document.ToText();
    auto file =
        platform::PathExists(path) ? platform::File::OpenTruncated(path) : platform::File::CreateExclusive(path);
    if (!file) return file.error();
    if (auto written = file->WriteAll(text); !written) return written;
    // Close's own result is returned, so an error that shows up only on closing still counts as a
    // failed save.
    return file->Close();
}

// Keys that change the text.
bool ChangesText(const Key& key) {
    using namespace far;
    // HandleKey refuses these keys while the text is locked and asks for a load while it is lazy.
    // A new editing key must be added here too, or it would reach document_ while source_ still
    // holds the text.
    return key.IsText() || key.Is(VK_TAB) || key.Is(VK_RETURN) || key.Is(VK_BACK) || key.Is(VK_DELETE) ||
           key.Is('Y', PKF_CONTROL);
}

// True for a zero-width character that belongs to the one before it. Invalid bytes and tabs are
// excluded whatever width they report, so the cursor can stop at them.
bool IsMark(const std::string& line, std::size_t at) {
    const Glyph glyph = DecodeGlyph(line, at);
    return !glyph.invalid && glyph.ch != U'\t' && CharacterWidth(glyph.ch) == 0;
}

// Counts in units of 2^20 bytes with one decimal: 1572864 bytes give "1.5 MB".
std::string SizeText(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

}  // namespace

// Splits at '\n' and notes how the lines ended, so that ToText can put the endings back. "a\n\nb"
// gives the lines "a", "" and "b"; "a\n" gives the single line "a" with finalNewline set, not an
// extra empty line.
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
    // A document has at least one line, even for empty text: the cursor needs a line to stand on,
    // and the editor indexes lines without checking for none.
    if (document.lines.empty()) document.lines.emplace_back();
    // CRLF counts as the file's ending only if each '\n' has a '\r' before it. In a mixed file the
    // '\r' characters stay in their lines as text and ToText joins with "\n", so saving does not
    // convert the endings.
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

// The kind of text is judged from the first lines only. The byte limit is tested before a line is
// added, so the last line taken goes in whole and may carry the head past the limit.
EditorWindow::EditorWindow(TextDocument document, std::string title)
    : document_(std::move(document)), title_(std::move(title)) {
    std::string head;
    const auto lines = std::min(document_.lines.size(), static_cast<std::size_t>(kRecognizedLines));
    for (std::size_t i = 0; i < lines && head.size() < kRecognizedBytes; ++i)
        head.append(document_.lines[i]).push_back('\n');
    kind_ = RecognizeText(head);
}

// The parameter has been moved from by the time the kind is worked out, so the head is read
// through the member. This needs source_ to be declared before kind_ in the class.
EditorWindow::EditorWindow(std::unique_ptr<LineSource> source, std::string title)
    : source_(std::move(source)), title_(std::move(title)), kind_(RecognizeText(source_->Head(kRecognizedBytes))) {}

// Turns a lazy text into an editable document, and does nothing if that is done already. The
// source is dropped only after the read succeeds, so after an error the window still shows the
// text as before.
platform::Result<void> EditorWindow::Load() {
    if (!source_) return {};
    auto text = source_->ReadAll();
    if (!text) return text.error();
    document_ = TextDocument::FromText(text.value());
    source_.reset();
    ClampCursor();
    return {};
}

// Gives a snapshot of the document with its unsaved changes. It is null while the text is lazy;
// the viewer then works on the window's own source.
std::unique_ptr<LineSource> EditorWindow::ViewText() const {
    if (source_) return nullptr;
    return LineSource::FromText(document_.ToText());
}

bool EditorWindow::HasLine(int line) {
    if (line < 0) return false;
    return source_ ? source_->HasLine(line) : line < static_cast<int>(document_.lines.size());
}

int EditorWindow::LastLine() {
    return source_ ? static_cast<int>(source_->LineCount()) - 1 : static_cast<int>(document_.lines.size()) - 1;
}

std::string EditorWindow::LineText(int line) {
    if (source_) return source_->Line(line);
    return document_.lines[static_cast<std::size_t>(line)];
}

void EditorWindow::SetCursor(int line, int column) {
    line_ = line;
    column_ = column;
    ClampCursor();
}

// Negative lines are raised to 0 first, because HasLine is false for them too and would send the
// cursor to the last line. The column is limited last, since the limit depends on the line finally
// chosen.
void EditorWindow::ClampCursor() {
    line_ = std::max(line_, 0);
    if (!HasLine(line_)) line_ = LastLine();
    column_ = std::clamp(column_, 0, CharacterCount(LineText(line_)));
}

// Moves a character index forward over the combining marks that start there. For "e", U+0301, "x"
// an index of 1 becomes 2, so the cursor lands before the "x" and not between the letter and its
// accent.
int EditorWindow::PastMarks(const std::string& line, int index) const {
    for (std::size_t at = ByteOffsetOfCharacter(line, index); at < line.size() && IsMark(line, at); ++index)
        at += DecodeGlyph(line, at).bytes;
    return index;
}

int EditorWindow::BeforeMarks(const std::string& line, int index) const {
    while (index > 0 && IsMark(line, ByteOffsetOfCharacter(line, index))) --index;
    return index;
}

// Needs a loaded document, and text without line breaks, since it does not split the line. The
// column moves by characters, not bytes: a two-byte letter advances it by one.
void EditorWindow::InsertText(std::string_view text) {
    std::string& line = document_.lines[static_cast<std::size_t>(line_)];
    line.insert(ByteOffsetOfCharacter(line, column_), text);
    column_ += CharacterCount(text);
}

EditorWindow::Outcome EditorWindow::HandleKey(const Key& key) {
    // A wheel turn is replayed as several ordinary keys, each clamped on its own; their outcomes
    // are not passed on.
    if (key.IsWheel()) {
        for (const Key& step : WheelAsKeys(key)) HandleKey(step);
        return Outcome::None;
    }
    // A click on the key bar is handled as the function key it stands for. keyBarRow_ is -1 while
    // a status text covers the bar, so that clicks there do not press hidden keys.
    if (const std::optional<Key> pressed = KeyBarPress(key, keyBarRow_, columns_, 10)) return HandleKey(*pressed);
    using namespace far;
    // The highlight of a match lasts until the next key. matchCursor_ is kept, so a repeated
    // search still knows that the cursor stands on the last match.
    found_.reset();
    if (key.Is(VK_ESCAPE) || key.Is(VK_F10)) return Outcome::Close;
    if (key.Is(VK_F2)) return Outcome::Save;
    if (key.Is(VK_F6)) return Outcome::View;
    if (key.Is(VK_F7)) return Outcome::Search;
    if (key.Is(VK_F7, PKF_SHIFT)) return Outcome::SearchNext;
    if (key.Is('L', PKF_CONTROL)) {
        // Unlocking a lazy text needs it loaded first. The lock is left as it is here; RunEditor
        // sends the same key again after the load, and that second call toggles it.
        if (locked_ && source_) return Outcome::Load;
        locked_ = !locked_;
        status_ = locked_ ? "Locked: the text cannot be changed (Ctrl+L unlocks)" : "Unlocked";
        return Outcome::None;
    }
    if (ChangesText(key)) {
        if (locked_) {
            status_ = "The text is locked: Ctrl+L unlocks it";
            return Outcome::None;
        }
        // Returns before modified_ is set, so declining the load leaves the text unmodified. After
        // a load RunEditor repeats the key, which then takes effect.
        if (source_) return Outcome::Load;
        modified_ = true;
        status_.clear();
    }
    const int lastLine = LastLine();
    // A copy taken before any edit, as is the length below: the branches that change the text work
    // on document_ and not on this string.
    const std::string current = LineText(line_);
    const int length = CharacterCount(current);
    if (key.IsText()) {
        std::string typed;
        AppendUtf8(typed, key.ch);
        InsertText(typed);
    } else if (key.Is(VK_TAB)) {
        InsertText("\t");
    } else if (key.Is(VK_RETURN)) {
        // Splits the line at the cursor: "abcd" at column 2 becomes "ab" and "cd", with the cursor
        // before the "c". The reference must not be used after the insert, which may move the
        // vector's strings.
        std::string& line = document_.lines[static_cast<std::size_t>(line_)];
        const std::size_t cut = ByteOffsetOfCharacter(line, column_);
        std::string rest = line.substr(cut);
        line.erase(cut);
        document_.lines.insert(document_.lines.begin() + line_ + 1, std::move(rest));
        ++line_;
        column_ = 0;
    } else if (key.Is(VK_BACK)) {
        std::string& line = document_.lines[static_cast<std::size_t>(line_)];
        // Removes exactly one character, so a combining mark goes first and its base letter stays,
        // unlike Delete below.
        if (column_ > 0) {
            const std::size_t from = ByteOffsetOfCharacter(line, column_ - 1);
            line.erase(from, ByteOffsetOfCharacter(line, column_) - from);
            --column_;
        } else if (line_ > 0) {
            std::string& previous = document_.lines[static_cast<std::size_t>(line_ - 1)];
            // The column is taken before the lines are joined, which puts the cursor at the seam:
            // "ab" and "cd" become "abcd" with the cursor at column 2.
            column_ = CharacterCount(previous);
            previous += line;
            document_.lines.erase(document_.lines.begin() + line_);
            --line_;
        }
    } else if (key.Is(VK_DELETE)) {
        std::string& line = document_.lines[static_cast<std::size_t>(line_)];
        if (column_ < length) {
            // A character goes with its combining marks.
            const std::size_t from = ByteOffsetOfCharacter(line, column_);
            line.erase(from, ByteOffsetOfCharacter(line, PastMarks(line, column_ + 1)) - from);
        } else if (line_ < lastLine) {
            // Delete at the end of a line pulls the next line up; on the last line there is
            // nothing to join.
            line += document_.lines[static_cast<std::size_t>(line_) + 1];
            document_.lines.erase(document_.lines.begin() + line_ + 1);
        }
    } else if (key.Is('Y', PKF_CONTROL)) {
        // The only line is emptied instead of erased, to keep at least one line in the document.
        // When the last of several lines goes, ClampCursor moves the cursor up.
        if (lastLine > 0) document_.lines.erase(document_.lines.begin() + line_);
        else document_.lines[0].clear();
        column_ = 0;
    } else if (key.Is(VK_LEFT)) {
        if (column_ > 0) column_ = BeforeMarks(current, column_ - 1);
        else if (line_ > 0) --line_, column_ = CharacterCount(LineText(line_));
    } else if (key.Is(VK_RIGHT)) {
        if (column_ < length) column_ = PastMarks(current, column_ + 1);
        else if (line_ < lastLine) ++line_, column_ = 0;
    } else if (key.Is(VK_UP)) --line_;
    else if (key.Is(VK_DOWN)) ++line_;
    else if (key.Is(VK_PRIOR)) line_ -= pageRows_;
    else if (key.Is(VK_NEXT)) line_ += pageRows_;
    else if (key.Is(VK_HOME)) column_ = 0;
    else if (key.Is(VK_END)) column_ = length;
    else if (key.Is(VK_HOME, PKF_CONTROL)) line_ = 0, column_ = 0;
    else if (key.Is(VK_END, PKF_CONTROL)) line_ = lastLine, column_ = 0;
    ClampCursor();
    return Outcome::None;
}

// Searches from the cursor towards one end of the text, without wrapping round. Only the cursor's
// line is searched in part; the others are searched whole. With skip, a forward search starts one
// byte after the cursor and so misses the match it stands on.
std::optional<Found> EditorWindow::FindInDocument(const Matcher& matcher, bool backwards, bool skip) const {
    const auto& lines = document_.lines;
    const std::size_t cursor = ByteOffsetOfCharacter(lines[static_cast<std::size_t>(line_)], column_);
    const std::size_t npos = std::string::npos;
    for (int i = line_; i >= 0 && i < static_cast<int>(lines.size()); i += backwards ? -1 : 1) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const bool here = i == line_;
        const std::size_t at = backwards ? matcher.FindLast(line, 0, here ? cursor : npos)
                                         : matcher.FindFirst(line, here ? cursor + (skip ? 1 : 0) : 0, npos);
        if (at != npos) return Found{i, at, matcher.Length()};
    }
    return std::nullopt;
}

// The source searches by byte offset in the whole text, so the cursor is converted on the way in
// and the match on the way out. With a line starting at 220, a match at offset 230 is at byte 10
// of that line.
std::optional<Found> EditorWindow::FindInSource(const Matcher& matcher, bool backwards, bool skip) {
    const std::uint64_t cursor =
        source_->LineStart(line_) + ByteOffsetOfCharacter(source_->Line(line_), column_) + (!backwards && skip ? 1 : 0);
    const std::optional<std::uint64_t> at = source_->Find(matcher, cursor, backwards);
    if (!at) return std::nullopt;
    const std::int64_t line = source_->LineOfOffset(*at);
    return Found{line, static_cast<std::size_t>(*at - source_->LineStart(line)), matcher.Length()};
}

bool EditorWindow::Find(const SearchRequest& request) {
    const Matcher matcher(request);
    // A forward search goes past the match the cursor is on, but finds one
    // where the cursor was put (at the top after Ctrl+Home).
    const bool skip = matchCursor_ == std::pair{line_, column_};
    const std::optional<Found> found =
        source_ ? FindInSource(matcher, request.backwards, skip) : FindInDocument(matcher, request.backwards, skip);
    // A failed search leaves the cursor and matchCursor_ alone, so the next search starts from the
    // same place.
    if (!found) {
        status_ = NotFoundText(request);
        return false;
    }
    line_ = static_cast<int>(found->line);
    // The match comes as a byte offset while the cursor counts characters. line_ must be set
    // first, because LineText reads the line of the match.
    column_ = CharacterCount(std::string_view(LineText(line_)).substr(0, found->byte));
    found_ = found;
    matchCursor_ = std::pair{line_, column_};
    return true;
}

void EditorWindow::Draw(Grid& grid) {
    pageRows_ = std::max(1, grid.Rows() - 2);
    const int width = grid.Columns();
    const std::string current = LineText(line_);
    // left_ and this column count screen cells, which differ from character indexes where a line
    // has tabs or wide characters. The "Col" shown in the title line counts characters.
    const int cursorColumn = ColumnOfByte(current, ByteOffsetOfCharacter(current, column_));
    if (line_ < top_) top_ = line_;
    if (line_ >= top_ + pageRows_) top_ = line_ - pageRows_ + 1;
    if (cursorColumn < left_) left_ = cursorColumn;
    if (cursorColumn >= left_ + width) left_ = cursorColumn - width + 1;

    grid.Fill(0, 0, grid.Rows(), width, U' ', Color::EditorText);
    // The total number of lines is shown only once a lazy source is complete.
    const bool lineCountKnown = !source_ || source_->Complete();
    const std::string lines = lineCountKnown ? "/" + std::to_string(LastLine() + 1) : "";
    const std::string position = "Line " + std::to_string(line_ + 1) + lines + " Col " + std::to_string(column_ + 1) +
                                 " " + (modified_ ? "*" : " ") + (locked_ ? " Locked" : "");
    DrawTitleLine(grid, title_, position);
    for (int row = 0; row < pageRows_ && HasLine(top_ + row); ++row) {
        std::optional<LineMark> mark;
        if (found_ && found_->line == top_ + row) mark = LineMark{found_->byte, found_->byte + found_->length};
        DrawTextLine(grid, row + 1, LineText(top_ + row), left_, kind_, mark);
    }
    const int bottom = grid.Rows() - 1;
    if (!status_.empty()) grid.TextPadded(bottom, 0, status_, Color::WarningText, width);
    else DrawKeyBar(grid, bottom, {"Help", "Save", "", "", "", "View", "Search", "", "", "Quit"});
    // Kept for the next HandleKey, which checks mouse presses against the key bar as this frame
    // drew it.
    keyBarRow_ = status_.empty() ? bottom : -1;
    columns_ = grid.Columns();
    grid.cursorRow = 1 + line_ - top_;
    grid.cursorColumn = cursorColumn - left_;
}

namespace {

// Saves, and says why when it cannot; the text stays in the editor either way.
bool SaveWithMessage(Console& console, EditorWindow& window, const std::string& path, bool& savedChanged) {
    // A text not read whole has not changed: the file holds it already.
    if (!window.Loaded()) {
        window.SetStatus("Nothing to save: the text has not changed");
        return true;
    }
    auto saved = SaveDocument(path, window.Document());
    if (!saved) {
        ShowError(console, "Editor", {"Cannot save the file:", saved.error().Describe(), "The text is kept."});
        return false;
    }
    // Set only when a save writes changed text, and not taken back afterwards: changes dropped
    // after such a save still leave the result as modified.
    if (window.Modified()) savedChanged = true;
    window.MarkSaved();
    window.SetStatus("Saved");
    return true;
}

// Reads the whole text after asking; false when the user declines or it cannot be read.
bool LoadAfterAsking(Console& console, EditorWindow& window) {
    const int answer = RunMessage(
        console, MessageSpec{"Editor",
                             {"The file is " + SizeText(window.LazySize()) + ": it is shown without being read whole.",
                              "Read all of it to edit it?"},
                             {"&Read and edit", "&Cancel"},
                             false,
                             false});
    // 0 is the first button; any other answer counts as declining.
    if (answer != 0) return false;
    if (auto loaded = window.Load(); !loaded) {
        ShowError(console, "Editor", {"Cannot read the file:", loaded.error().Describe()});
        return false;
    }
    return true;
}

// Picks how the window holds its text. A missing path gives an empty document, and the file is
// created only on saving. A file above kEditorLoadLimit stays lazy; one of exactly that size is
// read whole.
platform::Result<EditorWindow> OpenEditorWindow(const std::string& path, const std::string& title, bool& isNew) {
    isNew = false;
    if (!platform::PathExists(path)) {
        isNew = true;
        return EditorWindow(TextDocument{}, title);
    }
    auto source = LineSource::OpenFile(path);
    if (!source) return source.error();
    if (source.value()->Size() > kEditorLoadLimit) return EditorWindow(std::move(source.value()), title);
    auto text = source.value()->ReadAll();
    if (!text) return text.error();
    return EditorWindow(TextDocument::FromText(text.value()), title);
}

// The viewer over what the editor holds.
ViewerExit ViewFromEditor(Console& console, HistoryStore& history, EditorWindow& window, const std::string& title) {
    // A lazy text is viewed through the window's own source, without reading the file whole.
    // Otherwise the snapshot is held here, since it must outlive the viewer that borrows it.
    if (LineSource* source = window.Source()) return ViewSource(console, history, *source, title);
    const std::unique_ptr<LineSource> text = window.ViewText();
    return ViewSource(console, history, *text, title);
}

}  // namespace

int RunEditor(Console& console, const EditorRequest& request) {
    HistoryStore ownHistory;
    HistoryStore& history = request.history ? *request.history : ownHistory;
    const std::string title = request.title.empty() ? request.path : request.title;
    bool isNew = false;
    auto opened = OpenEditorWindow(request.path, title, isNew);
    if (!opened) {
        ShowError(console, "Editor", {"Cannot open the file:", opened.error().Describe()});
        return far::EEC_OPEN_ERROR;
    }
    EditorWindow& window = opened.value();
    // startLine counts from 0 and a negative one leaves the cursor where it is; startColumn counts
    // from 1. Positions beyond the text are clamped by SetCursor.
    if (request.startLine >= 0) window.SetCursor(request.startLine, std::max(0, request.startColumn - 1));
    if (isNew) window.SetStatus("New file");
    bool savedChanged = false;
    std::optional<SearchRequest> search;
    {
        // The window is a layer of the console for this block only, and lives in opened, which
        // outlasts it. The dialogs below run while the editor is still on the console.
        LayerScope scope(console, window);
        bool open = true;
        while (open) {
            console.Redraw();
            const InputEvent event = console.Read();
            if (event.kind == InputEvent::Kind::Closed) break;
            if (event.kind != InputEvent::Kind::Key) continue;
            const EditorWindow::Outcome outcome = window.HandleKey(event.key);
            switch (outcome) {
                case EditorWindow::Outcome::None: break;
                case EditorWindow::Outcome::Load:
                    // The key that asked for the load is repeated, so the typed character is not
                    // lost. With the source gone it cannot ask for a load again.
                    if (LoadAfterAsking(console, window)) window.HandleKey(event.key);
                    break;
                case EditorWindow::Outcome::Search:
                case EditorWindow::Outcome::SearchNext:
                    // The request is kept between rounds of the loop, so Shift+F7 can reuse what
                    // F7 asked for.
                    if (SearchToRun(console, history, search, outcome == EditorWindow::Outcome::Search))
                        window.Find(*search);
                    break;
                case EditorWindow::Outcome::Save: SaveWithMessage(console, window, request.path, savedChanged); break;
                case EditorWindow::Outcome::View:
                    if (!request.enableViewer) break;
                    // Only an Edit exit comes back to the editor. Leaving the viewer any other way
                    // closes the editor too, through the same question about unsaved changes.
                    if (ViewFromEditor(console, history, window, title) == ViewerExit::Edit) break;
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
                    // A failed save keeps the editor open with its text. Answers other than the
                    // first two buttons also go on editing.
                    if (answer == 0) open = !SaveWithMessage(console, window, request.path, savedChanged);
                    else if (answer == 1) open = false;
                    break;
                }
            }
        }
    }
    // Done after the window has left the console, whether or not the text was saved. A failed
    // removal does not change the result.
    if (request.deleteOnClose) (void)platform::RemoveFile(request.path);
    return savedChanged ? far::EEC_MODIFIED : far::EEC_NOT_MODIFIED;
}

// Shows text that has no file behind it. The source and the history live for this call only, and
// the viewer's exit is ignored, so asking to edit just closes it.
void ShowText(Console& console, const std::string& title, const std::string& text) {
    HistoryStore history;
    const std::unique_ptr<LineSource> source = LineSource::FromText(text);
    ViewSource(console, history, *source, title);
}

bool RunViewer(Console& console, const ViewerRequest& request) {
    HistoryStore ownHistory;
    HistoryStore& history = request.history ? *request.history : ownHistory;
    const std::string title = request.title.empty() ? request.path : request.title;
    auto source = LineSource::OpenFile(request.path);
    if (!source) {
        ShowError(console, "Viewer", {"Cannot open the file:", source.error().Describe()});
        return false;
    }
    // Viewer and editor take turns until the viewer is left without asking to edit. Where the
    // editor is not enabled, such a request ends the viewing.
    while (ViewSource(console, history, *source.value(), title) == ViewerExit::Edit && request.enableEditor) {
        // The history is passed on so that both share one store. The editor starts at the top, not
        // at the viewer's position.
        RunEditor(console, EditorRequest{request.path, title, false, false, 0, 1, &history});
        // The editor may have changed the file: read it afresh.
        auto reopened = LineSource::OpenFile(request.path);
        // If the file cannot be opened again, for instance because it is gone, viewing ends; the
        // result is still true, as the file was shown.
        if (!reopened) break;
        source = std::move(reopened);
    }
    if (request.deleteOnClose) (void)platform::RemoveFile(request.path);
    return true;
}

}  // namespace quibel::console
