// A plugin whose panel lists 10,000 items (QUIBEL_BENCH_ITEMS: another number)
// with descriptions and a status column, like a big working-copy folder: what
// the host's benchmarks drive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/host_api.hpp"

using namespace far;

namespace {

// Only its address matters: it is the non-null handle that OpenPlugin returns for each panel.
int panelObject = 0;

// atoi gives 0 for text that isn't a number, so an unset, zero, negative or unreadable setting
// falls back to 10000.
int ItemCount() {
    const char* count = std::getenv("QUIBEL_BENCH_ITEMS");
    return count && std::atoi(count) > 0 ? std::atoi(count) : 10000;
}

const char* const kTitles[] = {"Name", "S", "Name", "S"};
const char* const kFullTitles[] = {"Name", "Status", "Size", "Modified", "WorkRev"};
// The entry's index is the mode number, so StartPanelMode '2' selects the third one. Types, widths
// and titles must have matching column counts.
const PanelMode kModes[] = {
    {"NOM,C0,Z,D", "0,1,0,5", nullptr, 0, 0, 1, 0, "NOR,Z", "0,0", {0, 0}},
    {"NO,C0,NO,C0", "0,1,0,1", kTitles, 0, 0, 0, 0, "NOR,C1,S,D,T", "0,4,5,5,5", {0, 0}},
    {"NO,C0,NO,C0", "0,1,0,1", kTitles, 0, 0, 0, 0, "NOR,C1,S,D,T", "0,4,5,5,5", {0, 0}},
    {"NO,Z,S,DM,C1", "0,0,6,14,7", kFullTitles, 1, 0, 1, 0, "C0,NR", "1,0", {0, 0}},
};

}  // namespace

QUIBEL_EXPORT void SetStartupInfo(const PluginStartupInfo*) {}
QUIBEL_EXPORT int GetMinFarVersion() { return MakeFarVersion(1, 70, 0); }
QUIBEL_EXPORT void GetPluginInfo(PluginInfo* info) {
    // Static, because info keeps only the pointer after this function returns.
    static const char* const kMenu[] = {"Ten thousand items"};
    info->StructSize = sizeof(PluginInfo);
    info->PluginMenuStrings = kMenu;
    info->PluginMenuStringsNumber = 1;
    info->CommandPrefix = "bench";
}
QUIBEL_EXPORT HANDLE OpenPlugin(int, intptr) { return &panelObject; }
QUIBEL_EXPORT void ClosePlugin(HANDLE) {}

QUIBEL_EXPORT int GetFindData(HANDLE, PluginPanelItem** items, int* count, int) {
    static const char* const letters[] = {"M", "?", "A", "C", " "};
    const int itemCount = ItemCount();
    // The empty parentheses zero the items, so the fields not set below are 0 or null.
    auto* array = new PluginPanelItem[static_cast<std::size_t>(itemCount)]();
    for (int i = 0; i < itemCount; ++i) {
        PluginPanelItem& item = array[i];
        std::snprintf(item.FindData.cFileName, sizeof item.FindData.cFileName, "/srv/big/source-file-%05d.cpp", i);
        // Items 0, 7, 14 and so on are folders; those divisible by 5 are also compressed, so item
        // 35 is both.
        item.FindData.dwFileAttributes = i % 7 == 0 ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        if (i % 5 == 0) item.FindData.dwFileAttributes |= FILE_ATTRIBUTE_COMPRESSED;
        item.FindData.nFileSizeLow = static_cast<DWORD>(i * 37);
        // The low half comes first in FILETIME.
        item.FindData.ftLastWriteTime = {0xD53E8000u, 0x01D9A000u};
        const char* letter = letters[i % 5];
        item.Description = new char[8];
        std::strcpy(item.Description, letter);
        // Four entries, zeroed; only the first gets a string, and the other three stay null.
        item.CustomColumnData = new char*[4]();
        item.CustomColumnData[0] = new char[2];
        std::strcpy(item.CustomColumnData[0], letter);
        item.CustomColumnNumber = 4;
        // Stores the status letter's character code, 77 for "M".
        item.UserData = static_cast<uintptr>(letter[0]);
    }
    *items = array;
    *count = itemCount;
    return 1;
}

// Mirrors the allocations in GetFindData: strings first, then the arrays holding them. Another
// allocated column there needs its own delete[] here.
QUIBEL_EXPORT void FreeFindData(HANDLE, PluginPanelItem* items, int count) {
    for (int i = 0; i < count; ++i) {
        delete[] items[i].Description;
        delete[] items[i].CustomColumnData[0];
        delete[] items[i].CustomColumnData;
    }
    delete[] items;
}

QUIBEL_EXPORT void GetOpenPluginInfo(HANDLE, OpenPluginInfo* info) {
    info->StructSize = sizeof(OpenPluginInfo);
    // 0x2 | 0x4 | 0x8 | 0x20 = 0x2E.
    info->Flags = OPIF_USESORTGROUPS | OPIF_USEHIGHLIGHTING | OPIF_ADDDOTS | OPIF_REALNAMES;
    info->CurDir = "/srv/big";
    info->PanelTitle = "SVN:/srv/big";
    info->PanelModesArray = kModes;
    info->PanelModesNumber = 4;
    info->StartPanelMode = '2';
}

// Accepts each change of folder without acting on it; the listing stays the same.
QUIBEL_EXPORT int SetDirectory(HANDLE, const char*, int) { return 1; }
// Zero tells the host that the key wasn't handled, so it processes the key itself.
QUIBEL_EXPORT int ProcessKey(HANDLE, int, unsigned) { return 0; }
