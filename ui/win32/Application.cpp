#include "Application.h"

#include <commctrl.h>
#include <float.h>

#include <cfenv>
#include <stdexcept>
#include <utility>

#include "Form.h"
#include "Hints.h"
#include "Resources.h"
#include "SystemSettings.h"
#include "ToolTips.h"

namespace app {

namespace {

Application* theApplication = nullptr;

const wchar_t kApplicationClass[] = L"zrvApplication";

Icon LoadAppIcon(int width, int height) {
    return Icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ZRV),
                                              IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
}

}  // namespace

Application* App() {
    return theApplication;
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

    tips_ = std::make_unique<ToolTips>();
    // The hidden application window: it owns every window of the program and carries the
    // taskbar button with the title.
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
    tips_.reset();  // owned windows, destroyed before their owner
    hwnd_.reset();  // before the icons of its class
    theApplication = nullptr;
}

void Application::Initialize() {
    // The core detects its failures by explicit checks; no trap may fire behind its back.
    std::fesetround(FE_TONEAREST);
    unsigned int control = 0;
    _controlfp_s(&control, _MCW_EM, _MCW_EM);
    std::feclearexcept(FE_ALL_EXCEPT);

    ReadDecimalSeparator();

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

void Application::adopt(Form* form, void (*destroy)(Form*)) {
    if (mainForm_ == nullptr) {
        mainForm_ = form;
        destroyMain_ = destroy;
    }
}

HWND Application::mainHandle() const {
    return mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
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
        tips_->BeforeDispatch(message);
        HWND main = mainHandle();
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

void Application::Idle() {
    HWND main = mainHandle();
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
    tips_->Idle(under);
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
        default:
            break;
    }
    return DefWindowProcW(Handle(), message, wParam, lParam);
}

void Application::onSettingChange() {
    // Read again whatever the announcement names: Windows names the regional settings "intl",
    // but a program that changes them may name "Windows" or nothing, and one registry read costs
    // nothing next to the broadcast.
    ReadDecimalSeparator();
}

void Application::onActivateApp() {
    tips_->Hide();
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
    HWND main = mainHandle();
    if (state == WA_INACTIVE || main == nullptr || !IsWindowEnabled(main) || !IsWindowVisible(main))
        return false;
    SetActiveWindow(main);
    return true;
}

bool Application::onClose() {
    // Closing the taskbar button closes the main window, which ends the program.
    if (mainForm_ == nullptr)
        return false;
    PostMessageW(mainForm_->Handle(), WM_CLOSE, 0, 0);
    return true;
}

}  // namespace app
