// The application layer's rules that need no toolkit: the title from the program's name, the text
// of the error report, the guard that turns a handler's exception into that report, and the
// decimal separator from the regional settings. Texts that a toolkit hands over are UTF-16
// (QString and the wide Win32 API both are).
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace ui {

// The file stem that the title is made of: the part of `path` after the last of `separators`, cut
// at its first ".". FileStem(u"C:\\x\\CONVERT.EXE", u"\\/") == u"CONVERT".
std::u16string_view FileStem(std::u16string_view path, std::u16string_view separators);

// The number of UTF-16 units of the first character of `text`: 2 for a surrogate pair, else 1;
// 0 for the empty text.
std::size_t FirstCharacterLength(std::u16string_view text);

// The application title: the file stem, its first character kept and the rest lower-cased by the
// toolkit's `lower` (a callable from std::u16string to std::u16string).
// TitleFromPath(u"/opt/CONVERT.EXE", u"/", lower) == u"Convert".
template <class Lower>
std::u16string TitleFromPath(std::u16string_view path, std::u16string_view separators,
                             Lower lower) {
    const std::u16string_view stem = FileStem(path, separators);
    const std::size_t first = FirstCharacterLength(stem);
    return std::u16string(stem.substr(0, first)) + lower(std::u16string(stem.substr(first)));
}

// The error report's text: the message, with "." appended when it is not empty and its last byte
// sorts above "." (every byte of a multi-byte UTF-8 character does). ReportText("Floating point
// overflow") == "Floating point overflow.".
std::string ReportText(std::string_view message);

// Stands for an exception of a type not derived from std::exception; its message is empty.
class UnknownError : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

// Runs an event handler for the toolkit: an exception that escapes `handler()` goes to
// `onError(const std::exception&)` (one of another type as UnknownError), and the call returns, so
// that none unwinds through the toolkit's frames. `onError` must not throw: that ends the program.
// CallGuarded([] { throw std::overflow_error("x"); }, report) calls report with what() == "x".
template <class Handler, class OnError>
void CallGuarded(Handler&& handler, OnError&& onError) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        onError(error);
    } catch (...) {
        onError(UnknownError());
    }
}

// The decimal separator for the regional settings' decimal point: that character when it is
// exactly one character, else U'.'. SeparatorFrom(u",") == U','; SeparatorFrom(u",,") == U'.'.
char32_t SeparatorFrom(std::u16string_view decimalPoint);

}  // namespace ui
