// The operations of the plugins menu, one row each: the menus, the dispatch,
// the confirmation and the tests all read this table.
#pragma once

#include <optional>
#include <span>

#include "api/host_api.hpp"
#include "marking/marking.hpp"
#include "operations/targets.hpp"
#include "services/host_services.hpp"
#include "svn/svn_command.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

constexpr unsigned PlaceBit(Place place) { return 1u << static_cast<unsigned>(place); }
inline constexpr unsigned kInWorkingCopy = PlaceBit(Place::WorkingCopy);
inline constexpr unsigned kInUnversionedFolder = PlaceBit(Place::UnversionedFolder);
inline constexpr unsigned kEverywhere = kInWorkingCopy | kInUnversionedFolder | PlaceBit(Place::Outside);

// What an operation does when it is pointed at the folder as a whole (the
// cursor on "..", nothing selected).
enum class WholeFolderRule {
    CurrentFolder,  // the folder itself, as "."
    Recursive,      // the folder with -R
    Unversioned,    // the folder's entries svn status reports as unversioned (not
                    // the ignored ones), each by name; a message when there are none
    Refused,        // a warning instead of a command
};

struct OperationContext {
    const PanelTargets& targets;
    Place place;
};

// What an operation with a flow of its own did. A handle of nullopt brings
// the operations menu back; otherwise it is the handle OpenPlugin returns.
// handled: the operation carried itself out on its targets (svn succeeded),
// so that a selection of them has done its work.
struct HandlerOutcome {
    std::optional<far::HANDLE> handle = far::INVALID_HANDLE_VALUE;
    bool handled = false;
};
using OperationHandler = HandlerOutcome (*)(const OperationContext& context);
// Appends the options the user chose; false when the user cancelled.
using OptionsDialog = bool (*)(SvnCommand& command, const PanelTargets& targets);

// Every text a row names is a message of the language file.
struct OperationRow {
    MessageId menuText{};
    MessageId name{};                    // in the warnings that refuse it
    const char* subcommand = nullptr;    // the svn subcommand of the common flow
    OperationHandler handler = nullptr;  // instead of the common flow
    WholeFolderRule wholeFolder = WholeFolderRule::CurrentFolder;
    bool filesOnly = false;                                // a folder among the targets is refused
    bool onePerItem = false;                               // several items: one command each, one output
    std::optional<MessageId> confirmTitle = std::nullopt;  // asks first, with this title
    OptionsDialog dialog = nullptr;                        // asks for options first
    const char* unversionedFolderOption = nullptr;         // added in an unversioned folder
    unsigned places = kInWorkingCopy;
    bool changesWorkingCopy = false;  // both panels are re-read afterwards
    bool separatorBefore = false;
};

std::span<const OperationRow> Operations();
// The rows of the Branches submenu, offered and carried out as the
// operations menu's own.
std::span<const OperationRow> BranchOperations();

struct MarkEntry {
    MessageId menuText;
    MarkKind kind;
    void (*mark)() = nullptr;  // a flow of its own instead of the kind's scan
};

std::span<const MarkEntry> MarkEntries();

struct PlaceMenu {
    Place place;
    std::optional<MessageId> bottom;  // nullopt: no bottom line
};

std::span<const PlaceMenu> PlaceMenus();

}  // namespace quibel
