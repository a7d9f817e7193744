// Selecting the active panel's items by their svn status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/host_api.hpp"
#include "svn/status_reader.hpp"

namespace quibel {

enum class MarkKind { Modified, Conflicts, OutOfDate, NotInRepository };

// Whether svn's status of an entry is one the kind selects.
bool Matches(MarkKind kind, const StatusRecord& record);

// Runs the kind's svn status --xml in folder (a full path) and collects, in
// svn's order, the paths of the entries the kind selects, relative to folder. False when
// the run failed or its output could not be read (the reason has been shown;
// names untouched), or when no capture name can be made.
bool StatusScan(const std::string& folder, MarkKind kind, std::vector<std::string>& names);

// Scans the active panel's folder (its CurDir, for a file panel and a
// plugin's panel alike), then selects the items whose name
// is the first component of a path found.
void MarkByStatus(MarkKind kind);

// Selects exactly the items of info whose name is one of names, each name cut
// at its first path separator, and has the host redraw the panel.
void ApplyMarks(const std::vector<std::string>& names, far::PanelInfo& info);

// path as svn printed it for the target folder, made relative to that folder.
std::string_view RelativeToTarget(std::string_view path, std::string_view folder);

}  // namespace quibel
