// The history panel: the revisions of a path or a URL as items, newest
// first, read a hundred at a time; Enter on a revision lists the paths it
// changed. Its address is the handle the host passes back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/host_api.hpp"
#include "panel/plugin_panel.hpp"
#include "platform/files.hpp"
#include "svn/log_reader.hpp"

namespace quibel {

// How many revisions one read of svn log brings.
inline constexpr int kHistoryPageSize = 100;

// The texts of the revisions one read brought, each ended by a NUL. Never
// changed once the read is over: the host's items point into it.
struct HistoryTexts {
    std::string bytes;
    const char* At(std::uint32_t offset) const { return bytes.data() + offset; }
};

struct HistoryPath {
    std::uint32_t texts = 0;  // which HistoryTexts
    std::uint32_t text = 0;   // the path, then what it was copied from ("" when not copied)
    char letter = 'M';        // A, M, D or R
    NodeKind kind = NodeKind::Unknown;
};

struct HistoryRevision {
    std::int64_t revision = 0;
    platform::FileTime date = 0;
    std::uint32_t texts = 0;  // which HistoryTexts
    // In that text block: the name, the author, the changed paths' count, the
    // message's first line, the whole message.
    std::uint32_t text = 0;
    std::uint32_t firstPath = 0;  // in the panel's paths
    std::uint32_t pathCount = 0;
    std::uint16_t depth = 0;  // merged revisions (-g) sit deeper
};

struct HistoryChoices {
    bool stopOnCopy = false;
    bool mergeHistory = false;  // -g
    std::string search;         // --search, "" for the whole history
};

struct HistoryItemBlock;

class HistoryPanel : public PluginPanel {
public:
    HistoryPanel();
    ~HistoryPanel() override;

    // The target as svn is given it (a peg revision kept), and as the title shows it.
    std::string Target;
    std::string ShownTarget;
    // Where svn runs: the folder the panel was opened in.
    std::string Folder;
    // Where a change is applied: the target when it is a working-copy path,
    // else the working copy the panel was opened from; "" when none.
    std::string WorkingCopy;
    HistoryChoices Choices;
    // Found on first need: where the target lives in its repository.
    std::optional<RepositoryPlace> Place;

    std::vector<HistoryRevision> Revisions;
    std::vector<HistoryPath> Paths;
    std::vector<std::unique_ptr<HistoryTexts>> Texts;
    // Everything svn has is loaded; else the next read starts at NextStart.
    bool Complete = false;
    std::int64_t NextStart = 0;
    // The revision whose changed paths are listed (an index into Revisions).
    std::optional<std::size_t> Opened;

    // What the host reads through pointers after GetOpenPluginInfo.
    char Title[512] = {};
    std::string CurDir;
    // The item arrays the host holds, each until its FreeFindData.
    std::vector<std::unique_ptr<HistoryItemBlock>> Blocks;
    // The texts of a list read before the last reload, and which reload that was.
    std::vector<std::unique_ptr<HistoryTexts>> RetiredTexts;
    std::uint32_t Generation = 0;

    const char* Text(const HistoryRevision& row, int field) const;
    const char* Text(const HistoryPath& path, int field) const;
};

// Fields of a revision's text block and of a path's.
enum RevisionField : int { kRevisionName, kRevisionAuthor, kRevisionCount, kRevisionFirstLine, kRevisionMessage };
enum PathField : int { kPathName, kPathCopiedFrom };

// "TARGET" or "TARGET@REV" as typed: the target and its peg revision
// ("@REV", or "" when none: any other '@' belongs to the name).
std::pair<std::string, std::string> SplitPegRevision(const std::string& typed);
// The operand svn is given for what was typed.
std::string TargetOperand(const std::string& typed);

// A new panel with its first page read; nullptr when svn could not list it
// (it has said why). workingCopy as HistoryPanel::WorkingCopy.
std::unique_ptr<HistoryPanel> OpenHistory(const std::string& target, const std::string& workingCopy,
                                          const std::string& folder, const HistoryChoices& choices = {});
// Reads the next page. False when the read failed or was broken off: what
// was loaded before stays.
bool LoadNextPage(HistoryPanel& panel);
// Forgets the loaded revisions and reads the first page again.
bool Reload(HistoryPanel& panel);
// Reads one revision again (after its message changed) in place.
bool RereadRevision(HistoryPanel& panel, std::size_t index);
// The repository place, found once. nullopt when svn info failed (said).
const RepositoryPlace* PlaceOf(HistoryPanel& panel);

// The exports of a history panel. The command line's text is "log TARGET".
bool IsHistoryCommand(const char* text);
far::HANDLE OpenHistoryFromCommandLine(const char* text);
int HistoryGetFindData(far::HANDLE handle, far::PluginPanelItem** items, int* itemsNumber, int opMode);
// False when the items are not a history's.
bool HistoryFreeFindData(far::HANDLE handle, far::PluginPanelItem* items, int itemsNumber);
void HistoryGetOpenPluginInfo(far::HANDLE handle, far::OpenPluginInfo* info);
int HistorySetDirectory(far::HANDLE handle, const char* dir, int opMode);
int HistoryProcessKey(far::HANDLE handle, int key, unsigned controlState);

// A history panel of target, or INVALID_HANDLE_VALUE (svn has said why).
far::HANDLE OpenHistoryOf(const std::string& target, const std::string& workingCopy, const std::string& folder);

}  // namespace quibel
