// Thin wrappers over the host's services. Each passes ModuleNumber where the
// service takes one, and answers with the service's failure value when the
// host did not provide it.
#pragma once

#include <cstdarg>
#include <initializer_list>
#include <string>
#include <string_view>

#include "api/host_api.hpp"

namespace quibel {

// Message 0 (the first version's confirmation header) keeps its number in the
// language file; nothing shows it any more.
enum class MessageId : int {
    ExitCodeLine = 1,  // format: exit code (int)
    SuccessLine = 2,   // also the second button of the result box
    ResultTitle = 3,
    ShowOutputButton = 4,
    PluginMenuString = 5,
    CleanupOfferText,
    CleanupButton,
    CancelButton,
    RepeatCommandText,
    RepeatButton,
    RevertWholeFolder,
    RevertItems,
    NothingToRevert,
    ChangeModified,
    ChangeAdded,
    ChangeDeleted,
    ChangeReplaced,
    ChangeMissing,
    ChangeConflicted,
    ChangeProperties,
    MoveTitle,
    CopyTitle,
    MoveOneTo,
    CopyOneTo,
    MoveSomeTo,
    CopySomeTo,
    DestinationExists,
    DestinationNotFolder,
    WholeFolderRefused,  // format: operation (string)
    OkButton,
    IgnoreTitle,
    UnignoreTitle,
    PatternName,
    PatternExtension,
    PatternNames,
    PatternExtensions,
    AlreadyIgnored,
    NotIgnored,
    NotAPattern,
    InfoTitle,
    ConflictMenuTitle,
    AcceptMineFull,
    AcceptTheirsFull,
    AcceptMineConflict,
    AcceptTheirsConflict,
    AcceptBase,
    AcceptWorking,
    EditConflicted,
    AskResolvedAfterEdit,
    NoConflicts,
    TreeConflictBottom,
    LogTitle,
    LogLimit,
    LogRevisions,
    LogChangedPaths,
    LogStopOnCopy,
    LogSearch,
    LogNewer,
    LimitInvalid,
    NotInRepository,
    ConfirmItems,        // format: operation title (string), item count (int)
    ConfirmOneItem,      // format: operation title (string), the item's name (string)
    ConfirmWholeFolder,  // format: operation title (string), the folder's name (string)
    RefusedFolder,       // format: operation (string), the folder item's name (string)
    StatusUnreadable,    // format: the reader's reason (string)
    NothingToCommit,
    NothingToAdd,
    CommitMessageKept,
    SvnRelativePath,        // format: SVN's value (string)
    NameNotForCommandLine,  // format: the name (string)
    StartFailedLine,        // format: the reason (string)
    StoppedLine,
    StoppingLine,       // format: seconds since the break (int)
    ProgressLine,       // format: seconds (int), amount (string)
    CaptureFailedLine,  // format: folder (string), reason (string)
    CaptureCutOffLine,  // format: what went wrong (string)
    NoTemporaryFolder,
    LoginTitle,
    LoginRepository,  // format: URL or realm (string)
    LoginUserName,
    LoginPassword,
    LoginSavePassword,
    NewerSvnNeeded,
    CertificateTitle,
    CertificateServer,  // format: server (string)
    CertificateUnknownCa,
    CertificateCnMismatch,
    CertificateExpired,
    CertificateNotYetValid,
    CertificateOther,
    AcceptOnceButton,
    RejectButton,
    SshNoTerminal,
    SshSuggestion,
    BreakButton,
    RunningTitle,
    FolderUnknown,
    StateFolderRefused,  // format: folder (string), reason (string)
    KeptMessageNotUsed,  // format: file (string), reason (string)
    MessageNotKept,      // format: file or folder (string), reason (string)
    ReasonNotAFolder,
    ReasonOtherOwner,
    ReasonOthersMayWrite,
    ReasonNotRegular,
    ReasonTooLarge,  // format: limit in KB (int)
    ExportFailed,    // format: reason (string)
    OutOfMemory,
    UnknownError,
    LoginRealm,  // format: realm (string)
    LoginAskedAgain,
    CertificateDiffers,
    AcceptPermanentlyButton,
    PlainTextRefusedLine,
    PlainTextOfferLine,  // format: realm (string)
    StorePlainTextButton,
    DoNotStoreButton,
    PasswordNotStoredLine,    // format: svn's reason (string)
    PrivateFolderFailedLine,  // format: the reason (string)
    WorkingCopyBusy,
    TouchedUnchanged,   // format: how many files (unsigned)
    HistoryUnreadable,  // format: the reader's reason (string)
    HistoryCopiedFrom,  // format: path (string), revision (long long)
    HistoryNoRevisions,
    HistoryRange,      // format: newest, oldest (long long)
    HistoryRangeMore,  // format: newest, oldest (long long)
    HistoryStopOnCopyMark,
    HistoryMergedMark,
    HistorySearchMark,     // format: text (string)
    HistoryRevisionRange,  // format: revision (long long)
    HistoryTitle,          // format: target, range (string)
    HistoryColumnRevision,
    HistoryColumnAuthor,
    HistoryColumnDate,
    HistoryColumnPaths,
    HistoryColumnMessage,
    HistoryColumnAction,
    HistoryColumnPath,
    HistoryColumnCopiedFrom,
    HistoryMenuDiff,
    HistoryMenuView,
    HistoryMenuBlame,
    HistoryMenuCopy,
    HistoryMenuUpdate,
    HistoryMenuMerge,
    HistoryMenuMergeSelected,  // format: count (int)
    HistoryMenuRevert,
    HistoryMenuMessage,
    HistoryMenuFind,
    HistoryMenuStopOnCopy,
    HistoryMenuMergeHistory,
    HistoryMenuTitle,
    HistoryViewTitle,   // format: path (string), revision (long long)
    HistoryBlameTitle,  // format: path (string), revision (long long)
    HistoryConfirmTitle,
    HistoryConfirmUpdate,     // format: working copy (string), revision (long long)
    HistoryConfirmMerge,      // format: revisions, source, working copy (string)
    HistoryConfirmRevert,     // format: revisions, source, working copy (string)
    HistoryMessageTitle,      // format: revision (long long)
    HistoryConfirmMessage,    // format: revision (long long), repository (string)
    HistoryConfirmCopy,       // format: path (string), revision (long long), destination (string)
    HistoryConfirmOverwrite,  // format: path (string), revision (long long), destination (string)
    HistoryNoFolderToCopyTo,
    HistoryCopyFailed,  // format: destination, reason (string)
    HistoryFindTitle,
    HistoryFindPrompt,
    HistoryKeyMenu,
    HistoryKeyDiff,
    HistoryKeyFile,
    HistoryKeyCopy,
    HistoryKeyFind,
    RepositoryUnreadable,  // format: the reader's reason (string)
    RepositoryTitle,       // format: URL@REV (string)
    RepositoryColumnName,
    RepositoryColumnSize,
    RepositoryColumnDate,
    RepositoryColumnRevision,
    RepositoryColumnAuthor,
    RepositoryColumnLock,
    RepositoryKeyMenu,
    RepositoryKeyView,
    RepositoryKeyEdit,
    RepositoryKeyCopy,
    RepositoryKeyMove,
    RepositoryKeyMkdir,
    RepositoryKeyDelete,
    RepositoryKeyRevision,
    RepositoryNoWorkingCopy,
    RepositoryMenuHistory,
    RepositoryMenuBlame,
    RepositoryMenuInfo,
    RepositoryMenuProperties,
    RepositoryMenuRevision,
    RepositoryMenuCheckout,
    RepositoryMenuSwitch,
    RepositoryMenuMerge,
    RepositoryMenuCompare,
    RepositoryMenuImport,
    RepositoryConfirmTitle,
    RepositoryMessageTitle,
    RepositoryMessagePrompt,
    RepositoryRevisionTitle,
    RepositoryRevisionPrompt,
    RepositoryBadRevision,  // format: what was typed (string)
    RepositoryOverwrite,    // format: destination (string)
    RepositoryOverwriteButton,
    RepositorySkipButton,
    RepositoryConfirmCopyInto,  // format: names, revision, working-copy folder (string)
    RepositoryConfirmCopy,      // format: names, folder URL, revision, target (string)
    RepositoryConfirmMove,      // format: names, folder URL, revision, target (string)
    RepositoryCopyTitle,
    RepositoryMoveTitle,
    RepositoryTargetPrompt,
    RepositoryMoveNeedsUrl,
    RepositoryNoSuchFolder,  // format: path (string)
    RepositoryMkdirTitle,
    RepositoryMkdirPrompt,
    RepositoryConfirmDelete,  // format: folder URL, names (string)
    RepositoryConfirmImport,  // format: names, folder, URL (string)
    RepositoryMergePreview,
    RepositoryConfirmMerge,     // format: source, working copy (string)
    RepositoryConfirmCheckout,  // format: source, destination (string)
    RepositoryConfirmSwitch,    // format: working copy, URL (string)
    RepositoryOpenFailed,
    FolderChangedTitle,
    AddNewOne,       // format: the item's name (string)
    AddNewSome,      // format: item count (int)
    RemoveGoneOne,   // format: the item's name (string)
    RemoveGoneSome,  // format: item count (int)
    AddButton,
    RemoveButton,
    AddAndRemoveButton,
    LeaveButton,
    MenuTitleOne,          // format: the item (string)
    MenuTitleItems,        // format: the count (int)
    MenuTitleWholeFolder,  // format: the folder's name (string)
    OutputTitleUpdate,
    OutputTitleCommit,
    OutputTitleLog,
    OutputTitleStatus,
    OutputTitleDiff,
    OutputTitleBlame,
    OutputTitleAdd,
    OutputTitleRemove,
    OutputTitleRevert,
    OutputTitleCleanup,
    OutputTitleResolve,
    OutputTitleMove,
    OutputTitleCopy,
    OutputTitleCheckout,
    OutputTitleExport,
    OutputTitleProperties,
    OutputTitleOther,  // format: the subcommand (string)
    CleanupDone,       // format: its root (string)
    LoginCancelled,
    UpdateThenCommitButton,
    OutputTitleGeneric,
    AcceptIncomingDeletion,
    RevertRemovesCopy,  // format: the folder (string)
    PasswordLineBreak,
    PasswordTooLong,  // format: the field's room (int)
    Legend,
    FolderChangeNote,  // format: its state (string)
    StatesNotCurrent,
    BranchesMenuTitle,
    OneItemOnly,              // format: operation (string)
    PropertiesTitle,          // format: the item (string)
    RevisionPropertiesTitle,  // format: the revision (string)
    PropertyColumnName,
    PropertyColumnValue,
    PropertyEditorTitle,  // format: property name (string)
    PropertyAddTitle,
    PropertyNameLabel,
    PropertyValueLabel,
    PropertyInEditor,
    PropertyRecursive,
    PropertyNameRequired,
    PropertySetWhere,  // format: property (string), folder (string)
    ThisFolderButton,
    RecursivelyButton,
    PropertyDeleteOne,   // format: property (string), item (string)
    PropertyDeleteSome,  // format: count (int), item (string)
    DeleteButton,
    RevisionPropertyConfirm,  // format: property (string), revision (string)
    PropertiesUnreadable,     // format: reason (string)
    SwitchTitle,
    SwitchUrl,
    SwitchRevision,
    SwitchDepth,
    DepthAsIs,
    DepthInfinity,
    DepthImmediates,
    DepthFiles,
    DepthEmpty,
    SwitchIgnoreAncestry,
    SwitchConfirm,          // format: item (string), URL (string)
    SwitchAncestryConfirm,  // format: item (string)
    NotAUrl,                // format: the text (string)
    RelocateTitle,
    RelocateFrom,
    RelocateTo,
    RelocateConfirm,  // format: root folder, old URL, new URL (strings)
    RelocateSame,
    PatchCreateTitle,
    PatchFileLabel,  // format: targets (string)
    PatchExists,     // format: file (string)
    OverwriteButton,
    PatchNoDifferences,
    PatchWritten,      // format: file (string)
    PatchWriteFailed,  // format: reason (string)
    PatchNotAPatch,    // format: file (string)
    PatchNoWorkingCopy,
    PatchDryRunTitle,
    PatchApplyConfirm,  // format: patch (string), folder (string)
    ApplyButton,
    PatchRejects,
    RelocateDone,  // format: root folder (string), new URL (string)
    HistoryMenuProperties,
    LockStealOption,
    UnlockBreakOption,
    LockMessageTitle,
    ChangelistTitle,
    ChangelistNameLabel,
    ChangelistAdd,
    ChangelistRemove,
    ChangelistNameRequired,
    MarkChangelistTitle,
    NoChangelists,
    CommitOptionsTitle,
    CommitAllChanges,
    CommitOnlyChangelist,  // format: changelist (string)
    KeepChangelists,
    KeepLocks,
    CommitChangelistHeading,  // format: changelist (string)
    CommitNoChangelistHeading,
    MergeTitle,
    MergeSourceLabel,
    MergeEligible,
    MergeRevisions,
    MergeReverse,
    MergeRecordOnly,
    MergeIgnoreAncestry,
    MergeTryFirst,
    MergeSourceRequired,
    MergeRevisionsInvalid,
    MergeReverseNeedsRevisions,
    MergeNothingEligible,  // format: source (string)
    MergePickTitle,
    MergePickBottom,
    MergePickDone,  // format: count (int)
    MergeNonePicked,
    MergeNowQuestion,
    MergeNowButton,
    MergeConflictsLeft,
    MergeinfoBefore,  // format: target (string)
    MergeinfoAfter,   // format: target (string)
    MergeOneTarget,
    LockTitle,
    UnlockTitle,
    MarkChangelistBottom,
    // Not a message: the number of lines the language file holds. New
    // messages go above it, in the order of their lines.
    Count,
};

const char* MessageText(MessageId id);
// The message used as a printf-style format, cut at maxLength characters.
std::string FormatMessage(std::size_t maxLength, MessageId id, ...);

int ShowMenu(far::DWORD flags, const char* title, const char* bottom, const far::FarMenuItem* items, int count);
// The same with break keys (a zero-ended list); breakCode is the index of the
// key that closed the menu, or -1.
int ShowMenu(far::DWORD flags, const char* title, const char* bottom, const far::FarMenuItem* items, int count,
             const int* breakKeys, int* breakCode);
int ShowDialog(int width, int height, far::FarDialogItem* items, int count);
int ShowDialogEx(int width, int height, far::FarDialogItem* items, int count, far::FarDialogProc proc,
                 far::intptr param);
// DialogEx with the procedure, or the plain Dialog where the host has no
// DialogEx (the dialog then works without what the procedure adds).
int ShowDialogWithProcedure(int width, int height, far::FarDialogItem* items, int count, far::FarDialogProc proc);
far::intptr SendDialogMessage(far::HANDLE dialog, int message, int param1, far::intptr param2);
far::intptr DefaultDialogProc(far::HANDLE dialog, int message, int param1, far::intptr param2);
int ShowMessage(far::DWORD flags, const char* const* items, int itemsNumber, int buttonsNumber);
// A message box from one text whose first line is the title.
int ShowText(far::DWORD flags, const std::string& text);
// The same with these buttons; the index of the one chosen, or -1 for Esc.
int AskWithButtons(far::DWORD flags, const std::string& text, std::initializer_list<MessageId> buttons);
int ControlPanel(far::HANDLE panel, int command, void* param);
int OpenEditor(const std::string& file, const char* title, far::DWORD flags);
int OpenViewer(const std::string& file, const char* title, far::DWORD flags);
far::intptr AdvancedControl(int command, void* param);
int CharTable(int command, char* buffer, int bufferSize);

// Has the host re-read both panels and redraw them; the host keeps the cursor
// and the selection on the items that are still there.
void RefreshBothPanels();

// The part of path after its last separator, found with the host's PointToName
// where the host gave standard functions.
std::size_t NameOffset(const std::string& path);

}  // namespace quibel
