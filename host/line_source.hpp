// The lines of a text, read on demand: a file is read in pieces as the view
// reaches them and its lines are indexed as far as it has been read, so a
// huge file opens at once and only a few pieces stay in memory.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/text_search.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

namespace quibel::console {

class LineSource {
public:
    static platform::Result<std::unique_ptr<LineSource>> OpenFile(const std::string& path);
    static std::unique_ptr<LineSource> FromText(std::string text);

    std::uint64_t Size() const { return size_; }

    // Whether the text has this line (0-based); indexes as far as it must.
    bool HasLine(std::int64_t line);
    // Every line is indexed: the whole text is read once.
    std::int64_t LineCount();
    // The lines known so far, and whether that is all of them.
    std::int64_t KnownLines() const;
    bool Complete() const { return complete_; }
    // Reading the file failed somewhere: what follows is not shown.
    bool ReadFailed() const { return readFailed_; }

    // The line without its line end (a CR before the LF goes too), at most
    // kMaxLineBytes of it; "" past the end.
    std::string Line(std::int64_t line);
    std::uint64_t LineStart(std::int64_t line);
    // The line a byte offset falls in.
    std::int64_t LineOfOffset(std::uint64_t offset);

    // Lines by where they start, for a view that need not know their numbers:
    // these read only around the offsets they are given, so the end of a huge
    // file is reached without counting the lines before it.
    // The start of the line that holds offset.
    std::uint64_t StartOfLineAt(std::uint64_t offset);
    // The start of the line after (before) the one starting at start; none at
    // the last (first) line.
    std::optional<std::uint64_t> NextLineStart(std::uint64_t start);
    std::optional<std::uint64_t> PreviousLineStart(std::uint64_t start);
    std::uint64_t LastLineStart();
    // The line starting at start, as Line gives it.
    std::string LineAt(std::uint64_t start);
    // The number of the line holding offset when the lines before it are
    // counted, counting at most about budget more bytes to find out.
    std::optional<std::int64_t> LineNumberOf(std::uint64_t offset, std::uint64_t budget);

    // The first match at or after from (backwards: the last one starting
    // before from); the search counts no lines, so it runs at the speed of
    // reading.
    std::optional<std::uint64_t> Find(const Matcher& matcher, std::uint64_t from, bool backwards);

    // The first bytes of the text (fewer when it is shorter).
    std::string Head(std::size_t bytes);

    // The whole text, for editing; an error when any of it cannot be read.
    platform::Result<std::string> ReadAll();

    static constexpr std::size_t kMaxLineBytes = 1 << 20;
    static constexpr std::size_t kPieceBytes = 1 << 20;

private:
    LineSource() = default;

    // Reads [offset, offset + size) into out (shorter at the end).
    bool ReadRange(std::uint64_t offset, std::size_t size, std::string& out);
    // A cached piece of kPieceBytes.
    const std::string* Piece(std::uint64_t index);
    // Counts the line starts in bytes, which begin at the end of what is indexed.
    void Index(std::string_view bytes);
    // Indexes the next piece; false when all is indexed (or reading fails).
    bool IndexMore();
    // The offset of the next LF at or after offset, or the size.
    std::uint64_t NextLineEnd(std::uint64_t offset);
    // The line starts of one block of kCheckpointLines lines (cached).
    const std::vector<std::uint64_t>& BlockStarts(std::int64_t block);

    platform::File file_;
    std::string text_;  // the text itself when it is not a file
    bool inMemory_ = false;
    std::uint64_t size_ = 0;

    // Every kCheckpointLines-th line start; the lines between are found by
    // reading from the checkpoint before them.
    static constexpr std::int64_t kCheckpointLines = 1024;
    std::vector<std::uint64_t> checkpoints_{0};
    std::int64_t lineStarts_ = 1;  // line starts found in [0, indexed_]
    std::uint64_t indexed_ = 0;
    bool complete_ = false;
    bool readFailed_ = false;
    bool endsWithNewline_ = false;
    platform::Error readError_;

    // Every line start of the blocks of lines read lately, so that a redraw
    // reads no line twice, however long it is.
    static constexpr std::size_t kCachedBlocks = 4;
    std::list<std::pair<std::int64_t, std::vector<std::uint64_t>>> blocks_;  // most recent first

    // Lines longer than a piece met lately, by where they start and where
    // their line end is, so that moving over them reads them no more.
    struct LongLine {
        std::uint64_t start, end;
    };
    static constexpr std::size_t kRememberedLongLines = 64;
    std::list<LongLine> longLines_;  // most recent first
    void RememberLongLine(std::uint64_t start, std::uint64_t end);
    // The long line that starts at start or ends at end.
    const LongLine* KnownLongLine(std::uint64_t start, std::uint64_t end) const;

    static constexpr std::size_t kCachedPieces = 4;
    std::list<std::pair<std::uint64_t, std::string>> pieces_;  // most recent first
    std::string scratch_;
};

}  // namespace quibel::console
