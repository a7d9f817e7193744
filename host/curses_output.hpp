// The screen output on a real terminal, through ncursesw.
#pragma once

#include <cstdio>

#include "host/console.hpp"

namespace quibel::console {

class CursesOutput : public ScreenOutput {
public:
    // Takes over the terminal on out/in (stdout/stdin for the program).
    CursesOutput(std::FILE* out, std::FILE* in);
    ~CursesOutput() override;
    CursesOutput(const CursesOutput&) = delete;
    CursesOutput& operator=(const CursesOutput&) = delete;

    bool IsOpen() const { return screen_ != nullptr; }
    platform::TerminalSize Size() override;
    void Show(const Grid& grid) override;
    void Suspend() override;
    void Resume() override;
    void Resized() override;

private:
    void EnableTerminalModes(bool on);

    void* screen_ = nullptr;  // SCREEN*
    std::FILE* out_;
    Grid shown_;
    bool fullRedraw_ = true;
    bool unicode_ = true;
};

}  // namespace quibel::console
