// The repository panel: one folder of a repository at one revision, listed
// with `svn list --xml`, folders first. Its address is the handle the host
// passes back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/host_api.hpp"
#include "panel/plugin_panel.hpp"
#include "platform/files.hpp"
#include "svn/log_reader.hpp"

namespace quibel {

struct RepositoryItem {
    std::uint32_t text = 0;  // in the listing's bytes: the name, the author, the revision, the lock owner
    NodeKind kind = NodeKind::Unknown;
    std::uint64_t size = 0;
    std::int64_t revision = 0;
    platform::FileTime date = 0;
};

enum RepositoryField : int { kItemName, kItemAuthor, kItemRevision, kItemLockOwner };

// One folder's entries as one read brought them; never changed afterwards:
// the host's items point into it.
struct RepositoryListing {
    std::string bytes;
    std::vector<RepositoryItem> items;
    const char* Text(const RepositoryItem& item, int field) const;
};

struct RepositoryItemBlock;

class RepositoryPanel : public PluginPanel {
public:
    RepositoryPanel();
    ~RepositoryPanel() override;

    // Where svn runs: the folder the panel was opened in.
    std::string Folder;
    // The repository's root and the listed folder, URL-encoded as svn writes them.
    std::string Root;
    std::string Url;
    // The peg revision: "HEAD", a number, or "{DATE}".
    std::string Revision = "HEAD";
    std::shared_ptr<const RepositoryListing> Listing;
    // Listings at a numbered revision, by "URL@REV", kept for the panel's life.
    std::map<std::string, std::shared_ptr<const RepositoryListing>> Kept;

    // What the host reads through pointers after GetOpenPluginInfo.
    char Title[1024] = {};
    std::string CurDir;
    std::vector<std::unique_ptr<RepositoryItemBlock>> Blocks;

    // "URL@REV" of the listed folder, and of a name inside it.
    std::string Target() const;
    std::string UrlOf(std::string_view name) const;
    std::string TargetOf(std::string_view name) const;
};

// A URL as the command line may give it: scheme:// or ^/PATH.
bool IsRepositoryCommand(const char* text);
// "URL[@REV]" split where REV is a number, HEAD or {DATE}; the revision is "HEAD" when none.
std::pair<std::string, std::string> SplitUrlRevision(const std::string& typed);
// A revision as typed: a number, HEAD or {DATE}; nullopt for anything else.
std::optional<std::string> NormalRevision(std::string_view typed);

// A new panel with its first listing read; nullptr when svn could not list
// it (it has said why).
std::unique_ptr<RepositoryPanel> OpenRepository(const std::string& url, const std::string& revision,
                                                const std::string& folder);
// Lists url at revision into the panel; the panel stays as it was when that fails.
bool ListInto(RepositoryPanel& panel, const std::string& url, const std::string& revision, bool reread = false);

far::HANDLE OpenRepositoryFromCommandLine(const char* text);
int RepositoryGetFindData(far::HANDLE handle, far::PluginPanelItem** items, int* itemsNumber, int opMode);
bool RepositoryFreeFindData(far::HANDLE handle, far::PluginPanelItem* items, int itemsNumber);
void RepositoryGetOpenPluginInfo(far::HANDLE handle, far::OpenPluginInfo* info);
int RepositorySetDirectory(far::HANDLE handle, const char* dir, int opMode);
int RepositoryProcessKey(far::HANDLE handle, int key, unsigned controlState);

}  // namespace quibel
