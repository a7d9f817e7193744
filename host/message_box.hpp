// Message boxes: the Message service and the host's own questions.
#pragma once

#include <string>
#include <vector>

#include "host/console.hpp"

namespace quibel::console {

struct MessageSpec {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> buttons;  // none: shown, and the call returns at once
    bool warning = false;
    bool leftAlign = false;
};

// What a Message call asks for, from its flags and items.
MessageSpec MessageFromItems(far::DWORD flags, const char* const* items, int itemsNumber, int buttonsNumber);

class MessageWindow : public Layer {
public:
    explicit MessageWindow(MessageSpec messageSpec);
    enum class Outcome { None, Chosen, Cancelled };
    Outcome HandleKey(const Key& key);
    void Draw(Grid& grid) override;
    int Chosen() const { return chosen_; }

private:
    std::vector<std::string> WrappedLines(int width) const;

    struct ButtonPlace {
        int row, column, width;
    };

    MessageSpec spec_;
    std::vector<ButtonPlace> buttonPlaces_;  // as last drawn
    int focus_ = 0;
    int chosen_ = -1;
};

// The index of the button chosen, -1 for Esc (and for a box without buttons).
int RunMessage(Console& console, MessageSpec messageSpec);

// A short error or notice with an OK button.
void ShowError(Console& console, const std::string& title, const std::vector<std::string>& lines);

}  // namespace quibel::console
