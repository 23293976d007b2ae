// Where the command line reads its input and writes its output: standard input and output in the
// program, strings in the tests.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// A standard stream that can no longer be read or written: the run stops at once, with exit code
// 1. what() is the whole message without the program's name, with the system's reason, e.g.
// "cannot write the output: Broken pipe".
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Source {
public:
    virtual ~Source() = default;
    // Up to `size` bytes into `buffer`, at least 1 unless at the end of the input: 0 at the end.
    // May give fewer than there are to come (what a pipe holds now). Throws StreamError when the
    // input cannot be read.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

class Sink {
public:
    virtual ~Sink() = default;
    // Writes `text`, or keeps it to write later. Throws StreamError when the output cannot be
    // written, then or from an earlier Write that was kept.
    virtual void Write(std::string_view text) = 0;
    // Writes out what Write kept, so that a reader sees it now.
    virtual void Flush() {}
};

class StringSource : public Source {
public:
    explicit StringSource(std::string_view text) : text_(text) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t n = text_.copy(buffer, size);
        text_.remove_prefix(n);
        return n;
    }

private:
    std::string_view text_;
};

class StringSink : public Sink {
public:
    void Write(std::string_view text) override { text_ += text; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace cli
