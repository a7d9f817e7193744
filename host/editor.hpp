// The editor and the viewer: the Editor and Viewer services, F4 and F3.
#pragma once

#include <string>
#include <vector>

#include "host/console.hpp"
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
    int startLine = 0;    // 0-based; -1 keeps the top
    int startColumn = 1;  // 1-based; -1 or 0 the line's start
};

// EEC_MODIFIED when the file was saved changed, EEC_NOT_MODIFIED otherwise,
// EEC_OPEN_ERROR when it cannot be opened (a message says why).
int RunEditor(Console& console, const EditorRequest& request);

struct ViewerRequest {
    std::string path;
    std::string title;
    bool enableEditor = false;  // F6 opens the editor
    bool deleteOnClose = false;
};

// False when the file cannot be opened (a message says why).
bool RunViewer(Console& console, const ViewerRequest& request);

// Shows a text read-only (the help).
void ShowText(Console& console, const std::string& title, const std::string& text);

// The window of the editor, without its loop (the tests drive it).
class EditorWindow : public Layer {
public:
    EditorWindow(TextDocument document, std::string title);

    enum class Outcome { None, Close, Save, View };
    Outcome HandleKey(const Key& key);
    void Draw(Grid& grid) override;

    const TextDocument& Document() const { return document_; }
    bool Modified() const { return modified_; }
    void MarkSaved() { modified_ = false; }
    bool Locked() const { return locked_; }
    void SetStatus(std::string status) { status_ = std::move(status); }
    void SetCursor(int line, int column);
    int CursorLine() const { return line_; }
    int CursorColumn() const { return column_; }

private:
    bool Change();
    void InsertText(std::string_view text);
    void ClampCursor();
    int DisplayColumn(const std::string& line, int characters) const;

    TextDocument document_;
    std::string title_;
    std::string status_;
    int line_ = 0, column_ = 0;  // column: character index
    int top_ = 0, left_ = 0;
    int pageRows_ = 20;
    int keyBarRow_ = -1, columns_ = 0;  // where the key bar was last drawn
    bool modified_ = false;
    bool locked_ = false;
};

}  // namespace quibel::console
