/*
 * Draws the stacked layers into one grid and merges posted keys, terminal input and wake-ups into
 * a single stream of events. Read serves posted keys first, then keys already decoded, and waits
 * on the terminal only when both queues are empty. LayerScope keeps the stack: a layer is pushed
 * on construction and removed on destruction, and Redraw paints in that order, so later layers
 * cover earlier ones.
 */
#include "host/console.hpp"

#include <algorithm>
#include <system_error>

namespace quibel::console {

Console::Console(ScreenOutput& output, std::intptr_t inputFd) : output_(output), inputFd_(inputFd) {
    if (auto event = platform::Event::Create()) wake_ = std::move(event.value());
    const platform::TerminalSize size = output_.Size();
    grid_.Resize(size.rows, size.columns);
}

void Console::Resize() {
    output_.Resized();
    const platform::TerminalSize size = output_.Size();
    grid_.Resize(size.rows, size.columns);
}

void Console::Redraw() {
    const platform::TerminalSize size = output_.Size();
    if (size.rows != grid_.Rows() || size.columns != grid_.Columns()) grid_.Resize(size.rows, size.columns);
    grid_.Clear();
    for (Layer* layer : layers_) layer->Draw(grid_);
    output_.Show(grid_);
}

void Console::PostKeys(const std::vector<Key>& keys) { posted_.insert(posted_.end(), keys.begin(), keys.end()); }

void Console::TakeKeysTypedDuringCommand() {
    if (inputFd_ < 0) return;
    // A time-out of 0 drains what is there without blocking.
    while (platform::WaitForInput(inputFd_, platform::Event(), 0).input) {
        char bytes[4096];
        auto count = platform::ReadInput(inputFd_, bytes, sizeof bytes);
        if (!count.ok() || count.value() == 0) return;
        std::replace(bytes, bytes + count.value(), '\n', '\r');
        for (const Key& key : decoder_.Feed(std::string_view(bytes, count.value()))) decoded_.push_back(key);
    }
}

InputEvent Console::Read(int timeoutMs) {
    while (true) {
        if (!posted_.empty()) {
            const Key key = posted_.front();
            posted_.pop_front();
            return {InputEvent::Kind::Key, key};
        }
        if (!decoded_.empty()) {
            const Key key = decoded_.front();
            decoded_.pop_front();
            return {InputEvent::Kind::Key, key};
        }
        if (inputClosed_) return {InputEvent::Kind::Closed, {}};
        const bool sequencePending = decoder_.HasPending();
        // With half an escape sequence decoded, the short delay replaces the caller's time-out.
        const int wait = sequencePending ? escapeDelayMs : timeoutMs;
        const platform::InputReadiness ready = platform::WaitForInput(inputFd_, wake_, wait);
        if (ready.ended) {
            // Asked to end: every window closes as when the keyboard is gone.
            inputClosed_ = true;
            // Going round again delivers keys still queued before Closed is reported.
            continue;
        }
        if (ready.resize) {
            Resize();
            Redraw();
        }
        if (ready.input) {
            char bytes[4096];
            auto count = platform::ReadInput(inputFd_, bytes, sizeof bytes);
            if (!count.ok() && count.error().code == static_cast<int>(std::errc::resource_unavailable_try_again))
                continue;
            if (!count.ok() || count.value() == 0) {
                inputClosed_ = true;
                // A pending lone ESC becomes a key here, or it would be lost with the input.
                for (const Key& key : decoder_.Flush()) decoded_.push_back(key);
                continue;
            }
            for (const Key& key : decoder_.Feed(std::string_view(bytes, count.value()))) decoded_.push_back(key);
            // If a wake-up came together with input, it stays set and is reported by a later wait.
            continue;
        }
        if (ready.wake) {
            wake_.Reset();
            return {InputEvent::Kind::Wake, {}};
        }
        // A resize alone is not a time-out, so the wait starts again.
        if (ready.resize) continue;
        if (sequencePending) {
            // The delay ran out with nothing more to read, so the bytes held back are keys by
            // themselves.
            for (const Key& key : decoder_.Flush()) decoded_.push_back(key);
            continue;
        }
        return {InputEvent::Kind::Timeout, {}};
    }
}

Key Console::ReadKey() {
    while (true) {
        const InputEvent event = Read();
        if (event.kind == InputEvent::Kind::Key) return event.key;
        if (event.kind == InputEvent::Kind::Closed) return Key{far::VK_ESCAPE, 0, 0};
    }
}

LayerScope::LayerScope(Console& console, Layer& layer) : console_(console), layer_(layer) {
    console_.layers_.push_back(&layer_);
}

LayerScope::~LayerScope() {
    auto& layers = console_.layers_;
    // Removal goes by address, so scopes need not end in reverse order.
    layers.erase(std::remove(layers.begin(), layers.end(), &layer_), layers.end());
}

}  // namespace quibel::console
