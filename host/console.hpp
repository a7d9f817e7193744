// The console every window runs on: a stack of layers drawn into one grid,
// the screen output that shows it, and the keyboard (with the keys plugins post
// and wake-ups from other threads).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "host/grid.hpp"
#include "host/keys.hpp"
#include "platform/terminal.hpp"

namespace quibel::console {

// Shows a grid on a terminal (ncurses), or nowhere (tests).
class ScreenOutput {
public:
    virtual ~ScreenOutput() = default;
    virtual platform::TerminalSize Size() = 0;
    virtual void Show(const Grid& grid) = 0;
    // Hands the terminal back to the shell (a command runs) and takes it again.
    virtual void Suspend() {}
    virtual void Resume() {}
    // The terminal changed its size.
    virtual void Resized() {}
};

// Something drawn on the screen: a panel, a menu, a dialog, the editor.
class Layer {
public:
    virtual ~Layer() = default;
    virtual void Draw(Grid& grid) = 0;
};

struct InputEvent {
    enum class Kind { Key, Wake, Timeout, Closed } kind = Kind::Timeout;
    Key key;
};

class Console {
public:
    // inputFd: the terminal's input (-1: posted keys only).
    Console(ScreenOutput& output, std::intptr_t inputFd);

    int Rows() const { return grid_.Rows(); }
    int Columns() const { return grid_.Columns(); }
    ScreenOutput& Output() { return output_; }

    // Draws every layer, bottom first, and shows the result.
    void Redraw();
    const Grid& LastFrame() const { return grid_; }

    // Waits for the next key, a wake-up or the time-out (negative: none).
    InputEvent Read(int timeoutMs = -1);
    // Keys only: wake-ups are skipped; Esc when the input has ended.
    Key ReadKey();

    // Keys the next reader takes before the keyboard's.
    void PostKeys(const std::vector<Key>& keys);
    // After a command had the terminal: what was typed meanwhile and not read
    // by the command is taken now, as typed. It went through the terminal's
    // line editing, which turned Enter into a line feed.
    void TakeKeysTypedDuringCommand();
    // Safe from any thread.
    void Wake() { wake_.Set(); }

    // How long a lone ESC waits for the rest of a sequence.
    int escapeDelayMs = 25;

private:
    friend class LayerScope;
    void Resize();

    ScreenOutput& output_;
    std::intptr_t inputFd_;
    platform::Event wake_;
    KeyDecoder decoder_;
    std::deque<Key> posted_;
    std::deque<Key> decoded_;
    std::vector<Layer*> layers_;
    Grid grid_;
    bool inputClosed_ = false;
};

// A layer shown for as long as the object lives.
class LayerScope {
public:
    LayerScope(Console& console, Layer& layer);
    ~LayerScope();
    LayerScope(const LayerScope&) = delete;
    LayerScope& operator=(const LayerScope&) = delete;

private:
    Console& console_;
    Layer& layer_;
};

// A grid output that shows nothing: tests and the benchmark.
class NullOutput : public ScreenOutput {
public:
    NullOutput(int rows, int columns) : size_{rows, columns} {}
    platform::TerminalSize Size() override { return size_; }
    void Show(const Grid&) override { ++frames; }
    platform::TerminalSize size_;
    int frames = 0;
};

}  // namespace quibel::console
