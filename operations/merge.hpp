// Merge: a source, the revisions (every one not yet merged, picked from a
// list, or a range or list typed), a trial run first, the real merge, and
// what it merged with the mergeinfo it changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations/targets.hpp"

namespace quibel {

// The dialog and the whole flow into the panel's folder, or into the one
// item the targets name (several are refused). True when a merge ran.
bool MergeInto(const PanelTargets& targets);

// A revision svn mergeinfo names as eligible, with what svn log says of it.
struct MergeCandidate {
    std::int64_t revision = 0;
    std::string author;
    std::string message;
};

// "-c" values for revisions: runs of consecutive numbers joined ("3-5,7"),
// each negated for a reverse merge ("-3,-4,-5,-7").
std::string ChangeList(const std::vector<std::int64_t>& revisions, bool reverse);

}  // namespace quibel
