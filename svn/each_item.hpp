// One svn command per item, their outputs in one capture: for the commands
// that take one working-copy path at a time (svn log).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "svn/capture.hpp"
#include "svn/run_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

// Fills a fresh command for one item (its working folder too).
using ItemCommand = std::function<void(SvnCommand& command, const std::string& item)>;

// Runs a command per item and writes their standard outputs one after
// another into into's output file, each under a line that names its item;
// what each wrote to standard error goes into into's error file, under the
// same line. Returns the first result that is not a success, or the
// success. A run that Run has shown itself (a break, a failed start) ends
// the series with its result.
RunResult RunEachItem(const std::vector<std::string>& items, const ItemCommand& build, Capture& into);

}  // namespace quibel
