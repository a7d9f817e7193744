/*
 * Both directions go through svn's captured output: CreatePatch stores it as a file, ApplyPatch
 * shows it and reads it. CreatePatch settles the destination with AskPatchFile and MayWrite before
 * it runs the diff, and writes only when svn ended with 0 and gave some text. ApplyPatch checks
 * its one file and the other panel's folder, then calls RunPatch twice with the same arguments:
 * first as a dry run for the viewer, then for real once the user agrees. Nothing is kept between
 * calls, and every early return before the final write or the second RunPatch leaves the
 * destination and the working copy as they were.
 */
#include "operations/patches.hpp"

#include "operations/svn_run.hpp"
#include "operations/targets.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 2047;
constexpr const char kPatchHistory[] = "svnpatchfile";
constexpr far::DWORD kWarningFlags = far::FMSG_WARNING | far::FMSG_MB_OK;
constexpr std::string_view kPatchExtensions[] = {".patch", ".diff"};

void Warn(const std::string& text) { ShowText(kWarningFlags, text); }

// No names means the whole folder, so the folder's own name stands in for the list. Two names such
// as a.c and b.c give "a.c, b.c".
std::string TargetsText(const std::string& folder, const std::vector<std::string>& names) {
    if (names.empty()) return std::string(platform::FileNamePart(folder));
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// NAME.patch for one target, the folder's name for several or the whole
// folder.
std::string ProposedName(const std::string& folder, const std::vector<std::string>& names) {
    // Only the last part of a path is kept, with its extension: a single target src/main.c gives
    // main.c.patch.
    std::string base = names.size() == 1 ? std::string(platform::FileNamePart(names.front()))
                                         : std::string(platform::FileNamePart(folder));
    // Without a usable name the proposal would come out as ".patch" or "..patch".
    if (base.empty() || base == ".") base = "changes";
    return base + ".patch";
}

std::optional<std::string> AskPatchFile(const std::string& folder, const std::vector<std::string>& names) {
    // When the other panel offers no folder, the patch is proposed in the current one. The same
    // folder also completes a bare name typed by the user, at the end of this function.
    std::string into = OtherPanelFolder(folder, OtherPanels::WithRealFolders);
    if (into.empty()) into = folder;
    const std::string label = FormatMessage(kTextLength, MessageId::PatchFileLabel, TargetsText(folder, names).c_str());
    // These indexes must follow the order of the items array below; kFile and kOk are used to read
    // the dialog's answer.
    enum : int { kBox, kLabel, kFile, kRule, kOk, kCancel };
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 72, 6, 0, 0, 0, MessageText(MessageId::PatchCreateTitle)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, label.c_str()),
        MakeHistoryEdit(5, 3, 70, 0, kPatchHistory),
        MakeDialogItem(far::DI_TEXT, 4, 4, 0, 0, 0, far::DIF_SEPARATOR, 0, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    SetDialogItemText(items[kFile], platform::JoinPath(into, ProposedName(folder, names)));
    // The result is the index of the item that closed the dialog, so everything except the OK
    // button counts as a cancel. An emptied field is treated the same way further down.
    if (ShowDialog(76, 8, items, static_cast<int>(std::size(items))) != kOk) return std::nullopt;
    std::string file = DialogItemText(items[kFile]);
    if (file.empty()) return std::nullopt;
    // A bare name goes where the dialog proposed it.
    return platform::IsAbsolutePath(file) ? file : platform::JoinPath(into, file);
}

// A free path passes without a question, a folder is refused outright because it cannot be
// overwritten, and an existing file needs the user's consent.
bool MayWrite(const std::string& file) {
    if (!platform::PathExists(file)) return true;
    if (platform::IsDirectory(file)) {
        Warn(FormatMessage(kTextLength, MessageId::DestinationExists, file.c_str()));
        return false;
    }
    // The answer is the button's position in the list: 0 is Overwrite, so Cancel or leaving the
    // box keeps the old file.
    return AskWithButtons(far::FMSG_WARNING, FormatMessage(kTextLength, MessageId::PatchExists, file.c_str()),
                          {MessageId::OverwriteButton, MessageId::CancelButton}) == 0;
}

bool IsPatchFile(std::string_view name) {
    // The name must be longer than the extension, which keeps the subtraction from wrapping and
    // refuses a file called just ".diff". For "fix.diff" the last 5 of 8 characters are compared,
    // from position 3.
    for (std::string_view extension : kPatchExtensions)
        if (name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension) return true;
    return false;
}

// svn patch of file into the working copy at folder, and what it answered.
std::optional<SvnOutput> RunPatch(const std::string& patch, const std::string& folder, bool dryRun) {
    // The command works in folder, so the "." below is the working copy. The patch lies elsewhere
    // and has to be given by a path that holds from there, which is why ApplyPatch joins it to its
    // own folder first.
    SvnCommand command("patch", folder);
    if (dryRun) command.AddOption("--dry-run");
    command.AddPath(patch);
    command.AddPath(".");
    auto output = RunForOutput(command);
    // A failure is shown here and turned into nullopt, so callers that get an output know that svn
    // ended with 0 and need not show the error again.
    if (output && output->code != 0) {
        ShowResult(output->code, output->capture, true);
        return std::nullopt;
    }
    return output;
}

}  // namespace

std::vector<std::string> FilesWithRejects(std::string_view answer) {
    std::vector<std::string> files;
    while (!answer.empty()) {
        // The line end is looked up in the answer itself because FirstLine may also drop a '\r',
        // so the length of its result cannot tell where the next line begins. A last line without
        // '\n' empties the answer and ends the loop.
        const std::size_t end = answer.find('\n');
        std::string line = FirstLine(answer);
        answer = end == std::string_view::npos ? std::string_view() : answer.substr(end + 1);
        // The first column is the item's text, the second its properties'.
        if (line.size() > 3 && (line[0] == 'C' || line[1] == 'C') && line[2] == ' ') {
            // In "C         a.txt" the blanks run from position 1 to 9, so the name starts at 10.
            // The required blank in the third column keeps out ordinary sentences that merely
            // begin with C.
            const std::size_t name = line.find_first_not_of(' ', 2);
            if (name != std::string::npos) files.push_back(line.substr(name));
        }
    }
    return files;
}

// Returns false for a cancel, a refused overwrite, a failed diff, an empty diff and a failed write
// alike; only a written file gives true.
bool CreatePatch(const std::string& folder, const std::vector<std::string>& names) {
    const auto file = AskPatchFile(folder, names);
    if (!file || !MayWrite(*file)) return false;
    SvnCommand command("diff", folder);
    if (names.empty()) command.AddPath(".");
    for (const std::string& name : names) command.AddPath(name);
    auto output = RunForOutput(command);
    if (!output) return false;
    // A diff that broke off with an error may be incomplete, so its text is shown but never saved
    // as a patch.
    if (output->code != 0) {
        ShowResult(output->code, output->capture, true);
        return false;
    }
    // No differences is a success for svn but leaves nothing to save; returning here also spares
    // an existing file whose overwriting the user has just allowed.
    if (output->text.empty()) {
        ShowText(far::FMSG_MB_OK, MessageText(MessageId::PatchNoDifferences));
        return false;
    }
    if (auto written = platform::WriteFileAtomically(*file, output->text); !written) {
        Warn(FormatMessage(kTextLength, MessageId::PatchWriteFailed, written.error().Describe().c_str()));
        return false;
    }
    ShowText(far::FMSG_MB_OK, FormatMessage(kTextLength, MessageId::PatchWritten, file->c_str()));
    return true;
}

bool ApplyPatch(const std::string& folder, const std::vector<std::string>& names) {
    // The operations table gives one file at least.
    if (names.empty()) return false;
    // From here on only names.front() is used, so more than one selected file is refused instead
    // of quietly ignoring the rest.
    if (names.size() > 1) {
        Warn(FormatMessage(kTextLength, MessageId::OneItemOnly, "Apply patch"));
        return false;
    }
    if (!IsPatchFile(names.front())) {
        Warn(FormatMessage(kTextLength, MessageId::PatchNotAPatch, names.front().c_str()));
        return false;
    }
    const std::string patch = platform::JoinPath(folder, names.front());
    // Unlike CreatePatch, this does not fall back to the current folder: the patch would then be
    // applied to a place the user did not point at.
    const std::string workingCopy = OtherPanelFolder(folder, OtherPanels::WithRealFolders);
    if (workingCopy.empty() || !platform::IsDirectory(workingCopy)) {
        Warn(MessageText(MessageId::PatchNoWorkingCopy));
        return false;
    }
    auto dryRun = RunPatch(patch, workingCopy, true);
    if (!dryRun) return false;
    ShowCapture(dryRun->capture, CaptureWindow::Viewer, MessageText(MessageId::PatchDryRunTitle));
    const std::string question =
        FormatMessage(kTextLength, MessageId::PatchApplyConfirm, names.front().c_str(), workingCopy.c_str());
    if (AskWithButtons(0, question, {MessageId::ApplyButton, MessageId::CancelButton}) != 0) return false;
    auto applied = RunPatch(patch, workingCopy, false);
    if (!applied) return false;
    // The real run is read, not the dry run. Rejects bring a warning but still return true, since
    // svn itself ended with 0.
    const std::vector<std::string> rejects = FilesWithRejects(applied->text);
    ShowCapture(applied->capture);
    if (rejects.empty()) return true;
    std::string text = MessageText(MessageId::PatchRejects);
    for (const std::string& file : rejects) text += file + "\n";
    ShowText(far::FMSG_WARNING | far::FMSG_MB_OK | far::FMSG_LEFTALIGN, text);
    return true;
}

}  // namespace quibel
