// Where the command line reads its input and writes its output: standard input and output in the
// program, strings in the tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

class Source {
public:
    virtual ~Source() = default;
    // Up to `size` bytes into `buffer`; 0 at the end of the input.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

class Sink {
public:
    virtual ~Sink() = default;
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
