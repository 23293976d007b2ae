#include "cli/System.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "cli/Run.h"
#include "cli/Streams.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>
#include <clocale>
#endif

namespace cli {

namespace {

constexpr std::size_t kOutputBuffer = 64 * 1024;
constexpr std::string_view kProgram = "zrv-cli: ";
// The failures that end a run, with kReason where the system's reason goes.
constexpr std::string_view kReason = "%s";
constexpr std::string_view kCannotRead = "cannot read the standard input: %s";
constexpr std::string_view kCannotWrite = "cannot write the output: %s";

std::string WithReason(std::string_view message, const std::string& reason) {
    std::string text(message);
    text.replace(text.find(kReason), kReason.size(), reason);
    return text;
}

#ifdef _WIN32

using Stream = HANDLE;

Stream StandardInput() {
    return GetStdHandle(STD_INPUT_HANDLE);
}
Stream StandardOutput() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}
Stream StandardError() {
    return GetStdHandle(STD_ERROR_HANDLE);
}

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

// The last failure's reason in the user's language, without the line end Windows gives it.
std::string LastError() {
    constexpr DWORD kReasonSize = 512;
    const DWORD code = GetLastError();
    wchar_t reason[kReasonSize] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reason, kReasonSize, nullptr);
    std::string text = ToUtf8(std::wstring_view(reason, length));
    text.erase(text.find_last_not_of(" \r\n") + 1);
    return text.empty() ? "error " + std::to_string(code) : text;
}

// A console shows UTF-16 written by WriteConsoleW whatever its code page; a pipe or a file gets
// the UTF-8 bytes.
bool IsConsole(Stream stream) {
    DWORD mode = 0;
    return GetConsoleMode(stream, &mode) != 0;
}

// Whether a read would return at once: a file always, a pipe that holds bytes. A console, or a
// pipe that cannot say, may wait for a person or a slow writer.
bool InputWaiting(Stream stream) {
    switch (GetFileType(stream)) {
        case FILE_TYPE_DISK:
            return true;
        case FILE_TYPE_PIPE: {
            DWORD available = 0;
            return PeekNamedPipe(stream, nullptr, 0, nullptr, &available, nullptr) != 0 &&
                   available > 0;
        }
        default:
            return false;
    }
}

// What one read gives: as much as there is now, up to `size`; 0 at the end.
std::size_t ReadSome(Stream stream, char* buffer, std::size_t size) {
    DWORD read = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    if (ReadFile(stream, buffer, want, &read, nullptr) != 0) {
        return read;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {  // the writer has closed
        return 0;
    }
    throw StreamError(WithReason(kCannotRead, LastError()));
}

// False when a write failed; LastError() then says why.
bool WriteAll(Stream stream, bool console, std::string_view text) {
    if (console) {
        const std::wstring wide = ToWide(text);
        DWORD written = 0;
        return WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0;
    }
    while (!text.empty()) {
        DWORD written = 0;
        const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), MAXDWORD));
        if (WriteFile(stream, text.data(), size, &written, nullptr) == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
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

using Stream = int;

Stream StandardInput() {
    return STDIN_FILENO;
}
Stream StandardOutput() {
    return STDOUT_FILENO;
}
Stream StandardError() {
    return STDERR_FILENO;
}

std::string LastError() {
    return std::strerror(errno);
}

bool IsConsole(Stream) {
    return false;  // a terminal takes the UTF-8 bytes
}

// Whether a read would return at once: a file always, a pipe or a terminal that holds bytes.
// A stream that is closed or broken counts as waiting: its read fails at once.
bool InputWaiting(Stream stream) {
    pollfd ready{stream, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

// What one read gives: as much as there is now, up to `size`; 0 at the end.
std::size_t ReadSome(Stream stream, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(stream, buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A standard input left non-blocking by another program: wait as a blocking one does.
            pollfd ready{stream, POLLIN, 0};
            ::poll(&ready, 1, -1);
        } else if (errno != EINTR) {
            throw StreamError(WithReason(kCannotRead, LastError()));
        }
    }
}

// False when a write failed; LastError() then says why.
bool WriteAll(Stream stream, bool, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(stream, text.data(), text.size());
        if (n >= 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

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

// Ctrl+C, once a watch catches it: a flag that the watch reads between its polls.
volatile std::sig_atomic_t gInterrupted = 0;

bool Interrupted() {
    return gInterrupted != 0;
}

#ifdef _WIN32

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        gInterrupted = 1;
        return TRUE;
    }
    return FALSE;
}

void CatchInterrupts() {
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

bool IsTerminal(Stream stream) {
    return IsConsole(stream);
}

#else

extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool IsTerminal(Stream stream) {
    return ::isatty(stream) != 0;
}

#endif

// Standard output and error, each in a buffer of its own that is written out when either fills,
// before a read that may wait and at the end: both at the same points, so that a terminal shows a
// line's message near its output, and a batch costs one write a buffer, not one a line. Whole
// writes only, so a UTF-8 sequence is never cut at a flush.
class Outputs {
public:
    Outputs() : out_(*this, StandardOutput(), true), err_(*this, StandardError(), false) {}

    Sink& Out() { return out_; }
    Sink& Err() { return err_; }

    // Writes out both buffers, standard output's first. Throws StreamError when standard output
    // fails, which then takes no more. Standard error that fails is let go: there is nowhere left
    // to say so, and the exit code still tells of the failures it held.
    void Flush() {
        out_.WriteOut();
        err_.WriteOut();
    }

    // Ends a run that failed with `message`: writes what can still be written, the message last.
    void Fail(std::string_view message) noexcept {
        try {
            err_.Write(std::string(kProgram) + std::string(message) + "\n");
            Flush();
        } catch (const StreamError& e) {
            Fail(e.what());  // once at most: standard output takes no more now
        } catch (const std::exception&) {
        }
    }

private:
    class Buffer : public Sink {
    public:
        Buffer(Outputs& outputs, Stream stream, bool throws)
            : outputs_(outputs), stream_(stream), console_(IsConsole(stream)), throws_(throws) {}

        void Write(std::string_view text) override {
            if (broken_) {
                return;
            }
            buffer_ += text;
            if (buffer_.size() >= kOutputBuffer) {
                outputs_.Flush();
            }
        }

        void Flush() override { outputs_.Flush(); }

        void WriteOut() {
            if (broken_ || buffer_.empty()) {
                return;
            }
            if (WriteAll(stream_, console_, buffer_)) {
                buffer_.clear();
                return;
            }
            const std::string reason = LastError();
            buffer_.clear();
            broken_ = true;
            if (throws_) {
                throw StreamError(WithReason(kCannotWrite, reason));
            }
        }

    private:
        Outputs& outputs_;
        Stream stream_;
        bool console_;
        bool throws_;
        bool broken_ = false;
        std::string buffer_;
    };

    Buffer out_;
    Buffer err_;
};

// Standard input as it comes: a read gives what there is, so that a line typed or piped in slowly
// is converted as soon as it is whole; the outputs are flushed before a read that may wait for it.
class StandardSource : public Source {
public:
    explicit StandardSource(Outputs& outputs) : outputs_(outputs), stream_(StandardInput()) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        if (!InputWaiting(stream_)) {
            outputs_.Flush();
        }
        return ReadSome(stream_, buffer, size);
    }

private:
    Outputs& outputs_;
    Stream stream_;
};

int RunOn(std::span<const std::string_view> args) {
    Outputs outputs;
    StandardSource in(outputs);
    Console console{in,
                    outputs.Out(),
                    outputs.Err(),
                    &LocaleSeparator,
                    &CatchInterrupts,
                    &Interrupted,
                    IsTerminal(StandardError())};
    std::string failure;
    try {
        const int status = RunCli(args, console);
        outputs.Flush();
        return status;
    } catch (const std::exception& e) {
        // The output that failed at the end, or memory that ran out; RunCli itself reports the
        // streams that fail in the middle of its lines.
        failure = e.what();
    }
    outputs.Fail(failure);
    return 1;
}

}  // namespace

#ifdef _WIN32
int Main(int argc, wchar_t** argv) {
#else
int Main(int argc, char** argv) {
#endif
    try {
        std::vector<std::string> texts;
        for (int i = 1; i < argc; ++i) {
#ifdef _WIN32
            texts.push_back(ToUtf8(argv[i]));
#else
            texts.emplace_back(argv[i]);
#endif
        }
        const std::vector<std::string_view> args(texts.begin(), texts.end());
        return RunOn(args);
    } catch (const std::exception& e) {
        const Stream err = StandardError();
        WriteAll(err, IsConsole(err), std::string(kProgram) + e.what() + "\n");
        return 1;
    }
}

}  // namespace cli
