/*
 * Finds the svn program and works out whether Subversion's configuration names an external diff,
 * keeping both answers in the one SvnSetup that Setup returns. EnsureSvnDiscovered runs the search
 * and then the probe, but only while the stored path is empty. The search goes by the SVN
 * environment variable, or by the name "svn" when it is unset. The probe passes each existing
 * configuration file through a small line parser, which also reports text svn would refuse.
 */
#include "svn/svn_setup.hpp"

#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"

namespace quibel {

SvnSetup& Setup() {
    static SvnSetup setup;
    return setup;
}

void EnsureSvnDiscovered() {
    // A failed search is not final: while the path is empty, each new command searches and probes
    // again.
    if (!Setup().SvnExecutablePath.empty()) return;
    FindSvnExecutable();
    ProbeDiffConfiguration();
}

void FindSvnExecutable() {
    SvnSetup& setup = Setup();
    // Cleared before any return, so a refusal from an earlier search cannot outlive a changed SVN.
    setup.RefusedSvnValue.clear();
    const std::optional<std::string> named = platform::GetEnvironment("SVN");
    // A full name in SVN is taken as it is, without a test; an empty SVN
    // names nothing.
    if (named && (named->empty() || platform::IsAbsolutePath(*named))) {
        setup.SvnExecutablePath = *named;
        return;
    }
    const std::string program = named.value_or("svn");
    setup.SvnExecutablePath.clear();
    if (platform::IsBareFileName(program)) {
        setup.SvnExecutablePath = platform::FindProgramOnSearchPath(program).value_or("");
        return;
    }
    // Reached by a value such as "bin/svn", neither absolute nor bare. The path stays empty as it
    // does when a lookup fails; only this field tells the two apart.
    setup.RefusedSvnValue = program;
}

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<bool> ConfigurationNamesOption(std::string_view text, std::string_view section, std::string_view option) {
    bool inSection = false;
    bool afterOption = false;
    bool found = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Must come before the continuation test: a line of blanks alone also starts with a space,
        // and would make the text count as refused when no option stands above it.
        if (Trimmed(line).empty() || line.front() == '#') continue;
        if (std::isspace(static_cast<unsigned char>(line.front()))) {
            // A value's continuation; svn refuses one with no option above it.
            if (!afterOption) return std::nullopt;
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            // For "[helpers]" close is 8, so the 7 characters from index 1 are the name.
            inSection = SameNameIgnoringCase(line.substr(1, close - 1), section);
            afterOption = false;
            continue;
        }
        // The first of either sign ends the name, so "diff-cmd = a:b" splits at the '=' and the
        // colon stays in the value.
        const std::size_t separator = line.find_first_of(":=");
        if (separator == std::string_view::npos) return std::nullopt;
        afterOption = true;
        // No early return on a match: a malformed line further down must still turn the answer
        // into nullopt.
        if (inSection && SameNameIgnoringCase(Trimmed(line.substr(0, separator)), option)) found = true;
    }
    return found;
}

namespace {

// The configuration files svn reads, the system's before the user's.
std::vector<std::string> ConfigurationFiles() {
    std::vector<std::string> files;
#if defined(_WIN32)
    if (auto common = platform::GetEnvironment("ALLUSERSPROFILE"); common && !common->empty())
        files.push_back(*common + "\\Subversion\\config");
    if (auto roaming = platform::GetEnvironment("APPDATA"); roaming && !roaming->empty())
        files.push_back(*roaming + "\\Subversion\\config");
#else
    files.emplace_back("/etc/subversion/config");
    if (auto home = platform::GetEnvironment("HOME"); home && !home->empty())
        files.push_back(*home + "/.subversion/config");
#endif
    return files;
}

}  // namespace

void ProbeDiffConfiguration() {
    bool configured = false;
    for (const std::string& file : ConfigurationFiles()) {
        if (!platform::PathExists(file)) continue;  // nothing configured there
        auto text = platform::ReadWholeFile(file);
        // A file svn could not read either leaves the answer unknown: the
        // choice stays offered, and svn says what is wrong when it is taken.
        if (!text) return;
        const std::optional<bool> names = ConfigurationNamesOption(text.value(), "helpers", "diff-cmd");
        if (!names) return;
        configured = configured || *names;
    }
    // Stored only once every file has been read; the early returns above leave the previous value,
    // initially true. One file naming the option is enough, whichever it is.
    Setup().ExternalDiffConfigured = configured;
}

}  // namespace quibel
