/*
 * Runs a planned merge and shows what it did. MergeCommandOf turns a MergePlan into the svn
 * command, TriedAndConfirmed runs such a command as a trial and asks the user, and MergeAndShow
 * does the real merge with the target's mergeinfo read before and after it. MergeAndShow does not
 * ask for the trial itself, so a caller that wants one has to call TriedAndConfirmed first.
 */
#include "svn/merge_run.hpp"

#include <optional>

#include "platform/files.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/run_output.hpp"
#include "svn/show_result.hpp"
#include "svn/status_reader.hpp"

namespace quibel {

namespace {

// svn propget svn:mergeinfo of the target; "" when it has none.
std::string Mergeinfo(const MergePlan& plan) {
    // A propget that fails gives "" too, so the comparison then shows an empty value and the merge
    // goes on.
    SvnCommand propget("propget", plan.folder);
    propget.AddOperand("svn:mergeinfo");
    propget.AddPath(plan.target);
    auto output = RunForOutput(propget);
    return output && output->result.Succeeded() ? output->text : std::string();
}

bool AnyConflict(const MergePlan& plan) {
    StatusQuery query;
    query.folder = plan.folder;
    query.targets = {plan.target};
    bool conflict = false;
    RunStatus(query, [&conflict](const StatusRecord& record) {
        conflict = conflict || record.item == ItemStatus::Conflicted || record.properties == ItemStatus::Conflicted ||
                   record.treeConflict;
    });
    return conflict;
}

void ShowTextInViewer(const std::string& text, const char* title) {
    auto file = TemporaryFile::Create();
    if (!file) return;
    auto out = platform::File::OpenTruncated(file->Path());
    // Closed before the viewer opens the file by its path, so that the whole text is in it.
    if (!out || !out->WriteAll(text) || !out->Close()) return;
    OpenViewer(file->Path(), title, 0);
}

std::string MergeinfoChange(const std::string& target, const std::string& before, const std::string& after) {
    std::string text = "\n";
    text += FormatMessage(600, MessageId::MergeinfoBefore, target.c_str());
    text += '\n';
    text += before;
    if (!before.empty() && before.back() != '\n') text += '\n';
    text += FormatMessage(600, MessageId::MergeinfoAfter, target.c_str());
    text += '\n';
    text += after;
    return text;
}

}  // namespace

SvnCommand MergeCommandOf(const MergePlan& plan) {
    SvnCommand command("merge", plan.folder);
    command.AddOption(plan.revisionOption, plan.revisions);
    if (plan.recordOnly) command.AddOption("--record-only");
    if (plan.ignoreAncestry) command.AddOption("--ignore-ancestry");
    // Conflicts stay for Resolved: svn never asks here.
    command.AddOption("--accept", "postpone");
    command.AddOperand(plan.source);
    command.AddPath(plan.target);
    return command;
}

// Takes the command by value, so --dry-run does not stick to the caller's copy, which can still
// run the real merge.
bool TriedAndConfirmed(SvnCommand command) {
    command.AddOption("--dry-run");
    auto output = RunForOutput(command);
    if (!output) return false;
    if (!output->result.Succeeded()) {
        ShowResult(output->result, output->capture, true);
        return false;
    }
    ShowCapture(output->capture, CaptureWindow::Viewer, MessageText(MessageId::MergeTitle));
    const char* lines[] = {MessageText(MessageId::ResultTitle), MessageText(MessageId::MergeNowQuestion),
                           MessageText(MessageId::MergeNowButton), MessageText(MessageId::CancelButton)};
    // Answer 0 is the first button, the one that merges; every other answer counts as no.
    return ShowMessage(0, lines, 4, 2) == 0;
}

bool MergeAndShow(const MergePlan& plan) {
    // Has to be read before the merge runs, because the merge may change the property.
    const std::string before = Mergeinfo(plan);
    auto output = RunForOutput(MergeCommandOf(plan));
    if (!output) return false;
    if (!output->result.Succeeded()) {
        ShowResult(output->result, output->capture, true);
        return false;
    }
    ShowTextInViewer(output->text + MergeinfoChange(plan.target, before, Mergeinfo(plan)),
                     MessageText(MessageId::MergeTitle));
    // Postponed conflicts do not make the run fail, so they are looked for with a status run, and
    // the merge still counts as done.
    if (AnyConflict(plan)) ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::MergeConflictsLeft));
    return true;
}

}  // namespace quibel
