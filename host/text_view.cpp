/*
 * Draws text lines, the title line and the key bar on a Grid, asks for search texts, and runs the
 * viewer over a LineSource. ViewSource redraws, reads an event, passes a key to
 * ViewerWindow::HandleKey and acts on the Outcome it returns, so the window itself opens no
 * dialog. The window keeps its place as the byte offset of its top line. Draw stores the page
 * height, the width and the key bar's row, which key handling and searching then rely on, so a
 * Draw should come before the first key.
 */
#include "host/text_view.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dialog.hpp"
#include "host/text_width.hpp"

namespace quibel::console {

namespace {

// Cells the glyph at byte at of a line takes when it starts at cell column.
int CellsAt(std::size_t at, const Glyph& glyph, int column) {
    // A tab's width depends on where it starts: at column 10 it takes 8 - 10 % 8 = 6 cells, at
    // column 16 the full 8.
    if (!glyph.invalid && glyph.ch == U'\t') return kTabWidth - column % kTabWidth;
    return GlyphWidth(glyph, at == 0);
}

}  // namespace

int ColumnOfByte(std::string_view line, std::size_t at) {
    int column = 0;
    // Widths are summed from the line's start because a tab's width needs the column before it. An
    // at past the end gives the whole line's width; an at inside a multi-byte character counts
    // that character in full.
    for (std::size_t i = 0; i < line.size() && i < at;) {
        const Glyph glyph = DecodeGlyph(line, i);
        column += CellsAt(i, glyph, column);
        i += glyph.bytes;
    }
    return column;
}

void DrawTextLine(Grid& grid, int row, std::string_view line, int left, Color color, std::optional<LineMark> mark) {
    const int width = grid.Columns();
    // The line with its tabs as blanks, as far as the screen reaches.
    std::string shown;
    // Offsets into shown, not into line: the two differ once a tab has become several blanks. npos
    // means that the edge has not been met.
    std::size_t markFrom = std::string::npos, markTo = std::string::npos;
    int column = 0;
    std::size_t at = 0;
    // Starts at column 0 even when left is larger, since the tab stops depend on all that comes
    // before.
    for (; at < line.size() && column < left + width; at += DecodeGlyph(line, at).bytes) {
        if (mark && at == mark->from) markFrom = shown.size();
        if (mark && at == mark->to) markTo = shown.size();
        const Glyph glyph = DecodeGlyph(line, at);
        const int cells = CellsAt(at, glyph, column);
        if (!glyph.invalid && glyph.ch == U'\t') shown.append(static_cast<std::size_t>(cells), ' ');
        else shown.append(line.substr(at, glyph.bytes));
        column += cells;
    }
    // The loop can stop at the line's end or the right edge before it meets an edge of the mark. A
    // mark that began but did not end then reaches to the end of shown.
    if (mark && at == mark->from) markFrom = shown.size();
    if (markFrom != std::string::npos && markTo == std::string::npos) markTo = shown.size();
    // With left 5 and a wide character on columns 4 and 5, the skipped start is 6 cells wide, so
    // drawing begins at x = 1.
    const std::size_t skip = BytesBeforeColumn(shown, left);
    // A wide character cut by the left edge leaves its right half blank.
    int x = TextWidth(std::string_view(shown).substr(0, skip)) - left;
    // Raising both ends to skip makes a piece that lies wholly left of the screen empty. Each
    // piece moves x on for the next one, so they have to be drawn from left to right.
    auto piece = [&](std::size_t from, std::size_t to, Color pieceColor) {
        from = std::max(from, skip), to = std::max(to, skip);
        if (to > from) x += grid.Text(row, x, std::string_view(shown).substr(from, to - from), pieceColor, width - x);
    };
    if (markFrom == std::string::npos) {
        piece(0, shown.size(), color);
        return;
    }
    piece(0, markFrom, color);
    piece(markFrom, markTo, Color::EditorFound);
    piece(markTo, shown.size(), color);
}

void DrawTextLine(Grid& grid, int row, std::string_view line, int left, TextKind kind, std::optional<LineMark> mark) {
    DrawTextLine(grid, row, line, left, LineColor(kind, line, Color::EditorText), mark);
}

void DrawKeyBar(Grid& grid, int row, const std::vector<std::string>& labels) {
    grid.Fill(row, 0, 1, grid.Columns(), U' ', Color::KeyBarLabel);
    const int count = static_cast<int>(labels.size());
    const int slot = KeyBarSlotWidth(grid.Columns(), count);
    for (int i = 0; i < count; ++i) {
        const int x = i * slot;
        const std::string number = std::to_string(i + 1);
        const int numberWidth = grid.Text(row, x, number, Color::KeyBarNumber, slot);
        // The label gets one cell less than what the number leaves, which keeps it apart from the
        // next slot: in a slot of 8 cells, "1" leaves 6 for the label and "10" leaves 5.
        grid.TextPadded(row, x + numberWidth, labels[i], Color::KeyBarLabel, std::max(0, slot - numberWidth - 1));
    }
}

void DrawTitleLine(Grid& grid, const std::string& title, const std::string& position) {
    const int width = grid.Columns();
    grid.Fill(0, 0, 1, width, U' ', Color::EditorStatus);
    const int positionWidth = TextWidth(position);
    // With 80 columns and a position 12 cells wide, the title gets at most 66 cells and the
    // position starts at column 67, so a blank stays between them and another at the right edge.
    grid.Text(0, 0, KeepEnd(title, std::max(0, width - positionWidth - 2)), Color::EditorStatus);
    grid.Text(0, std::max(0, width - positionWidth - 1), position, Color::EditorStatus);
}

bool AskSearch(Console& console, HistoryStore& history, SearchRequest& request) {
    using namespace far;
    // The values are indices into items, and the result of Run is compared with kSearch, so this
    // order and the filled entries belong together.
    enum { kBox, kLabel, kText, kCase, kWords, kBackwards, kSeparator, kSearch, kCancel, kCount };
    FarDialogItem items[kCount]{};
    auto place = [&](int index, int type, int x, int y, const char* text) {
        items[index].Type = type, items[index].X1 = x, items[index].Y1 = y;
        // A text longer than Data is cut to fit and still ends in a zero byte.
        std::snprintf(items[index].Data, sizeof items[index].Data, "%s", text);
    };
    place(kBox, DI_DOUBLEBOX, 3, 1, "Search");
    items[kBox].X2 = 56, items[kBox].Y2 = 9;
    place(kLabel, DI_TEXT, 5, 2, "&Search for");
    place(kText, DI_EDIT, 5, 3, request.text.c_str());
    items[kText].X2 = 54;
    items[kText].History = "SearchText";
    items[kText].Flags = DIF_HISTORY | DIF_USELASTHISTORY | DIF_SELECTONENTRY;
    items[kText].Focus = 1;
    place(kCase, DI_CHECKBOX, 5, 4, "&Case sensitive");
    place(kWords, DI_CHECKBOX, 5, 5, "&Whole words");
    place(kBackwards, DI_CHECKBOX, 5, 6, "Re&verse search");
    place(kSeparator, DI_TEXT, 0, 7, "");
    items[kSeparator].Flags = DIF_SEPARATOR;
    place(kSearch, DI_BUTTON, 0, 8, "Search");
    items[kSearch].Flags = DIF_CENTERGROUP, items[kSearch].DefaultButton = 1;
    place(kCancel, DI_BUTTON, 0, 8, "Cancel");
    items[kCancel].Flags = DIF_CENTERGROUP;
    items[kCase].Selected = request.matchCase ? 1 : 0;
    items[kWords].Selected = request.wholeWords ? 1 : 0;
    items[kBackwards].Selected = request.backwards ? 1 : 0;
    DialogRun run(console, history, DialogRequest{-1, -1, 60, 11, items, kCount, nullptr, 0});
    // An empty text counts as a cancel. The request is written only below this line, so a
    // cancelled dialog leaves the caller's values as they were.
    if (run.Run() != kSearch || items[kText].Data[0] == '\0') return false;
    request.text = items[kText].Data;
    request.matchCase = items[kCase].Selected != 0;
    request.wholeWords = items[kWords].Selected != 0;
    request.backwards = items[kBackwards].Selected != 0;
    return true;
}

bool SearchToRun(Console& console, HistoryStore& history, std::optional<SearchRequest>& last, bool ask) {
    if (last && !ask) return true;
    // The dialog starts from the last search but edits a copy, so a cancel does not lose it.
    SearchRequest request = last.value_or(SearchRequest{});
    if (!AskSearch(console, history, request)) return false;
    last = request;
    return true;
}

std::string NotFoundText(const SearchRequest& request) { return "Could not find the string \"" + request.text + "\""; }

namespace {

// How many more bytes of a text a redraw, and a step of counting while the
// user does not type, count lines in to number the top line.
constexpr std::uint64_t kCountedPerDraw = 4 << 20;
// The viewer's loop looks for a key only between two steps, so a larger step makes a key wait
// longer.
constexpr std::uint64_t kCountedPerStep = 32 << 20;

}  // namespace

// The kind is settled once, from the start of the source. The window holds only a reference, so
// the source must outlive it.
ViewerWindow::ViewerWindow(LineSource& source, std::string title)
    : source_(source), title_(std::move(title)), kind_(RecognizeText(source.Head(kRecognizedBytes))) {}

std::optional<std::uint64_t> ViewerWindow::FoundAt() const {
    if (!found_) return std::nullopt;
    return found_->at;
}

std::uint64_t ViewerWindow::LinesAway(std::uint64_t start, int count) {
    for (int i = 0; i < std::abs(count); ++i) {
        const std::optional<std::uint64_t> next =
            count > 0 ? source_.NextLineStart(start) : source_.PreviousLineStart(start);
        if (!next) break;
        start = *next;
    }
    return start;
}

std::uint64_t ViewerWindow::ScreenEnd() {
    const std::uint64_t last = LinesAway(top_, pageRows_ - 1);
    return source_.NextLineStart(last).value_or(source_.Size());
}

ViewerWindow::Outcome ViewerWindow::HandleKey(const Key& key) {
    if (key.IsWheel()) {
        // The outcomes of the single steps are dropped, so a wheel event by itself never ends the
        // viewer or starts a search.
        for (const Key& step : WheelAsKeys(key)) HandleKey(step);
        return Outcome::None;
    }
    if (const std::optional<Key> pressed = KeyBarPress(key, keyBarRow_, columns_, 10)) return HandleKey(*pressed);
    using namespace far;
    // A message lasts until the next key. It is cleared before the key acts, so that a search the
    // key starts can set a new one.
    status_.clear();
    if (key.Is(VK_ESCAPE) || key.Is(VK_F10) || key.Is(VK_F3)) return Outcome::Close;
    if (key.Is(VK_F6)) return Outcome::Edit;
    if (key.Is(VK_F7)) return Outcome::Search;
    if (key.Is(VK_F7, PKF_SHIFT)) return Outcome::SearchNext;
    const std::uint64_t before = top_;
    // The last page shows the last line at its bottom.
    auto lastTop = [&] { return LinesAway(source_.LastLineStart(), 1 - pageRows_); };
    // Moving down stops at the last page (and never moves up).
    auto down = [&](int lines) {
        const std::uint64_t top = LinesAway(top_, lines);
        if (source_.NextLineStart(LinesAway(top, pageRows_ - 1))) top_ = top;
        else top_ = std::max(top_, std::min(top, lastTop()));
    };
    if (key.Is(VK_DOWN)) down(1);
    else if (key.Is(VK_UP)) top_ = LinesAway(top_, -1);
    else if (key.Is(VK_NEXT) || key.Is(VK_SPACE)) down(pageRows_);
    else if (key.Is(VK_PRIOR)) top_ = LinesAway(top_, -pageRows_);
    else if (key.Is(VK_HOME) || key.Is(VK_HOME, PKF_CONTROL)) top_ = 0, left_ = 0;
    else if (key.Is(VK_END) || key.Is(VK_END, PKF_CONTROL)) top_ = lastTop();
    else if (key.Is(VK_RIGHT)) left_ += 1;
    else if (key.Is(VK_LEFT)) left_ = std::max(0, left_ - 1);
    // The number belongs to the old top line; without the reset Draw would go on showing it.
    if (top_ != before) topNumber_.reset();
    return Outcome::None;
}

void ViewerWindow::ShowLine(std::uint64_t lineStart, int column, int length) {
    if (lineStart < top_ || lineStart >= ScreenEnd()) {
        top_ = lineStart;
        topNumber_.reset();
    }
    // A match outside the visible columns is placed a quarter of the way in: at column 100 on an
    // 80-column screen, left_ becomes 100 - 20 = 80.
    if (column < left_ || column + length > left_ + columns_) left_ = std::max(0, column - columns_ / 4);
}

bool ViewerWindow::Find(const SearchRequest& request) {
    const Matcher matcher(request);
    const std::uint64_t screenEnd = ScreenEnd();
    // Going on forward from a match at byte 100 asks from byte 101, which skips that match but can
    // still find one that overlaps it.
    std::uint64_t from = request.backwards ? screenEnd : top_;
    // A match still on the screen is where the search goes on from; after a
    // move away from it, the search starts from what the screen shows.
    if (found_ && found_->at >= top_ && found_->at < screenEnd) from = found_->at + (request.backwards ? 0 : 1);
    const std::optional<std::uint64_t> at = source_.Find(matcher, from, request.backwards);
    // On failure found_ and the position stay, so the earlier match remains marked.
    if (!at) {
        status_ = NotFoundText(request);
        return false;
    }
    const std::uint64_t lineStart = source_.StartOfLineAt(*at);
    const std::string line = source_.LineAt(lineStart);
    const auto byte = static_cast<std::size_t>(*at - lineStart);
    const int column = ColumnOfByte(line, byte);
    // The length is passed in cells, as the difference of two columns, because tabs and wide
    // characters make it differ from the bytes.
    ShowLine(lineStart, column, ColumnOfByte(line, byte + matcher.Length()) - column);
    found_ = Match{*at, matcher.Length()};
    return true;
}

// A failed read ends the counting; otherwise the loop would keep polling for a number that may
// never come.
bool ViewerWindow::CountingLines() const { return !topNumber_ && !source_.ReadFailed(); }

// Also returns true when the read failed during this step, so that the loop redraws and the
// warning appears.
bool ViewerWindow::CountLines() {
    if (!CountingLines()) return false;
    topNumber_ = source_.LineNumberOf(top_, kCountedPerStep);
    return topNumber_.has_value() || source_.ReadFailed();
}

void ViewerWindow::Draw(Grid& grid) {
    // Two rows go to the title and the bottom line. At least one row is kept, so that paging still
    // moves on a tiny screen.
    pageRows_ = std::max(1, grid.Rows() - 2);
    columns_ = grid.Columns();
    grid.Fill(0, 0, grid.Rows(), grid.Columns(), U' ', Color::EditorText);
    std::uint64_t start = top_;
    std::optional<std::uint64_t> shownEnd;
    for (int row = 0; row < pageRows_; ++row) {
        const std::string line = source_.LineAt(start);
        std::optional<LineMark> mark;
        if (found_ && found_->at >= start && found_->at < start + line.size()) {
            const auto from = static_cast<std::size_t>(found_->at - start);
            mark = LineMark{from, from + found_->length};
        }
        DrawTextLine(grid, row + 1, line, left_, kind_, mark);
        shownEnd = source_.NextLineStart(start);
        if (!shownEnd) break;
        start = *shownEnd;
    }
    // The position: the line, and how far into the text the screen's end is.
    const std::uint64_t end = shownEnd.value_or(source_.Size());
    // A screen that ends at byte 1500 of 6000 shows 25%. An empty text counts as 100%, which also
    // avoids a division by zero.
    const std::uint64_t percent = source_.Size() == 0 ? 100 : std::min<std::uint64_t>(100, end * 100 / source_.Size());
    // When the number is not reached within this limit it stays empty, the position shows only the
    // percentage, and ViewSource goes on counting between keys.
    if (!topNumber_) topNumber_ = source_.LineNumberOf(top_, kCountedPerDraw);
    std::string position;
    if (topNumber_) position = "Line " + std::to_string(*topNumber_ + 1);
    if (topNumber_ && source_.Complete()) position += "/" + std::to_string(source_.KnownLines());
    position += (position.empty() ? "" : "  ") + std::to_string(percent) + "%";
    DrawTitleLine(grid, "View: " + title_, position);
    const int bottom = grid.Rows() - 1;
    const std::string status =
        status_.empty() && source_.ReadFailed() ? "The file could not be read to its end" : status_;
    if (!status.empty()) grid.TextPadded(bottom, 0, status, Color::WarningText, grid.Columns());
    else DrawKeyBar(grid, bottom, {"Help", "", "Quit", "", "", "Edit", "Search", "", "", "Quit"});
    keyBarRow_ = status_.empty() ? bottom : -1;
}

ViewerExit ViewSource(Console& console, HistoryStore& history, LineSource& source, const std::string& title) {
    ViewerWindow window(source, title);
    LayerScope scope(console, window);
    // Lives as long as this call, so Shift+F7 repeats only a search made in the same viewer.
    std::optional<SearchRequest> search;
    bool redraw = true;
    while (true) {
        if (redraw) console.Redraw();
        redraw = true;
        // The top line's number is counted while no key waits.
        const InputEvent event = console.Read(window.CountingLines() ? 0 : -1);
        if (event.kind == InputEvent::Kind::Timeout) {
            // A step that did not finish the count changes nothing on the screen, so it skips the
            // redraw.
            redraw = window.CountLines();
            continue;
        }
        if (event.kind == InputEvent::Kind::Closed) return ViewerExit::Closed;
        if (event.kind != InputEvent::Kind::Key) continue;
        const ViewerWindow::Outcome outcome = window.HandleKey(event.key);
        switch (outcome) {
            case ViewerWindow::Outcome::Close: return ViewerExit::Closed;
            case ViewerWindow::Outcome::Edit: return ViewerExit::Edit;
            case ViewerWindow::Outcome::Search:
            case ViewerWindow::Outcome::SearchNext:
                // True means that search holds a request, so it can be dereferenced. The result of
                // Find is not needed here: a failure has set the status that the next redraw
                // shows.
                if (SearchToRun(console, history, search, outcome == ViewerWindow::Outcome::Search))
                    window.Find(*search);
                break;
            case ViewerWindow::Outcome::None: break;
        }
    }
}

}  // namespace quibel::console
