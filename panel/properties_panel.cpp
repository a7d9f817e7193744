/*
 * Shows the Subversion properties of one working-copy item, or of one repository revision, as
 * panel rows that can be viewed, edited, added and deleted. A listing runs svn proplist, runs it
 * again on BASE where the item's status calls for it, and keeps the compared rows in Shown, which
 * viewing and editing later search by name. A new value travels through a temporary file to svn
 * propset, a deletion goes to svn propdel, and success makes the host list again. The rows' memory
 * belongs to the panel until the host frees it. The entry points act only while a properties panel
 * is on top of the handle.
 */
#include "panel/properties_panel.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>

#include "panel/plugin_panel.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/property_reader.hpp"
#include "svn/show_result.hpp"
#include "svn/status_reader.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 2047;
constexpr const char kNameHistory[] = "svnpropname";

constexpr std::size_t kViewModes = 10;

// What one GetFindData gave the host, kept until FreeFindData.
struct Listing {
    // The host is given the address of this array, and its items point into the three vectors
    // below. None of the four may reallocate once the pointers are taken.
    std::vector<far::PluginPanelItem> items;
    std::vector<std::string> descriptions;
    std::vector<std::string> letters;
    // One array of column pointers per item, since the host takes the custom columns as a char**.
    // The only custom column is the status letter.
    std::vector<std::array<char*, 1>> columns;
};

class PropertiesPanel : public PluginPanel {
public:
    explicit PropertiesPanel(PropertyOwner owner) : PluginPanel(PanelKind::Properties), Owner(std::move(owner)) {}

    const PropertyOwner Owner;
    std::vector<PropertyState> Shown;  // as the last listing read them
    std::string Title;
    // Keyed by the item array handed to the host, which is the pointer that comes back to be
    // freed. A map lets a new listing be made while an earlier one is still held.
    std::map<const far::PluginPanelItem*, std::unique_ptr<Listing>> Listings;
    // The letter, the name and the value's first line in every view mode;
    // the host reads them through pointers after GetOpenPluginInfo.
    std::array<const char*, 3> ColumnTitles{};
    // These point into ColumnTitles of the same object, so a panel must stay at its address. It
    // lives on the heap and cannot be copied.
    std::array<far::PanelMode, kViewModes> Modes{};
};

// The kind is checked on the panel on top of the handle, which makes the downcast valid. A null or
// invalid handle, or another kind of panel on top, gives nullptr.
PropertiesPanel* PanelOf(far::HANDLE handle) {
    if (!IsPanelOfKind(handle, PanelKind::Properties)) return nullptr;
    return static_cast<PropertiesPanel*>(PanelOfHandle(handle));
}

// An empty revision string marks an item of the working copy. This test decides throughout whether
// url and revision or item name the target.
bool IsRevision(const PropertyOwner& owner) { return !owner.revision.empty(); }

// The command's target: the item of the working copy, or the revision of the
// repository.
void AddOwner(SvnCommand& command, const PropertyOwner& owner) {
    // For revision 15 this adds --revprop -r 15 and the URL. An -r option of the caller's would
    // clash with this one, so ListProperties may ask for BASE only for a working-copy item.
    if (IsRevision(owner)) {
        command.AddOption("--revprop");
        command.AddOption("-r", owner.revision);
        command.AddOperand(owner.url);
    } else {
        command.AddPath(owner.item);
    }
}

// svn's answer on standard output; nullopt when svn failed (its words have
// been shown) or did not run to its end (Run has said why).
std::optional<Capture> RunForAnswer(const SvnCommand& command) {
    auto capture = Capture::Create();
    if (!capture) return std::nullopt;
    const RunResult result = command.Run(*capture);
    // The capture goes back to the caller because the answer is read from its output file
    // afterwards.
    if (result.Succeeded()) return capture;
    ShowResult(result, *capture, false);
    return std::nullopt;
}

// The description of a value: its first line.
std::string FirstLineOf(std::string_view value) {
    // Without a line break find gives npos and the whole value is taken. A value "a\r\nb" is cut
    // to "a\r" here and loses the '\r' next, leaving "a".
    std::string_view line = value.substr(0, value.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

// nullopt means that svn failed or its XML could not be read, and the user has been told. An item
// without properties gives an empty vector instead, so callers can tell the two apart.
std::optional<std::vector<Property>> ListProperties(const PropertyOwner& owner, bool base) {
    SvnCommand command("proplist", owner.folder);
    // With --xml, svn proplist gives the names alone unless -v asks for the values too.
    command.AddOption("-v");
    command.AddOption("--xml");
    if (base) command.AddOption("-r", "BASE");
    AddOwner(command, owner);
    const auto answer = RunForAnswer(command);
    if (!answer) return std::nullopt;
    auto properties = ReadPropertyListFile(answer->OutputPath());
    if (!properties) {
        ShowResultLine(far::FMSG_WARNING, FormatMessage(kTextLength, MessageId::PropertiesUnreadable,
                                                        properties.error().Describe().c_str()));
        return std::nullopt;
    }
    return std::move(properties).value();
}

// The item's own status: whether its properties differ from the base, and
// whether it has a base at all.
std::optional<StatusRecord> StatusOfOwner(const PropertyOwner& owner) {
    StatusQuery query;
    query.folder = owner.folder;
    query.targets = {owner.item};
    query.depth = StatusDepth::Empty;
    std::optional<StatusRecord> found;
    // A failed run gives nullopt, while a run that reports no record gives a default StatusRecord.
    // ReadShown treats the first as status unknown and compares the second like any other.
    if (!RunStatus(query, [&](const StatusRecord& record) { found = record; }).ok()) return std::nullopt;
    return found ? found : StatusRecord{};
}

// Picks what the working properties are compared with. Comparing them with themselves leaves every
// letter blank, which serves a revision, an unchanged item and the cases where the status or the
// base could not be read. A failed first listing gives no rows.
std::vector<PropertyState> ReadShown(const PropertyOwner& owner) {
    auto working = ListProperties(owner, false);
    if (!working) return {};
    if (IsRevision(owner)) return CompareWithBase(*working, *working, false);
    const auto status = StatusOfOwner(owner);
    if (!status) return CompareWithBase(*working, *working, false);
    const bool changed = status->properties == ItemStatus::Modified || status->properties == ItemStatus::Conflicted;
    const bool noBase = status->item == ItemStatus::Added || status->item == ItemStatus::Replaced;
    // Tested before changed, because an added or replaced item is taken to have no base to ask svn
    // for. The empty base marks each property 'A'.
    if (noBase) return CompareWithBase(*working, {}, false);
    // Unchanged properties need no second svn run, as the base would hold the same values.
    if (!changed) return CompareWithBase(*working, *working, false);
    auto base = ListProperties(owner, true);
    if (!base) return CompareWithBase(*working, *working, false);
    return CompareWithBase(*working, *base, status->properties == ItemStatus::Conflicted);
}

void Refresh(far::HANDLE handle) {
    // The update makes the host fetch the items again, which replaces Shown. Pointers into Shown
    // must not be used after this call.
    ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
}

// The names the host's panel points at: the selected items, else the one
// under the cursor ("..": none).
std::vector<std::string> PointedNames(far::HANDLE handle, bool selection) {
    far::PanelInfo info{};
    if (!ControlPanel(handle, far::FCTL_GETPANELINFO, &info)) return {};
    std::vector<std::string> names;
    // With nothing selected the host still lists the cursor item here, without the flag. The flag
    // test skips it, so that the cursor code below decides and can turn ".." away.
    if (selection && info.SelectedItems)
        for (int i = 0; i < info.SelectedItemsNumber; ++i)
            if (info.SelectedItems[i].Flags & far::PPIF_SELECTED)
                names.emplace_back(info.SelectedItems[i].FindData.cFileName);
    if (!names.empty()) return names;
    // An empty panel or a cursor outside the items leaves nothing to point at, and the index must
    // be checked before it is used.
    if (!info.PanelItems || info.CurrentItem < 0 || info.CurrentItem >= info.ItemsNumber) return {};
    std::string name = info.PanelItems[info.CurrentItem].FindData.cFileName;
    if (name.empty() || name == "..") return {};
    return {name};
}

// The pointer leads into Shown and holds until the next listing. nullptr means that the last
// listing had no property of that name.
const PropertyState* Find(const PropertiesPanel& panel, const std::string& name) {
    for (const PropertyState& shown : panel.Shown)
        if (shown.name == name) return &shown;
    return nullptr;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    auto file = platform::File::OpenTruncated(path);
    // Close is part of the result, since a write error may surface only there. The chain stops at
    // the first step that fails.
    return file && file->WriteAll(bytes) && file->Close();
}

std::string OwnerName(const PropertyOwner& owner) { return IsRevision(owner) ? "r" + owner.revision : owner.label; }

// On a folder: this folder alone, recursively, or nothing (nullopt).
std::optional<bool> AskRecursive(const PropertyOwner& owner, const std::string& name) {
    // A file or a revision has nothing below it, so the answer is false without a question.
    // nullopt is kept for a cancelled question and must not be read as "not recursive".
    if (!owner.isFolder || IsRevision(owner)) return false;
    const std::string question =
        FormatMessage(kTextLength, MessageId::PropertySetWhere, name.c_str(), owner.label.c_str());
    switch (AskWithButtons(0, question,
                           {MessageId::ThisFolderButton, MessageId::RecursivelyButton, MessageId::CancelButton})) {
        case 0: return false;
        case 1: return true;
        default: return std::nullopt;
    }
}

// A change of the repository's revision is asked for first.
bool RevisionChangeConfirmed(const PropertyOwner& owner, const std::string& name) {
    // Revision properties are not versioned: the repository keeps no earlier value to go back to.
    // Only button 0, OK, counts as consent.
    if (!IsRevision(owner)) return true;
    return ShowText(far::FMSG_WARNING | far::FMSG_MB_OKCANCEL,
                    FormatMessage(kTextLength, MessageId::RevisionPropertyConfirm, name.c_str(),
                                  owner.revision.c_str())) == 0;
}

// svn's own failure, in its words; true when the command succeeded.
bool RunQuietly(const SvnCommand& command) { return RunForAnswer(command).has_value(); }

// svn propset NAME --file FILE: the value's bytes as the file holds them.
bool SetProperty(const PropertyOwner& owner, const std::string& name, const std::string& valueFile, bool recursive) {
    // The value goes by file, so line breaks, quotes and its length never meet the command line.
    // The name must be the first operand, before the target that AddOwner adds.
    SvnCommand command("propset", owner.folder);
    command.AddOperand(name);
    command.AddOption("--file", SafePathOperand(valueFile, PegRevisions::Literal));
    if (recursive) command.AddOption("-R");
    AddOwner(command, owner);
    return RunQuietly(command);
}

bool DeleteProperty(const PropertyOwner& owner, const std::string& name, bool recursive) {
    SvnCommand command("propdel", owner.folder);
    command.AddOperand(name);
    if (recursive) command.AddOption("-R");
    AddOwner(command, owner);
    return RunQuietly(command);
}

// svn reads a leading '-' as an option; its own check takes the rest.
bool IsPropertyName(const std::string& name) {
    if (name.empty()) return false;
    // isalpha is undefined for negative values, which a plain char can have for bytes above 127,
    // hence the cast.
    const auto first = static_cast<unsigned char>(name[0]);
    // "svn:ignore" and "_x" pass, "-R" and "9a" do not.
    return std::isalpha(first) != 0 || first == '_' || first == ':';
}

// Returns 0 when the cursor is on no property, which leaves the key to the host, and 1 in the
// other cases, even when nothing could be shown. A row marked 'D' shows the value from the base.
int ViewValue(PropertiesPanel& panel, far::HANDLE handle) {
    const std::vector<std::string> names = PointedNames(handle, false);
    if (names.empty()) return 0;
    const PropertyState* shown = Find(panel, names.front());
    if (!shown) return 1;
    auto file = TemporaryFile::Create();
    if (!file || !WriteWholeFile(file->Path(), shown->value)) return 1;
    const std::string title = FormatMessage(kTextLength, MessageId::PropertyEditorTitle, shown->name.c_str());
    OpenViewer(file->Path(), title.c_str(), far::VF_DISABLEHISTORY);
    return 1;
}

// The value in the host's editor, starting from value; the file once it is
// saved, nullopt when it is left unsaved.
std::optional<TemporaryFile> EditValue(const std::string& name, std::string_view value) {
    auto file = TemporaryFile::Create();
    if (!file || !WriteWholeFile(file->Path(), value)) return std::nullopt;
    const std::string title = FormatMessage(kTextLength, MessageId::PropertyEditorTitle, name.c_str());
    // Any result but a saved change, a failure to open included, means that no property is set.
    // The caller gets the file itself because propset reads the value from its path.
    if (OpenEditor(file->Path(), title.c_str(), far::EF_DISABLEHISTORY) != far::EEC_MODIFIED) return std::nullopt;
    return file;
}

void SetFromFile(far::HANDLE handle, const PropertyOwner& owner, const std::string& name, const TemporaryFile& file,
                 std::optional<bool> recursive) {
    // nullopt asks the user where to set the property; a caller that already knows passes true or
    // false. If it is still empty after the question, the user cancelled and nothing is changed.
    if (!recursive) recursive = AskRecursive(owner, name);
    if (!recursive || !RevisionChangeConfirmed(owner, name)) return;
    if (SetProperty(owner, name, file.Path(), *recursive)) Refresh(handle);
}

int EditProperty(PropertiesPanel& panel, far::HANDLE handle) {
    const std::vector<std::string> names = PointedNames(handle, false);
    if (names.empty()) return 0;
    const PropertyState* shown = Find(panel, names.front());
    if (!shown) return 1;
    // Name and owner are copied before the editor opens: shown points into Shown, which a new
    // listing replaces.
    const std::string name = shown->name;
    const PropertyOwner owner = panel.Owner;
    auto file = EditValue(name, shown->value);
    if (file) SetFromFile(handle, owner, name, *file, std::nullopt);
    return 1;
}

// Puts the standard names into the name field's history.
far::intptr AddDialogProcedure(far::HANDLE dialog, int message, int param1, far::intptr param2) {
    if (message == far::DN_INITDIALOG) {
        // Must equal kName in AddProperty's dialog, where the box is 0, the label 1 and the edit
        // field 2.
        constexpr int kNameField = 2;
        // Sent in reverse, as the host puts the latest addition first: the first standard name
        // then heads the list.
        for (auto name = std::rbegin(kStandardPropertyNames); name != std::rend(kStandardPropertyNames); ++name)
            SendDialogMessage(dialog, far::DM_ADDHISTORY, kNameField, reinterpret_cast<far::intptr>(*name));
    }
    return DefaultDialogProc(dialog, message, param1, param2);
}

int AddProperty(PropertiesPanel& panel, far::HANDLE handle) {
    const PropertyOwner owner = panel.Owner;
    // Only a folder of the working copy can be set recursively. Otherwise the check box is
    // disabled and its state is ignored below.
    const bool folder = owner.isFolder && !IsRevision(owner);
    enum : int { kBox, kNameLabel, kName, kValueLabel, kValue, kInEditor, kRecursive, kRule, kOk, kCancel };
    // The order must follow the enum above, whose values index this array.
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 72, 10, 0, 0, 0, MessageText(MessageId::PropertyAddTitle)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, MessageText(MessageId::PropertyNameLabel)),
        MakeHistoryEdit(5, 3, 70, 0, kNameHistory),
        MakeDialogItem(far::DI_TEXT, 5, 4, 0, 0, 0, 0, 0, MessageText(MessageId::PropertyValueLabel)),
        MakeDialogItem(far::DI_EDIT, 5, 5, 70, 0, 0, 0, 0, ""),
        MakeDialogItem(far::DI_CHECKBOX, 5, 6, 0, 0, 0, 0, 0, MessageText(MessageId::PropertyInEditor)),
        MakeDialogItem(far::DI_CHECKBOX, 5, 7, 0, 0, 0, folder ? far::DWORD{0} : far::DWORD{far::DIF_DISABLE}, 0,
                       MessageText(MessageId::PropertyRecursive)),
        MakeDialogItem(far::DI_TEXT, 4, 8, 0, 0, 0, far::DIF_SEPARATOR, 0, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 9, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 9, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    std::string name;
    // A refused name brings the dialog back with the same items array, so what was typed is still
    // there. Cancel or Esc leaves without a change.
    while (true) {
        const int chosen =
            ShowDialogWithProcedure(76, 12, items, static_cast<int>(std::size(items)), &AddDialogProcedure);
        if (chosen != kOk) return 1;
        name = DialogItemText(items[kName]);
        if (IsPropertyName(name)) break;
        ShowText(far::FMSG_WARNING | far::FMSG_MB_OK, MessageText(MessageId::PropertyNameRequired));
    }
    const std::string value = DialogItemText(items[kValue]);
    const bool recursive = folder && items[kRecursive].Selected != 0;
    // The text typed in the value field becomes the editor's starting text. The folder question is
    // not asked again, since the check box has answered it.
    if (items[kInEditor].Selected) {
        auto file = EditValue(name, value);
        if (file) SetFromFile(handle, owner, name, *file, recursive);
        return 1;
    }
    // Without the editor the value takes the same way through a file. An empty value is accepted,
    // as svn allows a property without content.
    auto file = TemporaryFile::Create();
    if (!file || !WriteWholeFile(file->Path(), value)) return 1;
    SetFromFile(handle, owner, name, *file, recursive);
    return 1;
}

int DeleteProperties(PropertiesPanel& panel, far::HANDLE handle) {
    const std::vector<std::string> names = PointedNames(handle, true);
    if (names.empty()) return 0;
    const PropertyOwner owner = panel.Owner;
    const std::string ownerName = OwnerName(owner);
    const std::string question = names.size() == 1 ? FormatMessage(kTextLength, MessageId::PropertyDeleteOne,
                                                                   names.front().c_str(), ownerName.c_str())
                                                   : FormatMessage(kTextLength, MessageId::PropertyDeleteSome,
                                                                   static_cast<int>(names.size()), ownerName.c_str());
    const bool folder = owner.isFolder && !IsRevision(owner);
    const int buttons = folder ? 3 : 2;
    const int chosen =
        folder ? AskWithButtons(far::FMSG_WARNING, question,
                                {MessageId::DeleteButton, MessageId::RecursivelyButton, MessageId::CancelButton})
               : AskWithButtons(far::FMSG_WARNING, question, {MessageId::DeleteButton, MessageId::CancelButton});
    // Cancel is the last button: index 2 of three for a folder, 1 of two otherwise. It and a
    // negative result for Esc both end here, so 0 and, for a folder, 1 remain as consent.
    if (chosen < 0 || chosen >= buttons - 1) return 1;
    const bool recursive = folder && chosen == 1;
    if (IsRevision(owner) && !RevisionChangeConfirmed(owner, names.front())) return 1;
    bool any = false;
    for (const std::string& name : names) {
        // The first failure ends the run. With three names and a failure at the second, the first
        // is gone, the third is untouched, and the panel is still refreshed to show it.
        if (!DeleteProperty(owner, name, recursive)) break;
        any = true;
    }
    if (any) Refresh(handle);
    return 1;
}

}  // namespace

// Working properties come first in their own order, then those found only in the base. Working
// a=1, b=2 against base b=3, c=4 gives a 'A', b 'M' (or 'C' when conflicted) and c 'D' with the
// value 4. Equal values get a blank.
std::vector<PropertyState> CompareWithBase(const std::vector<Property>& working, const std::vector<Property>& base,
                                           bool conflicted) {
    const auto inBase = [&](const std::string& name) -> const Property* {
        for (const Property& property : base)
            if (property.name == name) return &property;
        return nullptr;
    };
    std::vector<PropertyState> states;
    for (const Property& property : working) {
        const Property* before = inBase(property.name);
        char letter = ' ';
        if (!before) letter = 'A';
        else if (before->value != property.value) letter = conflicted ? 'C' : 'M';
        states.push_back({property.name, property.value, letter});
    }
    for (const Property& property : base) {
        const bool kept =
            std::any_of(working.begin(), working.end(), [&](const Property& now) { return now.name == property.name; });
        if (!kept) states.push_back({property.name, property.value, 'D'});
    }
    return states;
}

far::HANDLE OpenPropertiesPanel(PropertyOwner owner) {
    // release gives the panel up to the host's handle; from then on closing that handle has to
    // delete it.
    return HandleOf(MakePropertiesPanel(std::move(owner)).release());
}

// The caller owns the result and can hand it to OpenOver to show it above another panel, or
// release it as a handle of its own.
std::unique_ptr<PluginPanel> MakePropertiesPanel(PropertyOwner owner) {
    auto panel = std::make_unique<PropertiesPanel>(std::move(owner));
    panel->Title = IsRevision(panel->Owner)
                       ? FormatMessage(kTextLength, MessageId::RevisionPropertiesTitle, panel->Owner.revision.c_str())
                       : FormatMessage(kTextLength, MessageId::PropertiesTitle, panel->Owner.label.c_str());
    panel->ColumnTitles = {"", MessageText(MessageId::PropertyColumnName), MessageText(MessageId::PropertyColumnValue)};
    for (far::PanelMode& mode : panel->Modes)
        mode = far::PanelMode{"C0,N,Z", "1,24,0", panel->ColumnTitles.data(), 0, 0, 0, 0, "C0,N,Z", "1,24,0", {0, 0}};
    return panel;
}

int PropertiesGetFindData(far::HANDLE handle, far::PluginPanelItem** items, int* itemsNumber) {
    *items = nullptr;
    *itemsNumber = 0;
    PropertiesPanel* panel = PanelOf(handle);
    if (!panel) return 1;
    panel->Shown = ReadShown(panel->Owner);
    // No rows means no Listing: the host keeps the null pointer and the zero count set above.
    if (panel->Shown.empty()) return 1;
    auto listing = std::make_unique<Listing>();
    const std::size_t count = panel->Shown.size();
    listing->items.resize(count);
    // The reserve is needed for correctness: a short string holds its characters inside the
    // object, so a reallocation while the loop runs would leave earlier items with dangling
    // pointers.
    listing->descriptions.reserve(count);
    listing->letters.reserve(count);
    listing->columns.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const PropertyState& shown = panel->Shown[i];
        far::PluginPanelItem& item = listing->items[i];
        std::snprintf(item.FindData.cFileName, sizeof item.FindData.cFileName, "%s", shown.name.c_str());
        // The size column carries the length of the value in bytes.
        item.FindData.nFileSizeLow = static_cast<far::DWORD>(shown.value.size());
        listing->descriptions.push_back(FirstLineOf(shown.value));
        listing->letters.emplace_back(1, shown.letter);
        item.Description = listing->descriptions.back().data();
        listing->columns[i][0] = listing->letters.back().data();
        item.CustomColumnData = listing->columns[i].data();
        item.CustomColumnNumber = 1;
        item.UserData = i + 1;
    }
    *items = listing->items.data();
    *itemsNumber = static_cast<int>(count);
    // Moving the unique_ptr leaves the Listing and its vectors where they are, so the pointers
    // already given out stay valid.
    panel->Listings.emplace(listing->items.data(), std::move(listing));
    return 1;
}

void PropertiesFreeFindData(far::HANDLE handle, far::PluginPanelItem* items) {
    // Erasing by the array's address frees the items with their texts. An address that is not in
    // the map, such as the null of an empty listing, removes nothing.
    if (PropertiesPanel* panel = PanelOf(handle)) panel->Listings.erase(items);
}

void PropertiesGetOpenPluginInfo(far::HANDLE handle, far::OpenPluginInfo* info) {
    PropertiesPanel* panel = PanelOf(handle);
    if (!panel || !info) return;
    info->StructSize = sizeof(far::OpenPluginInfo);
    // The host adds the ".." item itself; entering it comes back through PropertiesSetDirectory.
    info->Flags = far::OPIF_ADDDOTS | far::OPIF_SHOWPRESERVECASE;
    info->CurDir = "";
    // Title and modes are passed as pointers into the panel, not copied, so they must stay
    // unchanged while the host uses them.
    info->PanelTitle = panel->Title.c_str();
    info->PanelModesArray = panel->Modes.data();
    info->PanelModesNumber = static_cast<int>(panel->Modes.size());
}

int PropertiesSetDirectory(far::HANDLE handle, const char* dir) {
    PropertiesPanel* panel = PanelOf(handle);
    if (!panel || !dir || std::string_view(dir) != "..") return 0;
    // Over another panel (a history) ".." goes back to it.
    if (panel->Under) {
        // CloseOver moves this panel to the lower one's SteppedOut list instead of deleting it, so
        // the items the host still holds stay valid.
        panel->Under->CloseOver();
        return 1;
    }
    // The host closes the panel once this call has returned.
    std::string folder = panel->Owner.folder;
    // Passing the folder makes the file panel return to where the item lies. The request takes a
    // writable pointer, which the local copy provides.
    ControlPanel(handle, far::FCTL_CLOSEPLUGIN, folder.data());
    return 1;
}

int PropertiesProcessKey(far::HANDLE handle, int key, unsigned controlState) {
    PropertiesPanel* panel = PanelOf(handle);
    // Keys with Shift, Ctrl or Alt stay with the host, and so does everything while another kind
    // of panel is on top.
    if (!panel || controlState != 0) return 0;
    switch (key) {
        case far::VK_F3: return ViewValue(*panel, handle);
        case far::VK_F4: return EditProperty(*panel, handle);
        case far::VK_F7: return AddProperty(*panel, handle);
        case far::VK_F8: return DeleteProperties(*panel, handle);
        default: return 0;
    }
}

}  // namespace quibel
