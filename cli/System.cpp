#include "cli/System.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "cli/Run.h"
#include "cli/Streams.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <clocale>
#endif

namespace cli {

namespace {

constexpr std::size_t kOutputBuffer = 64 * 1024;

class FileSource : public Source {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        return std::fread(buffer, 1, size, file_);
    }

private:
    std::FILE* file_;
};

#ifdef _WIN32

std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

std::wstring ToWide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
    return out;
}

// A console shows UTF-16 written by WriteConsoleW whatever its code page; a pipe or a file gets
// the UTF-8 bytes.
bool IsConsole(std::FILE* file) {
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return GetConsoleMode(handle, &mode) != 0;
}

char32_t LocaleSeparator() {
    wchar_t point[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, point, LOCALE_NAME_MAX_LENGTH) ==
        0) {
        return U'.';
    }
    return SeparatorFromOption(ToUtf8(point)).value_or(U'.');
}

#else

char32_t LocaleSeparator() {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    char32_t separator = U'.';
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        separator = SeparatorFromOption(nl_langinfo(RADIXCHAR)).value_or(U'.');
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    return separator;
}

#endif

// Standard output or error in a buffer of its own; whole writes only, so a UTF-8 sequence is
// never cut at a flush.
class FileSink : public Sink {
public:
    FileSink(std::FILE* file, std::size_t buffer) : file_(file), limit_(buffer) {
#ifdef _WIN32
        console_ = IsConsole(file);
#endif
    }
    ~FileSink() override {
        FlushAll();
    }

    void Flush() override {
        FlushAll();
    }

    void Write(std::string_view text) override {
        buffer_ += text;
        if (buffer_.size() >= limit_) {
            FlushAll();
        }
    }

    // False once a write has failed.
    bool FlushAll() {
        if (!buffer_.empty()) {
#ifdef _WIN32
            if (console_) {
                const std::wstring wide = ToWide(buffer_);
                DWORD written = 0;
                const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_)));
                ok_ = WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                                    nullptr) != 0 &&
                      ok_;
                buffer_.clear();
                return ok_;
            }
#endif
            ok_ = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size() && ok_;
            buffer_.clear();
        }
        ok_ = std::fflush(file_) == 0 && ok_;
        return ok_;
    }

private:
    std::FILE* file_;
    std::size_t limit_;
    std::string buffer_;
    bool ok_ = true;
#ifdef _WIN32
    bool console_ = false;
#endif
};

template <class Char>
int RunOn(int argc, Char** argv) {
#ifdef _WIN32
    // Bytes as they are: no CRLF translation, and a 0x1A in the input is no end of file.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
#ifdef _WIN32
        texts.push_back(ToUtf8(argv[i]));
#else
        texts.emplace_back(argv[i]);
#endif
    }
    const std::vector<std::string_view> args(texts.begin(), texts.end());
    FileSource in(stdin);
    FileSink out(stdout, kOutputBuffer);
    FileSink err(stderr, 0);
    Console console{in, out, err, &LocaleSeparator};
    const int status = RunCli(args, console);
    if (!out.FlushAll()) {
        err.Write("zrv-cli: cannot write the output\n");
        return 1;
    }
    return status;
}

}  // namespace

#ifdef _WIN32
int Main(int argc, wchar_t** argv) {
#else
int Main(int argc, char** argv) {
#endif
    try {
        return RunOn(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zrv-cli: %s\n", e.what());
        return 1;
    }
}

}  // namespace cli
