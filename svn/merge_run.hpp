// Running a merge the way every merge of the plugin runs: conflicts left for
// Resolved, a trial run shown first where asked, and the result shown with
// the target's svn:mergeinfo before and after.
#pragma once

#include <string>

#include "svn/svn_command.hpp"

namespace quibel {

struct MergePlan {
    std::string folder;          // where svn runs
    std::string target;          // relative to folder ("." for the folder)
    std::string source;          // a URL, ^/ relative, or with a peg revision
    std::string revisionOption;  // "-c" or "-r"
    std::string revisions;
    bool recordOnly = false;
    bool ignoreAncestry = false;
};

SvnCommand MergeCommandOf(const MergePlan& plan);

// The --dry-run of command shown in the viewer, then the question whether to
// merge for real; true when the user wants it.
bool TriedAndConfirmed(SvnCommand command);

// The merge itself; its output and the mergeinfo change in the viewer, and
// a box when conflicts are left. True when svn merged.
bool MergeAndShow(const MergePlan& plan);

}  // namespace quibel
