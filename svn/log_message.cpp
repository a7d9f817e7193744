/*
 * Lets the user write a log message in the editor and returns the temporary file that holds it, or
 * nullopt when there is no message to use.
 */
#include "svn/log_message.hpp"

#include "platform/files.hpp"
#include "services/host_services.hpp"
#include "svn/show_result.hpp"

namespace quibel {

std::optional<TemporaryFile> EditLogMessage() {
    auto file = TemporaryFile::Create();
    if (!file) {
        ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::NoTemporaryFolder));
        return std::nullopt;
    }
    // The editor writes the file by its name; the handle is not needed.
    file->File() = platform::File();
    // Leaving the editor without saving counts as giving up.
    if (OpenEditor(file->Path(), MessageText(MessageId::RepositoryMessageTitle), far::EF_DISABLEHISTORY) !=
        far::EEC_MODIFIED)
        return std::nullopt;
    const auto text = platform::ReadWholeFile(file->Path());
    // A file with nothing but blanks and line breaks, or one that cannot be read back, gives no
    // message either.
    if (!text || text.value().find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return file;
}

}  // namespace quibel
