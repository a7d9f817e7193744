// Starting a program the way a user's shell would, to measure against.
#pragma once

#include <string>
#include <vector>

namespace quibel::bench {

// Runs argv (a full program path first) in folder (the current one when
// empty) with its standard output in outputFile (and its standard error in
// errorFile, where one is named), each a new file, and waits for it.
void RunWithOutputInFile(const std::vector<std::string>& argv, const std::string& outputFile,
                         const std::string& folder = "", const std::string& errorFile = "");

}  // namespace quibel::bench
