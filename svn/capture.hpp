// Temporary files, and the capture of one svn run: standard output and
// standard error each in a file of its own.
//
// Reading svn's answer:
//   auto capture = Capture::Create();            // nullopt: the user was told
//   const RunResult result = command.Run(*capture);
//   ReadStatusFile(capture->OutputPath(), ...);  // standard output only
//   capture->ErrorText();                        // standard error, as text
// Showing it:
//   ShowResult(result, *capture, true);          // svn/show_result.hpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/files.hpp"

namespace quibel {

// Deletes its file when it goes, on every way out of an operation. Keeps the
// file open as it was created, for the first writer.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(std::string path, platform::File file) : path_(std::move(path)), file_(std::move(file)) {}
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept
        : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}
    // Removes its own file first.
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    // Open (for reading and writing) until its first writer takes it; on
    // Windows closed from the start.
    platform::File& File() { return file_; }

    // A new, empty, owner-only file "quibel..." in the temporary folder;
    // nullopt, after a box that says so, when none can be made.
    static std::optional<TemporaryFile> Create();

private:
    std::string path_;
    platform::File file_;
};

// What one run of svn leaves: its standard output and its standard error,
// each in a file of its own, and the command line that wrote them. Readers
// of svn's answer read the output file; the user is shown the view.
class Capture {
public:
    // Both files, new and empty; nullopt, after a box that says so, when
    // they cannot be made.
    static std::optional<Capture> Create();

    TemporaryFile& Output() { return output_; }
    TemporaryFile& Error() { return error_; }
    const std::string& OutputPath() const { return output_.Path(); }
    const std::string& ErrorPath() const { return error_.Path(); }

    // Standard error's text, up to limit bytes of its start; "" when svn
    // wrote none or it cannot be read.
    std::string ErrorText(std::size_t limit = kErrorTextLimit) const;
    // How many bytes svn wrote to standard error.
    std::uint64_t ErrorSize() const;

    // The command line as shown, of the run that wrote the capture.
    const std::string& CommandLine() const { return commandLine_; }
    void SetCommandLine(std::string line) { commandLine_ = std::move(line); }
    // The subcommand of that run: the window that shows it is titled for it.
    const std::string& Subcommand() const { return subcommand_; }
    void SetSubcommand(std::string subcommand) { subcommand_ = std::move(subcommand); }

    // The file the user is shown: standard output, and where svn wrote to
    // standard error, after it a marker line, the command line, and
    // standard error. Made once, when first asked for, by appending to the
    // output file (its readers are done by then): it costs a copy of
    // standard error only. The output file's name, or why it could not be
    // completed.
    platform::Result<std::string> ViewPath();

    static constexpr std::size_t kErrorTextLimit = std::size_t{64} * 1024;

private:
    Capture(TemporaryFile output, TemporaryFile error) : output_(std::move(output)), error_(std::move(error)) {}

    TemporaryFile output_;
    TemporaryFile error_;
    std::string commandLine_ = "svn";
    std::string subcommand_;
    bool viewMade_ = false;
};

// The marker lines that come after standard output in the view, the
// command line between them.
inline constexpr char kCommandLineMarker[] = "------ command line ------";
inline constexpr char kStandardErrorMarker[] = "------ standard error ------";

}  // namespace quibel
