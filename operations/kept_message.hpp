// The message of a commit that did not go through, kept in the user's private
// state folder for the next Commit of the same working copy.
//
// Each working copy (by its root) has drafts of its own, each under a name of
// its own: a Commit starts from the newest, keeps what the user typed as a new
// draft (the one it started from then goes: the new one holds its text), and
// after it succeeds removes only its own. Another file manager's draft of the
// same working copy is never removed.
#pragma once

#include <string>

namespace quibel {

class KeptMessage {
public:
    // The newest draft of the working copy that holds folder. A state folder
    // or draft that cannot be used is said to the user, and the message is
    // then empty.
    static KeptMessage For(const std::string& folder);

    const std::string& Text() const { return text_; }
    // Keeps text as this commit's draft; false (the user was told why) when
    // it could not be kept.
    bool Keep(const std::string& text);
    // After a successful commit: this commit's draft and the one it started
    // from go.
    void Forget();

private:
    std::string folder_;       // the state folder; "" when there is none to use
    std::string prefix_;       // the working copy's drafts are named prefix_ + a unique part
    std::string startedFrom_;  // the draft read, "" when none
    std::string own_;          // the draft this commit wrote, "" until then
    std::string text_;
};

// The working copy's root above folder: the nearest folder, folder itself
// included, that holds svn's administrative folder. folder when none does.
std::string WorkingCopyRootOf(const std::string& folder);

}  // namespace quibel
