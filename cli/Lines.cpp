#include "cli/Lines.h"

#include <algorithm>
#include <cstring>

namespace cli {

namespace {

constexpr std::size_t kBufferSize = 4 * LineReader::kMaxLine;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader(Source& source)
    : source_(source), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

bool LineReader::Fill() {
    if (atEnd_) {
        return false;
    }
    if (begin_ == end_) {
        begin_ = end_ = 0;
    } else if (end_ == kBufferSize) {
        // Only when full: a source of short reads (a pipe, a terminal) must not cost a move of the
        // unread part for each read. A line of up to kMaxLine + 1 bytes leaves room after the move.
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t n = source_.Read(buffer_.get() + end_, kBufferSize - end_);
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += n;
    return true;
}

// Drops the rest of a line too long to keep, through its line end.
bool LineReader::SkipLine() {
    for (;;) {
        const char* first = buffer_.get() + begin_;
        const char* last = buffer_.get() + end_;
        if (const char* nl = std::find(first, last, '\n'); nl != last) {
            begin_ += static_cast<std::size_t>(nl - first) + 1;
            return true;
        }
        begin_ = end_ = 0;
        if (!Fill()) {
            return true;
        }
    }
}

bool LineReader::Next(std::string_view& line, bool& tooLong) {
    tooLong = false;
    std::size_t size = 0;  // bytes after begin_ up to the line end or the end of what was read
    bool found = false;
    for (;;) {
        // Fill may move the unread part: positions are offsets from begin_, never pointers kept
        // across it.
        const char* first = buffer_.get() + begin_;
        const char* last = buffer_.get() + end_;
        const char* nl = std::find(first + size, last, '\n');
        size = static_cast<std::size_t>(nl - first);
        found = nl != last;
        if (size > kMaxLine + 1) {  // one more for a CR before the LF
            ++number_;
            tooLong = true;
            line = {};
            return SkipLine();
        }
        if (found || !Fill()) {
            break;
        }
    }
    if (!found && size == 0) {
        return false;
    }
    ++number_;
    line = {buffer_.get() + begin_, size};
    begin_ += size + (found ? 1 : 0);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (number_ == 1 && line.starts_with(kByteOrderMark)) {
        line.remove_prefix(kByteOrderMark.size());
    }
    if (line.size() > kMaxLine) {
        tooLong = true;
        line = {};
    }
    return true;
}

}  // namespace cli
