#include "cli/Lines.h"

#include <algorithm>
#include <cstring>

namespace cli {

namespace {

constexpr std::size_t kBufferSize = 4 * LineReader::kMaxLine;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader(Source& source) : source_(source), buffer_(kBufferSize) {}

bool LineReader::Fill() {
    if (atEnd_) {
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t n = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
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
        const char* first = buffer_.data() + begin_;
        const char* last = buffer_.data() + end_;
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
    std::size_t searched = 0;  // bytes after begin_ known to hold no line end
    for (;;) {
        const char* first = buffer_.data() + begin_;
        const char* last = buffer_.data() + end_;
        const char* nl = std::find(first + searched, last, '\n');
        std::size_t size = static_cast<std::size_t>(nl - first);
        const bool found = nl != last;
        if (size > kMaxLine + 1) {  // one more for a CR before the LF
            ++number_;
            tooLong = true;
            line = {};
            return SkipLine();
        }
        if (!found) {
            searched = size;
            if (Fill()) {
                continue;
            }
            if (size == 0) {
                return false;
            }
        }
        ++number_;
        line = {first, size};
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
}

}  // namespace cli
