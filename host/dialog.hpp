// Dialogs laid out from the plugin's FarDialogItem records: the Dialog and
// DialogEx services, with the dialog procedure and messages sent from other
// threads.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/host_api.hpp"
#include "host/console.hpp"
#include "host/history.hpp"

namespace quibel::console {

struct ItemPlace {
    int row = 0;  // relative to the dialog
    int column = 0;
    int width = 0;  // cells the item takes on its row
    bool visible = true;
};

// The items' state while the dialog is open, and what the keys do to it.
class DialogModel {
public:
    DialogModel(const far::FarDialogItem* items, int count, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<far::FarDialogItem>& Items() const { return items_; }
    std::vector<far::FarDialogItem>& Items() { return items_; }
    const std::vector<ItemPlace>& Places() const { return places_; }

    // Focusable items in the order Tab visits them.
    std::vector<int> FocusOrder() const;
    int Focus() const { return focus_; }
    void SetFocus(int index);
    bool IsFocusable(int index) const;
    bool IsEdit(int index) const;
    // The history list an edit keeps; "" for none.
    std::string HistoryName(int index) const;

    // Fills empty edits that ask for their newest history entry.
    void ApplyLastHistory(const HistoryStore& history);
    void SetEditText(int index, const std::string& text);
    std::string EditText(int index) const;
    // Any item's text (DM_SETTEXTPTR); false for an index out of range.
    bool SetText(int index, const std::string& text);
    // Overwrites the text of every password field.
    void WipePasswords();

    enum class Action { None, Close, OpenHistory };
    // closeIndex gets the item that closes the dialog (-1 for Esc).
    Action HandleKey(const Key& key, int& closeIndex);

    // A mouse press at (row, column) relative to the dialog: focuses the item
    // there and presses it as Space does.
    Action HandleClick(int row, int column, int& closeIndex);

    // Enabled state (DM_ENABLE): returns the state before.
    bool Enable(int index, int state);
    // DM_GETDLGITEM and DM_SETDLGITEM: a copy of an item, and an item
    // replaced as a whole. False for an index the dialog does not have.
    bool CopyItem(int index, far::FarDialogItem& item) const;
    bool ReplaceItem(int index, const far::FarDialogItem& item);

    // Draws the dialog with its top-left corner at (top, left).
    void Draw(Grid& grid, int top, int left) const;

private:
    struct EditState {
        int cursor = 0;  // character index
        bool selectAll = false;
    };

    void Layout();
    void MoveFocus(int step);
    void Toggle(int index);
    bool HandleEditKey(int index, const Key& key);
    int ItemOfHotkey(char32_t hotkey) const;
    int DefaultButton() const;
    int BoxContaining(int row) const;
    void DrawItem(Grid& grid, int index, int top, int left) const;

    std::vector<far::FarDialogItem> items_;
    std::vector<ItemPlace> places_;
    std::vector<EditState> edits_;
    int width_;
    int height_;
    int focus_ = -1;
};

struct DialogRequest {
    int x1 = -1, y1 = -1, x2 = 0, y2 = 0;
    far::FarDialogItem* items = nullptr;
    int count = 0;
    far::FarDialogProc procedure = nullptr;  // null: the plain Dialog service
    far::intptr param = 0;
};

// One running dialog; its address is the dialog handle plugins get.
class DialogRun : public Layer {
public:
    DialogRun(Console& console, HistoryStore& history, const DialogRequest& request);
    ~DialogRun() override;
    DialogRun(const DialogRun&) = delete;
    DialogRun& operator=(const DialogRun&) = delete;

    int Run();
    void Draw(Grid& grid) override;

    // SendDlgMessage: from the dialog's own thread the message is handled at
    // once; from any other thread DM_CLOSE is queued and the dialog woken.
    far::intptr Send(int message, int param1, far::intptr param2);

    // The running dialog a handle names, or null. Holds the registry's lock
    // while fn runs, so the dialog cannot end meanwhile.
    template <class Fn>
    static far::intptr WithDialog(far::HANDLE handle, Fn fn);

    far::HANDLE Handle() { return static_cast<far::HANDLE>(this); }
    const DialogModel& Model() const { return model_; }

private:
    bool TryClose(int index);
    void Finish(int index);
    void OpenHistory();
    std::optional<int> TakeQueuedClose();
    far::intptr CallProcedure(int message, int param1, far::intptr param2);
    // Tells the procedure when the text of the edit at index has changed.
    void NotifyEditChange(int index, const std::string& before);

    Console& console_;
    HistoryStore& history_;
    DialogRequest request_;
    DialogModel model_;
    std::thread::id thread_;
    std::mutex queueLock_;
    std::deque<int> queuedCloses_;
    bool closeRequested_ = false;
    int closeRequestIndex_ = -1;
    std::optional<int> result_;
    int shownTop_ = 0, shownLeft_ = 0;  // where the last frame put the dialog

    static std::mutex registryLock_;
    static std::vector<DialogRun*> registry_;
};

template <class Fn>
far::intptr DialogRun::WithDialog(far::HANDLE handle, Fn fn) {
    std::lock_guard lock(registryLock_);
    for (DialogRun* run : registry_)
        if (run->Handle() == handle) return fn(*run);
    return 0;
}

// An item of a dialog the host itself shows (text cut to the item's buffer).
far::FarDialogItem HostDialogItem(int type, int x1, int y1, int x2, int y2, std::string_view text,
                                  far::DWORD flags = 0);

// What DefDlgProc answers: 1 for DN_CLOSE (the dialog may close), else 0.
far::intptr DefaultDialogAnswer(int message);

// The host key code of a key (DN_KEY's Param2).
far::DWORD HostKeyCode(const Key& key);

}  // namespace quibel::console
