/*
 * Walks a folder tree for names that fit wildcard masks, optionally testing file contents, and
 * finds panel entries by the start of their name. FindFiles splits the masks, then works through a
 * stack of folders instead of recursing, and tests the name before the content so that
 * FileContains opens fewer files. The content and prefix searches fold just A to Z, so other
 * letters must match byte for byte.
 */
#include "host/find_files.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "platform/path.hpp"

namespace quibel::console {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    return true;
}

// Spaces around a mask are trimmed and empty pieces dropped: "*.c; ,*.h" gives "*.c" and "*.h".
// The result is never empty, as a list with nothing usable becomes "*".
std::vector<std::string> SplitMasks(std::string_view masks) {
    std::vector<std::string> out;
    while (!masks.empty()) {
        const std::size_t end = masks.find_first_of(",;");
        std::string_view mask = masks.substr(0, end);
        while (!mask.empty() && mask.front() == ' ') mask.remove_prefix(1);
        while (!mask.empty() && mask.back() == ' ') mask.remove_suffix(1);
        if (!mask.empty()) out.emplace_back(mask);
        if (end == std::string_view::npos) break;
        masks.remove_prefix(end + 1);
    }
    if (out.empty()) out.emplace_back("*");
    return out;
}

}  // namespace

bool FileContains(const std::string& path, std::string_view text) {
    auto file = platform::File::OpenForReading(path);
    if (!file) return false;
    std::string wanted(text);
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), LowerAscii);
    constexpr std::size_t kPiece = 1 << 20;
    std::string window;  // the tail of the last piece, so a match may span two
    std::vector<char> piece(kPiece);
    while (true) {
        // A read error ends the search the way the end of the file does, as no match.
        auto count = file->Read(piece.data(), piece.size());
        if (!count || count.value() == 0) return false;
        const std::size_t kept = window.size();
        window.append(piece.data(), count.value());
        std::transform(window.begin() + static_cast<std::ptrdiff_t>(kept), window.end(),
                       window.begin() + static_cast<std::ptrdiff_t>(kept), LowerAscii);
        if (window.find(wanted) != std::string::npos) return true;
        // One byte less than the wanted text is enough to catch a match across two pieces: for
        // "abcd" the last 3 bytes stay. The subtraction cannot wrap, because an empty text has
        // already matched above.
        const std::size_t tail = std::min(window.size(), wanted.size() - 1);
        window.erase(0, window.size() - tail);
    }
}

std::vector<std::string> FindFiles(const std::string& root, const FindRequest& request,
                                   const std::function<bool()>& keepGoing) {
    const std::vector<std::string> masks = SplitMasks(request.masks);
    std::vector<std::string> found;
    std::vector<std::string> pending{""};  // relative folders still to list
    std::size_t visited = 0;
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        auto listed = platform::ListFolder(relative.empty() ? root : platform::JoinPath(root, relative));
        if (!listed) continue;  // unreadable folders are skipped, as a shell's find does
        std::vector<platform::FolderEntry>& entries = listed.value();
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        std::vector<std::string> subfolders;
        for (const platform::FolderEntry& entry : entries) {
            // The count runs across folders, so the question comes at entries 256, 512 and so on;
            // a stop still returns what was found, sorted.
            if (++visited % 256 == 0 && !keepGoing()) {
                std::sort(found.begin(), found.end());
                return found;
            }
            const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
            // A link to a folder is not queued, which keeps links from leading the walk in
            // circles.
            const bool folder = entry.status.isDirectory && !entry.status.isSymlink;
            if (folder) subfolders.push_back(path);
            const bool named = std::any_of(masks.begin(), masks.end(),
                                           [&](const auto& mask) { return WildcardMatch(mask, entry.name); });
            if (!named) continue;
            if (!request.text.empty() && (entry.status.isDirectory || !entry.status.isRegular ||
                                          !FileContains(platform::JoinPath(root, path), request.text)))
                continue;
            found.push_back(path);
        }
        // Pushed in reverse because the stack is taken from its end: of "a" and "b", "a" is listed
        // next.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
    // The walk's order is not byte order: "a.txt" sorts before "a/x", since '.' is less than '/'.
    std::sort(found.begin(), found.end());
    return found;
}

int FindByPrefix(const Panel& panel, std::string_view prefix, int from, int step) {
    const auto& entries = panel.Entries();
    const int count = static_cast<int>(entries.size());
    for (int n = 0; n < count; ++n) {
        // The second addition and remainder bring a negative position back into range: from 0 with
        // step -1 and 5 entries, n = 1 gives 4. An empty panel never gets here, so count is not
        // zero.
        const int index = ((from + n * step) % count + count) % count;
        const PanelEntry& entry = entries[static_cast<std::size_t>(index)];
        if (!entry.dots && StartsWithIgnoringCase(panel.ShownName(entry, true), prefix)) return index;
    }
    return -1;
}

}  // namespace quibel::console
