// The orders a panel lists its entries in (Ctrl+F3 .. Ctrl+F7). ".." comes
// first and folders before files in every order.
#pragma once

#include <vector>

#include "host/panel.hpp"

namespace quibel::console {

enum class SortMode { Name, Extension, Time, Size, Unsorted };

struct SortModeSpec {
    SortMode mode;
    int key;            // with Ctrl: the key that chooses it
    char marker;        // shown in the panel's corner, upper case when reversed
    bool largestFirst;  // times and sizes start with the newest and the largest
};

// Every order, in the order of their keys.
const std::vector<SortModeSpec>& SortModes();
const SortModeSpec& SpecOf(SortMode mode);

// Sorts with a key made once per entry, not per comparison.
void SortEntries(std::vector<PanelEntry>& entries, SortMode mode, bool reversed);

}  // namespace quibel::console
