// Selecting the active panel's files by their svn status.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/host_api.hpp"

namespace quibel {

enum class MarkKind { Modified, Conflicts, OutOfDate, NotInRepository };

// Scans, then selects the matching items of the active panel.
void MarkByStatus(MarkKind kind);

// Runs the kind's svn status on folder and collects the names of the lines it
// matches, in svn's order, duplicates kept. False when svn failed (its result
// has been shown; names untouched), except for Conflicts, which reads what svn
// wrote all the same; also false when the capture cannot be read (names
// emptied) or no capture name can be made.
bool StatusScan(const std::string& folder, MarkKind kind, std::vector<std::string>& names);

// The names svn status reports with M or A under folder, recursively, in
// svn's order. False when svn status failed (its result has been shown).
bool ModifiedScan(const std::string& folder, std::vector<std::string>& names);

// The names svn status reports as conflicted; reads svn's output even when
// svn status fails.
bool ConflictScan(const std::string& folder, std::vector<std::string>& names);

// Reads a capture file and appends the names of the kind's lines. False when
// the file cannot be read.
bool ScanCapture(const std::string& capturePath, MarkKind kind, std::vector<std::string>& names);

// The name a status line carries when its status is one of letters: the first
// non-blank character of the seven status columns is one of them and a blank
// follows it. The name is everything after the columns and their blank.
std::optional<std::string_view> StatusLineName(std::string_view line, std::string_view letters);

// The name an `svn status -u` line carries when the item is out of date (a
// '*' in the column after the status columns); it follows the working
// revision field.
std::optional<std::string_view> OutOfDateLineName(std::string_view line);

// Selects exactly the items of info whose name is one of names, each name cut
// at its first path separator, and has the host redraw the panel. False, and
// nothing changed, for a plugin's panel.
bool ApplyMarks(const std::vector<std::string>& names, far::PanelInfo& info);

}  // namespace quibel
