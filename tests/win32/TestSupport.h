// Helpers shared by the tests of the Win32 application layer and window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Application.h"
#include "ErrorReport.h"
#include "Form.h"

namespace test {

// Lets the windows handle what is queued, and the idle work run.
inline void Pump() {
    for (int i = 0; i < 5; ++i) {
        app::App()->ProcessMessages();
        Sleep(10);
    }
}

// Pumps until `done` holds, for at most `timeoutMs`; gives whether it held. A loaded machine may
// take a while.
template <class Done>
bool PumpUntil(Done done, DWORD timeoutMs = 3000) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    Pump();
    while (!done()) {
        if (GetTickCount64() >= end)
            return false;
        Pump();
    }
    return true;
}

// What the error report was asked to show, and the main window's state at that moment.
struct Report {
    std::wstring caption;
    std::wstring text;
    bool mainTopmost;
    bool mainEnabled;
};

// Records the error reports in place of the message box while it exists.
class ReportRecorder {
public:
    ReportRecorder() {
        previous_ = app::SetReporter([this](const std::wstring& caption, const std::wstring& text) {
            HWND main = app::App()->MainForm()->Handle();
            reports.push_back({caption, text,
                               (GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0,
                               IsWindowEnabled(main) != FALSE});
        });
    }
    ~ReportRecorder() { app::SetReporter(previous_); }
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    std::vector<Report> reports;

private:
    app::Reporter previous_;
};

// Runs this test program again with `argument` and gives its exit code, or -1 when it could not
// be started or has not ended within `timeoutMs`.
inline int RunSelf(const std::wstring& argument, DWORD timeoutMs = 30000) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + argument;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace test
