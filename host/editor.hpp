// The editor and the viewer: the Editor and Viewer services, F4 and F3.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/console.hpp"
#include "host/history.hpp"
#include "host/line_source.hpp"
#include "host/text_kind.hpp"
#include "host/text_view.hpp"
#include "platform/result.hpp"

namespace quibel::console {

// A text file as lines, with the line ends it had.
struct TextDocument {
    std::vector<std::string> lines{std::string()};
    bool crlf = false;
    bool finalNewline = true;

    static TextDocument FromText(std::string_view text);
    std::string ToText() const;
};

struct EditorRequest {
    std::string path;
    std::string title;          // "" shows the path
    bool enableViewer = false;  // F6 switches to the viewer
    bool deleteOnClose = false;
    int startLine = 0;                // 0-based; -1 keeps the top
    int startColumn = 1;              // 1-based; -1 or 0 the line's start
    HistoryStore* history = nullptr;  // the search texts; null: kept while the editor is open
};

// EEC_MODIFIED when the file was saved changed, EEC_NOT_MODIFIED otherwise,
// EEC_OPEN_ERROR when it cannot be opened (a message says why).
int RunEditor(Console& console, const EditorRequest& request);

struct ViewerRequest {
    std::string path;
    std::string title;          // "" shows the path
    bool enableEditor = false;  // F6 opens the editor
    bool deleteOnClose = false;
    HistoryStore* history = nullptr;
};

// False when the file cannot be opened (a message says why).
bool RunViewer(Console& console, const ViewerRequest& request);

// Shows a text read-only (the help).
void ShowText(Console& console, const std::string& title, const std::string& text);

// Files larger than this open in the editor without being read whole: the
// view reads what it shows, and the first change reads the file after asking.
constexpr std::uint64_t kEditorLoadLimit = 8 << 20;

// The window of the editor, without its loop (the tests drive it).
class EditorWindow : public Layer {
public:
    EditorWindow(TextDocument document, std::string title);
    // A text shown as it is read; Load reads it whole.
    EditorWindow(std::unique_ptr<LineSource> source, std::string title);

    // Load: the key changes the text (or unlocks it), which is not read
    // whole yet; the caller asks, calls Load and gives the key again.
    enum class Outcome { None, Close, Save, View, Search, SearchNext, Load };
    Outcome HandleKey(const Key& key);
    void Draw(Grid& grid) override;

    bool Loaded() const { return !source_; }
    platform::Result<void> Load();
    std::uint64_t LazySize() const { return source_ ? source_->Size() : 0; }
    // The text as the viewer shows it.
    std::unique_ptr<LineSource> ViewText() const;
    LineSource* Source() { return source_.get(); }

    const TextDocument& Document() const { return document_; }
    bool Modified() const { return modified_; }
    void MarkSaved() { modified_ = false; }
    bool Locked() const { return locked_; }
    void SetStatus(std::string status) { status_ = std::move(status); }
    void SetCursor(int line, int column);
    int CursorLine() const { return line_; }
    int CursorColumn() const { return column_; }
    // Searches from the cursor and puts it on the match.
    bool Find(const SearchRequest& request);

private:
    void InsertText(std::string_view text);
    void ClampCursor();
    bool HasLine(int line);
    int LastLine();
    std::string LineText(int line);
    // The character index after the marks that follow index.
    int PastMarks(const std::string& line, int index) const;
    int BeforeMarks(const std::string& line, int index) const;
    // skip: the cursor is on the last match, which the search goes past.
    std::optional<Found> FindInDocument(const Matcher& matcher, bool backwards, bool skip) const;
    std::optional<Found> FindInSource(const Matcher& matcher, bool backwards, bool skip);

    TextDocument document_;
    std::unique_ptr<LineSource> source_;  // while the text is not read whole
    std::string title_;
    TextKind kind_ = TextKind::Plain;  // told once, from the text it opened with
    std::string status_;
    std::optional<Found> found_;
    std::optional<std::pair<int, int>> matchCursor_;  // where the last match put the cursor
    int line_ = 0, column_ = 0;                       // column: character index
    int top_ = 0, left_ = 0;
    int pageRows_ = 20;
    int keyBarRow_ = -1, columns_ = 0;  // where the key bar was last drawn
    bool modified_ = false;
    bool locked_ = false;
};

}  // namespace quibel::console
