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

// The viewer's window, without its loop (the tests drive it).
class ViewerWindow : public Layer {
public:
    ViewerWindow(LineSource& source, std::string title) : source_(source), title_(std::move(title)) {}

    enum class Outcome { None, Close, Edit, Search, SearchNext };
    Outcome HandleKey(const Key& key);
    void Draw(Grid& grid) override;

    // Searches from the last match (or from the top line) and shows the match.
    bool Find(const SearchRequest& request);
    const std::optional<Found>& LastFound() const { return found_; }

private:
    void ShowLine(std::int64_t line, int column, int length);

    LineSource& source_;
    std::string title_;
    std::string status_;
    std::optional<Found> found_;
    std::int64_t top_ = 0;
    int left_ = 0, pageRows_ = 20, columns_ = 80;
    int keyBarRow_ = -1;  // where the key bar was last drawn
};

enum class ViewerExit { Closed, Edit };

// The viewer's loop; history keeps the search texts.
ViewerExit ViewSource(Console& console, HistoryStore& history, LineSource& source, const std::string& title);

}  // namespace quibel::console
