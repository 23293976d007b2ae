#include "Platform.h"

#include "Form.h"

#include <commctrl.h>
#include <float.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <stdexcept>
#include <utility>

#include "Resources.h"
#include "core/field_text.h"
#include "ui/common/AppRules.h"

namespace platform {

namespace {

Application* theApplication = nullptr;

const wchar_t kApplicationClass[] = L"zrvApplication";

constexpr UINT kToolTipDelayMs = 500;
constexpr UINT kToolTipShowMs = 2500;

Icon LoadAppIcon(int width, int height) {
    return Icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ZRV),
                                              IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
}

std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // truncated: try again with room to spare
    }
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
                !IsWindowVisible(window) &&
                (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)
                windows_[count_++] = window;
        }
        for (std::size_t i = 0; i < count_; ++i)
            SetWindowPos(windows_[i], HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
    }
    ~HiddenTopmost() {
        for (std::size_t i = 0; i < count_; ++i) {
            if (IsWindow(windows_[i]))
                SetWindowPos(windows_[i], HWND_TOPMOST, 0, 0, 0, 0, kKeep);
        }
    }
    HiddenTopmost(const HiddenTopmost&) = delete;
    HiddenTopmost& operator=(const HiddenTopmost&) = delete;

private:
    static constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    std::array<HWND, 16> windows_{};  // a few: no allocation while an error is reported
    std::size_t count_ = 0;
};

// A key or mouse button going down: it hides a tooltip, which then stays away while the pointer
// stays on the same control.
bool IsKeyOrButtonPress(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            return true;
        default:
            return false;
    }
}

// Whether `control` is a tool of the tooltip control `tips` of `form`.
bool HasTool(HWND tips, HWND form, HWND control) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

// Sends the tooltip control `tips` of `form` a TTM_ADDTOOLW, TTM_DELTOOLW or TTM_UPDATETIPTEXTW
// for `control`, with its current hint.
void SendTool(HWND tips, HWND form, HWND control, UINT message) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    std::wstring& hint = App()->Hints()[control];
    tool.lpszText = hint.data();
    SendMessageW(tips, message, 0, reinterpret_cast<LPARAM>(&tool));
}

std::u16string ToU16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

std::wstring FromU16(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

std::wstring ToUtf16(std::string_view text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string ToUtf8(std::wstring_view text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring TitleFromExecutable(std::wstring_view path) {
    const auto lower = [](std::u16string text) {
        std::wstring wide = FromU16(text);
        if (!wide.empty())
            CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        return ToU16(wide);
    };
    return FromU16(ui::TitleFromPath(ToU16(path), u"\\/", lower));
}

std::wstring UserDecimalPoint() {
    // Where the regional settings keep the user's choice, written by the program that changes
    // it: Wine's GetLocaleInfoEx goes on answering what this process read first.
    wchar_t stored[LOCALE_NAME_MAX_LENGTH] = {};
    DWORD size = sizeof(stored);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\International", L"sDecimal", RRF_RT_REG_SZ,
                     nullptr, stored, &size) == ERROR_SUCCESS)
        return stored;
    wchar_t point[LOCALE_NAME_MAX_LENGTH] = {};
    const int length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, point, LOCALE_NAME_MAX_LENGTH);
    return length > 0 ? std::wstring(point, static_cast<std::size_t>(length - 1)) : std::wstring();
}

std::wstring WindowText(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    const int length = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
}

std::string GetText(HWND control) {
    return ToUtf8(WindowText(control));
}

void SetText(HWND control, std::string_view text) {
    // An edit control shows a new text from its first character.
    SetWindowTextW(control, ToUtf16(text).c_str());
}

void SetVisible(HWND control, bool visible) {
    ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

bool Visible(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

int ItemIndex(HWND comboBox) {
    return static_cast<int>(SendMessageW(comboBox, CB_GETCURSEL, 0, 0));
}

void SetItemIndex(HWND comboBox, int index) {
    SendMessageW(comboBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void SetHint(HWND control, std::string_view hint) {
    App()->Hints()[control] = ToUtf16(hint);
    // A control that shows its hint as a tooltip shows the new text.
    if (Form* owner = Form::FromHandle(GetAncestor(control, GA_ROOT)); owner != nullptr)
        App()->UpdateToolTip(*owner, control);
}

std::wstring Hint(HWND control) {
    const auto& hints = App()->Hints();
    const auto found = hints.find(control);
    return found != hints.end() ? found->second : std::wstring();
}

void SetShowHint(HWND control, bool show) {
    if (Form* owner = Form::FromHandle(GetAncestor(control, GA_ROOT)); owner != nullptr)
        App()->SetToolTip(*owner, control, show);
}

void SetTabOrder(HWND first, HWND second) {
    // Controls created in tab order are there already, without a move.
    if (GetWindow(first, GW_HWNDNEXT) != second)
        SetWindowPos(second, first, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetPanelText(HWND statusBar, int index, std::string_view text) {
    SetPanelText(statusBar, index, std::wstring_view(ToUtf16(text)));
}

void SetPanelText(HWND statusBar, int index, std::wstring_view text) {
    const std::wstring terminated(text);
    SendMessageW(statusBar, SB_SETTEXTW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(terminated.c_str()));
}

std::string PanelText(HWND statusBar, int index) {
    const auto length =
        LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(index), 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(statusBar, SB_GETTEXTW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return ToUtf8(text);
}

Application* App() {
    return theApplication;
}

LRESULT CALLBACK Application::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* app = static_cast<Application*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
        app->hwnd_.reset(hwnd);
    }
    auto* app = reinterpret_cast<Application*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (app == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    app->Invoke([&] { result = app->HandleMessage(message, wParam, lParam); });
    return result;
}

Application::Application() {
    title_ = TitleFromExecutable(ModuleFileName());
    icon_ = LoadAppIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    iconSmall_ = LoadAppIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    const HINSTANCE instance = GetModuleHandleW(nullptr);

    WNDCLASSEXW application{};
    application.cbSize = sizeof(application);
    application.lpfnWndProc = WindowProc;
    application.hInstance = instance;
    application.hIcon = icon_.get();
    application.hIconSm = iconSmall_.get();
    application.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    application.lpszClassName = kApplicationClass;
    RegisterClassExW(&application);

    Form::RegisterWindowClass(icon_.get(), iconSmall_.get());

    // The hidden application window: it owns every window of the program and carries the
    // taskbar button with the title. WM_NCCREATE stores it in hwnd_.
    if (CreateWindowExW(0, kApplicationClass, title_.c_str(),
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr,
                        nullptr, instance, this) == nullptr)
        throw std::runtime_error("CreateWindowExW failed");
    // Only a complete object is the application.
    theApplication = this;
}

Application::~Application() {
    if (mainForm_ != nullptr)
        destroyMain_(mainForm_);
    mainForm_ = nullptr;
    toolTips_.clear();  // owned windows, destroyed before their owner
    pendingToolTips_.clear();
    hwnd_.reset();
    theApplication = nullptr;
}

void Application::Initialize() {
    // The core detects its failures by explicit checks; no trap may fire behind its back.
    std::fesetround(FE_TONEAREST);
    unsigned int control = 0;
    _controlfp_s(&control, _MCW_EM, _MCW_EM);
    std::feclearexcept(FE_ALL_EXCEPT);

    readDecimalSeparator();

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

void Application::adopt(Form* form, void (*destroy)(Form*)) {
    if (mainForm_ == nullptr) {
        mainForm_ = form;
        destroyMain_ = destroy;
    }
}

void Application::ShowMainForm() {
    if (mainForm_ != nullptr) {
        // Zero-sized, the application window shows as a taskbar button only.
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        ShowWindow(mainForm_->Handle(), SW_SHOWNORMAL);
    }
}

int Application::Run() {
    ShowMainForm();
    int exitCode = 0;
    while (ProcessMessages(&exitCode)) WaitMessage();
    return exitCode;
}

bool Application::ProcessMessages(int* exitCode) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            if (exitCode != nullptr)
                *exitCode = static_cast<int>(message.wParam);
            return false;
        }
        if (IsKeyOrButtonPress(message.message)) {
            // A key goes to the focus, a button to the control under the pointer.
            const bool key = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
            silenceToolTips(key ? under_ : message.hwnd);
        } else if (message.message == WM_MOUSEMOVE && silenced_ && message.hwnd != silencedOver_) {
            // Before the move reaches the tooltip control, so that it starts its delay.
            restoreToolTip();
        }
        HWND main = mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
        // Tab and Shift+Tab move the focus in tab order; an edit entered so selects its text.
        if (main != nullptr && IsDialogMessageW(main, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    Invoke([this] { Idle(); });
    return true;
}

void Application::SetOnHint(std::function<void()> handler) {
    onHint_ = std::move(handler);
}

void Application::ShowException(const std::exception& error) noexcept {
    std::wstring text;
    try {
        text = ToUtf16(ui::ReportText(error.what()));
    } catch (const std::exception&) {
        text.clear();  // no memory for the message: the report still tells that something failed
    }
    showReport(text);
}

Reporter Application::SetReporter(Reporter reporter) {
    return std::exchange(reporter_, std::move(reporter));
}

void Application::showReport(const std::wstring& text) noexcept {
    popToolTips();
    HWND main = mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
    HWND active = GetActiveWindow();
    const bool topmost =
        main != nullptr && (GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // Out of the topmost band while the report is open, so that the report is never behind it.
    const HiddenTopmost hidden;
    if (topmost)
        SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    if (main != nullptr)
        EnableWindow(main, FALSE);
    if (reporter_) {
        try {
            reporter_(title_, text);
        } catch (...) {
            // A test's reporter that fails has nothing to tell the window procedure.
        }
    } else {
        MessageBoxW(Handle(), text.c_str(), title_.c_str(),
                    MB_ICONERROR | MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
    }
    if (main != nullptr)
        EnableWindow(main, TRUE);
    if (topmost)
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, keep);
    // The window that was active before takes the activation back from the closed report.
    if (active != nullptr && IsWindow(active)) {
        SetForegroundWindow(active);
        SetActiveWindow(active);
    }
}

void Application::Idle() {
    // The tooltip controls come once their forms show: creating them is no part of the start-up
    // that the user waits for, and no tooltip can show before.
    for (auto pending = pendingToolTips_.begin(); pending != pendingToolTips_.end();) {
        Form* form = Form::FromHandle(pending->first);
        if (form == nullptr) {
            pending = pendingToolTips_.erase(pending);
            continue;
        }
        ++pending;  // ToolTips removes the form's entry
        if (IsWindowVisible(form->Handle()))
            ToolTips(*form);
    }
    HWND main = mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
    HWND under = nullptr;
    POINT pointer{};
    if (main != nullptr && GetCursorPos(&pointer)) {
        // Only the main window's own controls count, not a window over it.
        HWND top = WindowFromPoint(pointer);
        if (top != nullptr && GetAncestor(top, GA_ROOT) == main) {
            POINT client = pointer;
            ScreenToClient(main, &client);
            under = ChildWindowFromPointEx(main, client, CWP_SKIPINVISIBLE);
        }
    }
    under_ = under;
    std::wstring hint;
    for (HWND window = under; window != nullptr && hint.empty();
         window = window == main ? nullptr : GetAncestor(window, GA_PARENT))
        hint = Hint(window);
    if (hint != hint_) {
        hint_ = std::move(hint);
        if (onHint_)
            Invoke(onHint_);
    }
}

HWND Application::ToolTips(Form& form) {
    Window& tips = toolTips_[form.Handle()];
    if (!tips) {
        // No TTS_ALWAYSTIP: tooltips show only while the program is active. Owned by the
        // application window like every window of ours; a tooltip owned by the form would make
        // Wine place the form after it and so keep it out of the topmost band.
        tips.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   Handle(), nullptr, GetModuleHandleW(nullptr), nullptr));
        SendMessageW(tips.get(), TTM_SETDELAYTIME, TTDT_INITIAL, kToolTipDelayMs);
        // The delay after the pointer went from one tool to another (100 ms by default): the
        // same rest over a button as from anywhere else.
        SendMessageW(tips.get(), TTM_SETDELAYTIME, TTDT_RESHOW, kToolTipDelayMs);
        SendMessageW(tips.get(), TTM_SETDELAYTIME, TTDT_AUTOPOP, kToolTipShowMs);
        const auto pending = pendingToolTips_.find(form.Handle());
        if (pending != pendingToolTips_.end()) {
            for (HWND control : pending->second)
                SendTool(tips.get(), form.Handle(), control, TTM_ADDTOOLW);
            pendingToolTips_.erase(pending);
        }
    }
    return tips.get();
}

void Application::SetToolTip(Form& form, HWND control, bool show) {
    const auto tips = toolTips_.find(form.Handle());
    if (tips != toolTips_.end() && tips->second) {
        SendTool(tips->second.get(), form.Handle(), control, show ? TTM_ADDTOOLW : TTM_DELTOOLW);
        return;
    }
    std::vector<HWND>& pending = pendingToolTips_[form.Handle()];
    std::erase(pending, control);
    if (show)
        pending.push_back(control);
}

void Application::UpdateToolTip(Form& form, HWND control) {
    const auto tips = toolTips_.find(form.Handle());
    if (tips != toolTips_.end() && tips->second)
        SendTool(tips->second.get(), form.Handle(), control, TTM_UPDATETIPTEXTW);
}

LRESULT Application::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTINGCHANGE:
            onSettingChange();
            break;
        case WM_ACTIVATEAPP:
            onActivateApp();
            break;
        case WM_SYSCOMMAND:
            if (onSysCommand(wParam, lParam))
                return 0;
            break;
        case WM_ACTIVATE:
            if (onActivate(LOWORD(wParam)))
                return 0;
            break;
        case WM_CLOSE:
            if (onClose())
                return 0;
            break;
        case WM_NCDESTROY: {
            HWND hwnd = hwnd_.release();  // destroyed: nothing left for the destructor
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        default:
            break;
    }
    return DefWindowProcW(Handle(), message, wParam, lParam);
}

void Application::onSettingChange() {
    // Read again whatever the announcement names: Windows names the regional settings "intl",
    // but a program that changes them may name "Windows" or nothing, and one registry read costs
    // nothing next to the broadcast.
    readDecimalSeparator();
}

void Application::onActivateApp() {
    popToolTips();
}

bool Application::onSysCommand(WPARAM command, LPARAM position) {
    // Restored from the taskbar button: the owned windows show again, the main window takes the
    // activation.
    if ((command & kSysCommandMask) != SC_RESTORE || mainForm_ == nullptr)
        return false;
    DefWindowProcW(Handle(), WM_SYSCOMMAND, command, position);
    // Minimised with the application window (Form::onShowWindow), it comes back with it.
    if (IsIconic(mainForm_->Handle()))
        ShowWindow(mainForm_->Handle(), SW_RESTORE);
    SetActiveWindow(mainForm_->Handle());
    return true;
}

bool Application::onActivate(WORD state) {
    // Activation of the application window passes on to the main window.
    if (state == WA_INACTIVE || mainForm_ == nullptr || !IsWindowEnabled(mainForm_->Handle()) ||
        !IsWindowVisible(mainForm_->Handle()))
        return false;
    SetActiveWindow(mainForm_->Handle());
    return true;
}

bool Application::onClose() {
    // Closing the taskbar button closes the main window, which ends the program.
    if (mainForm_ == nullptr)
        return false;
    PostMessageW(mainForm_->Handle(), WM_CLOSE, 0, 0);
    return true;
}

void Application::popToolTips() {
    for (const auto& [form, tips] : toolTips_) SendMessageW(tips.get(), TTM_POP, 0, 0);
}

void Application::silenceToolTips(HWND over) {
    popToolTips();
    restoreToolTip();
    // Its tool leaves the tooltip control for the time being: a tool that stays, even in an
    // inactive tooltip control, shows again after the delay under Wine.
    const auto tips = toolTips_.find(GetParent(over));
    if (tips == toolTips_.end() || !tips->second || !HasTool(tips->second.get(), tips->first, over))
        return;
    SendTool(tips->second.get(), tips->first, over, TTM_DELTOOLW);
    silenced_ = true;
    silencedOver_ = over;
}

void Application::restoreToolTip() {
    if (!silenced_)
        return;
    silenced_ = false;
    const auto tips = toolTips_.find(GetParent(silencedOver_));
    if (tips != toolTips_.end() && tips->second && IsWindow(silencedOver_))
        SendTool(tips->second.get(), tips->first, silencedOver_, TTM_ADDTOOLW);
}

void Application::readDecimalSeparator() {
    const std::wstring point = UserDecimalPoint();
    core::SetDecimalSeparator(ui::SeparatorFrom(ToU16(point)));
}

}  // namespace platform
