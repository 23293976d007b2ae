#include "ErrorReport.h"

#include <windows.h>

#include <array>
#include <utility>

#include "Application.h"
#include "Form.h"
#include "ToolTips.h"
#include "Utf8.h"
#include "ui/common/AppRules.h"

namespace app {

namespace {

constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

Reporter& CurrentReporter() {
    static Reporter reporter;
    return reporter;
}

bool IsTopmost(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// The hidden topmost windows of this thread (the list's drop-down once opened, the tooltips), out
// of the topmost band for one scope. Wine can put a window that is moved to the top of the other
// band after such a window, and so into the topmost band: the main window, when the error report
// activates, above the report.
class HiddenTopmost {
public:
    HiddenTopmost() noexcept {
        for (HWND window = GetTopWindow(nullptr); window != nullptr && count_ < windows_.size();
             window = GetWindow(window, GW_HWNDNEXT)) {
            if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
                !IsWindowVisible(window) && IsTopmost(window))
                windows_[count_++] = window;
        }
        for (std::size_t i = 0; i < count_; ++i)
            SetWindowPos(windows_[i], HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
    }
    ~HiddenTopmost() {
        for (std::size_t i = 0; i < count_; ++i) {
            if (IsWindow(windows_[i]))
                SetWindowPos(windows_[i], HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
        }
    }
    HiddenTopmost(const HiddenTopmost&) = delete;
    HiddenTopmost& operator=(const HiddenTopmost&) = delete;

private:
    std::array<HWND, 16> windows_{};  // a few: no allocation while an error is reported
    std::size_t count_ = 0;
};

void ShowReport(const std::wstring& text) noexcept {
    Application* application = App();
    if (application == nullptr) {
        MessageBoxW(nullptr, text.c_str(), nullptr, MB_ICONERROR | MB_OK);
        return;
    }
    application->Tips().Hide();
    HWND main = application->MainForm() != nullptr ? application->MainForm()->Handle() : nullptr;
    HWND active = GetActiveWindow();
    const bool topmost = main != nullptr && IsTopmost(main);
    const HiddenTopmost hidden;
    if (topmost)
        SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
    if (main != nullptr)
        EnableWindow(main, FALSE);
    if (const Reporter& reporter = CurrentReporter()) {
        try {
            reporter(application->Title(), text);
        } catch (...) {
            // A test's reporter that fails has nothing to tell the window procedure.
        }
    } else {
        MessageBoxW(application->Handle(), text.c_str(), application->Title().c_str(),
                    MB_ICONERROR | MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
    }
    if (main != nullptr)
        EnableWindow(main, TRUE);
    if (topmost)
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
    // The window that was active before takes the activation back from the closed report.
    if (active != nullptr && IsWindow(active)) {
        SetForegroundWindow(active);
        SetActiveWindow(active);
    }
}

}  // namespace

void ReportException(const std::exception& error) noexcept {
    std::wstring text;
    try {
        text = ToUtf16(ui::ReportText(error.what()));
    } catch (const std::exception&) {
        text.clear();  // no memory for the message: the report still tells that something failed
    }
    ShowReport(text);
}

Reporter SetReporter(Reporter reporter) {
    return std::exchange(CurrentReporter(), std::move(reporter));
}

}  // namespace app
