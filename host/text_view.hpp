// What the viewer and the editor share: drawing a line of text, the search
// dialog, and the viewer's window over a LineSource.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.hpp"
#include "host/history.hpp"
#include "host/line_source.hpp"
#include "host/text_kind.hpp"
#include "host/text_search.hpp"

namespace quibel::console {

constexpr int kTabWidth = 8;

// A byte range of a line to draw in the match colour.
struct LineMark {
    std::size_t from = 0, to = 0;
};

// Draws line at row from its cell column left over the grid's width; tabs
// stop at multiples of kTabWidth.
void DrawTextLine(Grid& grid, int row, std::string_view line, int left, Color color,
                  std::optional<LineMark> mark = std::nullopt);
// The same in the colour its text's kind gives the line.
void DrawTextLine(Grid& grid, int row, std::string_view line, int left, TextKind kind,
                  std::optional<LineMark> mark = std::nullopt);
// The cell column where the byte at of line is drawn.
int ColumnOfByte(std::string_view line, std::size_t at);

// The search dialog, filled from request; false when cancelled.
bool AskSearch(Console& console, HistoryStore& history, SearchRequest& request);
// F7 asks for a search (ask), Shift+F7 repeats the last one and asks when
// there is none; last gets the search to run. False when cancelled.
bool SearchToRun(Console& console, HistoryStore& history, std::optional<SearchRequest>& last, bool ask);
// "Not found" said in the words the user typed.
std::string NotFoundText(const SearchRequest& request);

// A match: where it starts in the text and how long it is.
struct Found {
    std::int64_t line = 0;
    std::size_t byte = 0;  // in the line
    std::size_t length = 0;
};

void DrawKeyBar(Grid& grid, int row, const std::vector<std::string>& labels);
// The title line of the viewer and the editor: the title keeps its end (a
// path's file name) and the position stays whole.
void DrawTitleLine(Grid& grid, const std::string& title, const std::string& position);

// The viewer's window, without its loop (the tests drive it). It keeps its
// place by byte offsets, so the end of a huge file shows at once; the lines
// are numbered as far as they have been counted.
class ViewerWindow : public Layer {
public:
    ViewerWindow(LineSource& source, std::string title);

    enum class Outcome { None, Close, Edit, Search, SearchNext };
    Outcome HandleKey(const Key& key);
    void Draw(Grid& grid) override;

    // Searches on from the match on the screen, else from the screen's top
    // (in reverse: its end), and shows the match.
    bool Find(const SearchRequest& request);
    // Where the last match starts in the text.
    std::optional<std::uint64_t> FoundAt() const;

    // Whether the top line's number is still being counted, and one step of
    // that counting (for the time the user does not type); true when the
    // number became known.
    bool CountingLines() const;
    bool CountLines();

private:
    // The start of the line count lines below start (above it when count is
    // negative), or of the last (first) line when there are fewer.
    std::uint64_t LinesAway(std::uint64_t start, int count);
    // Where the line after the screen's last starts (the size at the end).
    std::uint64_t ScreenEnd();
    void ShowLine(std::uint64_t lineStart, int column, int length);

    struct Match {
        std::uint64_t at = 0;
        std::size_t length = 0;
    };

    LineSource& source_;
    std::string title_;
    TextKind kind_;
    std::string status_;
    std::optional<Match> found_;
    std::uint64_t top_ = 0;  // where the top line starts
    std::optional<std::int64_t> topNumber_;
    int left_ = 0, pageRows_ = 20, columns_ = 80;
    int keyBarRow_ = -1;  // where the key bar was last drawn
};

enum class ViewerExit { Closed, Edit };

// The viewer's loop; history keeps the search texts.
ViewerExit ViewSource(Console& console, HistoryStore& history, LineSource& source, const std::string& title);

}  // namespace quibel::console
