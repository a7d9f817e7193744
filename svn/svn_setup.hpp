// Where svn is, and whether the user's configuration names an external diff.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "svn/server_trust.hpp"

namespace quibel {

struct SvnSetup {
    std::string SvnExecutablePath;  // always a full name, or empty
    // SVN's value when it was refused (a relative path).
    std::string RefusedSvnValue;
    bool ExternalDiffConfigured = true;
    // Whether svn takes --password-from-stdin (1.10 and later), once asked.
    std::optional<bool> ReadsPasswordFromInput;
    // The certificates the user accepted, per realm ("https://host:port"),
    // for as long as the plugin is loaded.
    std::map<std::string, ServerCertificate> AcceptedCertificates;
    // The user name of the last log-in, per realm.
    std::map<std::string, std::string> LastUserNames;
};

SvnSetup& Setup();

// FindSvnExecutable, then ProbeDiffConfiguration, while no svn is known.
// SVN holds a full name (taken as it is), or a bare name looked up like svn;
// a relative path is refused, as it would run a different program in every
// folder.
void EnsureSvnDiscovered();
void FindSvnExecutable();
// Reads diff-cmd in [helpers] from the system's and the user's Subversion
// configuration files, as svn does; a file svn could not read keeps the
// answer "configured".
void ProbeDiffConfiguration();

// Whether the text of a Subversion configuration file sets option in section
// (both named without regard to case, as svn reads them); nullopt when svn
// would refuse the file.
std::optional<bool> ConfigurationNamesOption(std::string_view text, std::string_view section, std::string_view option);

}  // namespace quibel
