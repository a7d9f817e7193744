#include "host/panel_sort.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace quibel::console {

namespace {

struct SortKey {
    int group;  // 0 "..", 1 folders, 2 files
    std::uint64_t number;
    std::string text;
    const std::string* name;
    std::size_t index;
};

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The extension without its dot; a name with only a leading dot has none.
std::string_view ExtensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return std::string_view(name).substr(dot + 1);
}

// Name and extension order by their text; the other orders by a number, with
// the name (letter case ignored) between equal numbers.
bool OrdersByText(SortMode mode) { return mode == SortMode::Name || mode == SortMode::Extension; }

SortKey KeyOf(const PanelEntry& entry, SortMode mode, std::size_t index) {
    SortKey key{entry.dots ? 0 : entry.folder ? 1 : 2, 0, {}, &entry.name, index};
    if (mode == SortMode::Extension) {
        key.text = LowerAscii(ExtensionOf(entry.name));
        key.text += '\0';
    }
    key.text += LowerAscii(entry.name);
    if (mode == SortMode::Time) key.number = entry.writeTime;
    if (mode == SortMode::Size) key.number = entry.folder ? 0 : entry.size;
    if (mode == SortMode::Unsorted) key.number = static_cast<std::uint64_t>(entry.order);
    return key;
}

}  // namespace

const std::vector<SortModeSpec>& SortModes() {
    static const std::vector<SortModeSpec> kModes = {
        {SortMode::Name, far::VK_F3, 'n', false},     {SortMode::Extension, far::VK_F4, 'x', false},
        {SortMode::Time, far::VK_F5, 't', true},      {SortMode::Size, far::VK_F6, 's', true},
        {SortMode::Unsorted, far::VK_F7, 'u', false},
    };
    return kModes;
}

const SortModeSpec& SpecOf(SortMode mode) {
    for (const SortModeSpec& entry : SortModes())
        if (entry.mode == mode) return entry;
    return SortModes().front();
}

void SortEntries(std::vector<PanelEntry>& entries, SortMode mode, bool reversed) {
    std::vector<SortKey> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) keys.push_back(KeyOf(entries[i], mode, i));
    const bool descending = SpecOf(mode).largestFirst != reversed;
    const bool byText = OrdersByText(mode);
    std::sort(keys.begin(), keys.end(), [descending, byText](const SortKey& a, const SortKey& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.number != b.number) return descending ? b.number < a.number : a.number < b.number;
        // Equal keys fall back to the bytes of the name, so every order is the same each time.
        const auto left = std::tie(a.text, *a.name);
        const auto right = std::tie(b.text, *b.name);
        return byText && descending ? right < left : left < right;
    });
    // The keys go before the entries move, and the entries move in place:
    // a sort never holds a second copy of a big listing.
    std::vector<std::size_t> from(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) from[i] = keys[i].index;
    keys = {};
    for (std::size_t start = 0; start < from.size(); ++start) {
        if (from[start] == start) continue;
        PanelEntry held = std::move(entries[start]);
        std::size_t at = start;
        while (from[at] != start) {
            const std::size_t next = from[at];
            entries[at] = std::move(entries[next]);
            from[at] = at;
            at = next;
        }
        entries[at] = std::move(held);
        from[at] = at;
    }
}

}  // namespace quibel::console
