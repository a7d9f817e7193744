/*
 * Finds lines by number or by byte offset in a text it holds in pieces of kPieceBytes, so both
 * ways in share one small cache of recently used pieces. Questions by number push an index forward
 * from the start of the text: IndexMore feeds pieces in order to Index, which notes a checkpoint
 * per 1024 lines, and BlockStarts fills in the starts between two checkpoints. Questions by offset
 * scan for line ends around the place asked about and leave the index alone. Text in memory takes
 * the same path, since ReadRange hides the difference. Pointers and references into the caches
 * hold only until later calls push their entry out.
 */
#include "host/line_source.hpp"

#include <string.h>

#include <algorithm>
#include <cstring>

namespace quibel::console {

namespace {

// How much of a file one step of a search reads.
constexpr std::size_t kSearchWindow = 256 << 10;

}  // namespace

// The size is taken once, when the file is opened, and bounds the reads that follow. An empty file
// counts as fully indexed at once and still has one line, the empty one, because lineStarts_
// begins at 1.
platform::Result<std::unique_ptr<LineSource>> LineSource::OpenFile(const std::string& path) {
    auto status = platform::GetFileStatus(path);
    if (!status) return status.error();
    if (status->isDirectory) return platform::Error{21, "open " + path + " (a folder)"};
    auto file = platform::File::OpenForReading(path);
    if (!file) return file.error();
    std::unique_ptr<LineSource> source(new LineSource());
    source->file_ = std::move(file.value());
    source->size_ = status->size;
    source->complete_ = source->size_ == 0;
    return source;
}

std::unique_ptr<LineSource> LineSource::FromText(std::string text) {
    std::unique_ptr<LineSource> source(new LineSource());
    source->text_ = std::move(text);
    source->inMemory_ = true;
    source->size_ = source->text_.size();
    source->complete_ = source->size_ == 0;
    return source;
}

// False means that fewer bytes came than the text should have there; out then holds those that did
// come. A failed read also sets readFailed_, while a file that got shorter does not, and callers
// tell the two apart by that. An offset at or past the end is no failure: it gives true and an
// empty out.
bool LineSource::ReadRange(std::uint64_t offset, std::size_t size, std::string& out) {
    if (offset >= size_) {
        out.clear();
        return true;
    }
    // The check above keeps size_ - offset from wrapping below zero, and the minimum is taken in
    // 64 bits before narrowing.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
    if (inMemory_) {
        out.assign(text_, static_cast<std::size_t>(offset), size);
        return true;
    }
    out.resize(size);
    std::size_t done = 0;
    // One read may bring less than was asked for, so this goes on from where the last one stopped.
    while (done < size) {
        auto got = file_.ReadAt(out.data() + done, size - done, offset + done);
        if (!got) {
            readFailed_ = true;
            readError_ = got.error();
            break;
        }
        if (got.value() == 0) break;  // the file got shorter
        done += got.value();
    }
    out.resize(done);
    return done == size;
}

// The piece used last moves to the front, so the one dropped at the back is the one unused for
// longest. Splicing moves the list node and not the string, which keeps pointers to the other
// cached pieces valid. Null means that no byte of the piece could be had; a piece cut short is
// still returned, so callers check its size.
const std::string* LineSource::Piece(std::uint64_t index) {
    for (auto it = pieces_.begin(); it != pieces_.end(); ++it) {
        if (it->first != index) continue;
        pieces_.splice(pieces_.begin(), pieces_, it);
        return &pieces_.front().second;
    }
    std::string bytes;
    ReadRange(index * kPieceBytes, kPieceBytes, bytes);
    if (bytes.empty()) return nullptr;
    if (pieces_.size() >= kCachedPieces) pieces_.pop_back();
    pieces_.emplace_front(index, std::move(bytes));
    return &pieces_.front().second;
}

// The bytes must begin exactly at indexed_, as the offsets stored here are counted from it; that
// is why indexed_ moves on only after the loop.
void LineSource::Index(std::string_view bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (!found) break;
        at = static_cast<const char*>(found) + 1;
        if (lineStarts_ % kCheckpointLines == 0)
            checkpoints_.push_back(indexed_ + static_cast<std::uint64_t>(at - bytes.data()));
        ++lineStarts_;
    }
    indexed_ += bytes.size();
    if (indexed_ >= size_) {
        complete_ = true;
        endsWithNewline_ = !bytes.empty() && bytes.back() == '\n';
    }
}

bool LineSource::IndexMore() {
    if (complete_ || readFailed_) return false;
    const std::uint64_t piece = indexed_ / kPieceBytes;
    const std::string* bytes = Piece(piece);
    if (!bytes) {
        // A failed read leaves complete_ false, so the lines known so far stay usable without
        // passing for the whole text.
        if (readFailed_) return false;
        // The file ends earlier than it did when it was opened.
        size_ = indexed_;
        Index({});
        return false;
    }
    Index(std::string_view(*bytes).substr(static_cast<std::size_t>(indexed_ - piece * kPieceBytes)));
    return true;
}

// "a\nb\n" has three line starts but two lines, while "a\nb" has two of each. The last start is
// taken off only once the text is complete, as until then more text may follow it.
std::int64_t LineSource::KnownLines() const {
    // A line end at the very end starts no line of its own.
    return lineStarts_ - (complete_ && size_ > 0 && endsWithNewline_ ? 1 : 0);
}

bool LineSource::HasLine(std::int64_t line) {
    if (line < 0) return false;
    while (line >= KnownLines() && IndexMore()) {}
    return line < KnownLines();
}

std::int64_t LineSource::LineCount() {
    while (IndexMore()) {}
    return KnownLines();
}

// The result is the offset of the LF itself, or size_ for a last line without one, so the next
// line would start one past it.
std::uint64_t LineSource::NextLineEnd(std::uint64_t offset) {
    while (offset < size_) {
        const std::uint64_t index = offset / kPieceBytes;
        const std::string* piece = Piece(index);
        if (!piece) return size_;
        const std::size_t from = static_cast<std::size_t>(offset - index * kPieceBytes);
        // A piece can be shorter than its place in the text calls for. Without this check the
        // offset would stay where it is and the loop would not end.
        if (from >= piece->size()) return size_;
        const std::size_t found = piece->find('\n', from);
        if (found != std::string::npos) return index * kPieceBytes + found;
        offset = index * kPieceBytes + piece->size();
    }
    return size_;
}

const std::vector<std::uint64_t>& LineSource::BlockStarts(std::int64_t block) {
    const std::int64_t first = block * kCheckpointLines;
    const std::int64_t known = std::min(kCheckpointLines, KnownLines() - first);
    auto cached = std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& entry) { return entry.first == block; });
    if (cached != blocks_.end() && static_cast<std::int64_t>(cached->second.size()) >= known) {
        blocks_.splice(blocks_.begin(), blocks_, cached);
        return blocks_.front().second;
    }
    if (cached != blocks_.end()) blocks_.erase(cached);
    std::vector<std::uint64_t> starts{checkpoints_[static_cast<std::size_t>(block)]};
    while (static_cast<std::int64_t>(starts.size()) < known) starts.push_back(NextLineEnd(starts.back()) + 1);
    if (blocks_.size() >= kCachedBlocks) blocks_.pop_back();
    blocks_.emplace_front(block, std::move(starts));
    return blocks_.front().second;
}

std::uint64_t LineSource::LineStart(std::int64_t line) {
    if (!HasLine(line)) return size_;
    return BlockStarts(line / kCheckpointLines)[static_cast<std::size_t>(line % kCheckpointLines)];
}

std::string LineSource::Line(std::int64_t line) {
    if (!HasLine(line)) return {};
    return LineAt(LineStart(line));
}

std::string LineSource::LineAt(std::uint64_t start) {
    std::string text;
    for (std::uint64_t offset = start; offset < size_ && text.size() < kMaxLineBytes;) {
        const std::uint64_t index = offset / kPieceBytes;
        const std::string* piece = Piece(index);
        if (!piece) break;
        const std::size_t from = static_cast<std::size_t>(offset - index * kPieceBytes);
        if (from >= piece->size()) break;
        const std::string_view rest = std::string_view(*piece).substr(from);
        const std::size_t end = rest.find('\n');
        // Without an LF end is npos, the largest value, so the room left decides and substr stops
        // at the end of the piece.
        text.append(rest.substr(0, std::min(end, kMaxLineBytes - text.size())));
        if (end != std::string_view::npos) break;
        offset += rest.size();
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

// Only bytes before offset are searched, so an LF belongs to the line it ends. In "ab\ncd" offset
// 4 finds the LF at 2 and gives 3, while offset 2 gives 0.
std::uint64_t LineSource::StartOfLineAt(std::uint64_t offset) {
    offset = std::min(offset, size_);
    while (offset > 0) {
        // Taking offset - 1 makes an offset on a piece boundary look into the piece before it.
        const std::uint64_t index = (offset - 1) / kPieceBytes;
        const std::string* piece = Piece(index);
        // What cannot be read is taken as where the line starts.
        if (!piece) return offset;
        const auto upTo =
            static_cast<std::size_t>(std::min<std::uint64_t>(offset - index * kPieceBytes, piece->size()));
        if (const void* found = ::memrchr(piece->data(), '\n', upTo))
            return index * kPieceBytes + static_cast<std::uint64_t>(static_cast<const char*>(found) - piece->data()) +
                   1;
        offset = index * kPieceBytes;
    }
    return 0;
}

void LineSource::RememberLongLine(std::uint64_t start, std::uint64_t end) {
    // A shorter line spans two pieces at most and is cheap to scan again.
    if (end - start < kPieceBytes) return;
    if (longLines_.size() >= kRememberedLongLines) longLines_.pop_back();
    longLines_.push_front({start, end});
}

const LineSource::LongLine* LineSource::KnownLongLine(std::uint64_t start, std::uint64_t end) const {
    for (const LongLine& line : longLines_)
        if (line.start == start || line.end == end) return &line;
    return nullptr;
}

std::optional<std::uint64_t> LineSource::NextLineStart(std::uint64_t start) {
    // NextLineEnd returns size_ at most, so size_ + 1 stands for "no end" and the lookup goes by
    // the start. PreviousLineStart uses the same value in place of a start.
    const LongLine* known = KnownLongLine(start, size_ + 1);
    const std::uint64_t end = known ? known->end : NextLineEnd(start);
    if (!known) RememberLongLine(start, end);
    const std::uint64_t next = end + 1;
    // A line end at the very end starts no line of its own.
    if (next >= size_) return std::nullopt;
    return next;
}

std::optional<std::uint64_t> LineSource::PreviousLineStart(std::uint64_t start) {
    if (start == 0) return std::nullopt;
    if (const LongLine* known = KnownLongLine(size_ + 1, start - 1)) return known->start;
    // The byte at start - 1 is the LF that ends the previous line, so the search must begin before
    // it; from start it would find that LF and return start again.
    const std::uint64_t previous = StartOfLineAt(start - 1);
    RememberLongLine(previous, start - 1);
    return previous;
}

std::uint64_t LineSource::LastLineStart() {
    if (size_ == 0) return 0;
    const std::string* piece = Piece((size_ - 1) / kPieceBytes);
    // The size check makes sure that the piece reaches the last byte of the text, else back()
    // would be some earlier byte. For "a\nb\n" the search then starts at 3, the final LF, and
    // gives 2.
    const bool endsWithNewline = piece && piece->size() == (size_ - 1) % kPieceBytes + 1 && piece->back() == '\n';
    return StartOfLineAt(endsWithNewline ? size_ - 1 : size_);
}

// Indexing goes by whole pieces, so it can overrun the budget by up to one piece. No number comes
// back while the index has not passed offset.
std::optional<std::int64_t> LineSource::LineNumberOf(std::uint64_t offset, std::uint64_t budget) {
    const std::uint64_t stop = indexed_ + budget;
    while (!complete_ && indexed_ <= offset && indexed_ < stop && IndexMore()) {}
    if (!complete_ && indexed_ <= offset) return std::nullopt;
    return LineOfOffset(offset);
}

std::int64_t LineSource::LineOfOffset(std::uint64_t offset) {
    while (indexed_ <= offset && IndexMore()) {}
    // upper_bound finds the first checkpoint past offset, and the one before it opens the block.
    // With checkpoints 0 and 50000, offset 60000 falls in block 1. The entry for offset 0 keeps
    // the block from being negative.
    const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset);
    const auto block = static_cast<std::int64_t>(after - checkpoints_.begin()) - 1;
    const std::vector<std::uint64_t>& starts = BlockStarts(block);
    const auto within = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
    return block * kCheckpointLines + within;
}

std::optional<std::uint64_t> LineSource::Find(const Matcher& matcher, std::uint64_t from, bool backwards) {
    if (matcher.Empty()) return std::nullopt;
    constexpr auto npos = std::string_view::npos;
    if (inMemory_) {
        const auto start = static_cast<std::size_t>(std::min<std::uint64_t>(from, size_));
        const std::size_t at = backwards ? matcher.FindLast(text_, 0, start) : matcher.FindFirst(text_, start, npos);
        if (at == npos) return std::nullopt;
        return at;
    }
    // Each step reads a window and a byte of context on each side, and as
    // much again as a match may reach past the window.
    const std::size_t reach = matcher.Length() + 1;
    if (!backwards) {
        // Windows do not overlap in the match starts they accept, so a match across a border is
        // found once, by the window it starts in. Reading into scratch_ leaves the cached pieces
        // in place during a long search.
        for (std::uint64_t window = from; window < size_; window += kSearchWindow) {
            const std::uint64_t readFrom = window > 0 ? window - 1 : 0;
            const auto before = static_cast<std::size_t>(window - readFrom);
            ReadRange(readFrom, before + kSearchWindow + reach, scratch_);
            const std::size_t at = matcher.FindFirst(scratch_, before, before + kSearchWindow);
            if (at != npos) return readFrom + at;
            if (readFailed_) break;
        }
        return std::nullopt;
    }
    // end is exclusive and bounds where a match may start, not where it ends. From 600000 the
    // first window begins at 337856, and the next one ends there.
    for (std::uint64_t end = std::min(from, size_); end > 0;) {
        const std::uint64_t window = end > kSearchWindow ? end - kSearchWindow : 0;
        const std::uint64_t readFrom = window > 0 ? window - 1 : 0;
        const auto before = static_cast<std::size_t>(window - readFrom);
        const auto length = static_cast<std::size_t>(end - window);
        ReadRange(readFrom, before + length + reach, scratch_);
        const std::size_t at = matcher.FindLast(scratch_, before, before + length);
        if (at != npos) return readFrom + at;
        if (readFailed_) break;
        end = window;
    }
    return std::nullopt;
}

std::string LineSource::Head(std::size_t bytes) {
    std::string head;
    ReadRange(0, bytes, head);
    return head;
}

platform::Result<std::string> LineSource::ReadAll() {
    if (inMemory_) return text_;
    std::string all;
    if (!ReadRange(0, static_cast<std::size_t>(size_), all)) {
        // Either way the caller gets an error and not the part that was read.
        if (readFailed_) return readError_;
        return platform::Error{0, "read the file: it got shorter while it was read"};
    }
    return all;
}

}  // namespace quibel::console
