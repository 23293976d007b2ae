#include "Platform.h"

#include <commctrl.h>
#include <float.h>

#include <algorithm>
#include <cfenv>
#include <stdexcept>

#include "Resources.h"
#include "core/field_text.h"
#include "ui/common/AppRules.h"

namespace platform {

namespace {

Application* theApplication = nullptr;

const wchar_t kApplicationClass[] = L"zrvApplication";
const wchar_t kFormClass[] = L"zrvForm";

constexpr UINT kToolTipDelayMs = 500;
constexpr UINT kToolTipShowMs = 2500;
constexpr int kItemTextIndent = 2;  // item text starts this far right of the item's left edge
constexpr std::size_t kFirstChildId = 100;

// Owns a GDI font.
struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// Selects a GDI object into a device context for one scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selected() { SelectObject(dc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A window's device context for one scope.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() { ReleaseDC(hwnd_, dc_); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

Form* FormFromHandle(HWND hwnd) {
    return reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Form* form = FormFromHandle(hwnd);
    if (form == nullptr || form->Handle() == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Application* app = App();
    if (app == nullptr || app->Handle() != hwnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return app->HandleMessage(message, wParam, lParam);
}

HICON LoadAppIcon(int width, int height) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ZRV),
                                         IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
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
    wchar_t point[LOCALE_NAME_MAX_LENGTH] = {};
    const int length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, point, LOCALE_NAME_MAX_LENGTH);
    return length > 0 ? std::wstring(point, static_cast<std::size_t>(length - 1)) : std::wstring();
}

std::string GetText(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    const int length = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return ToUtf8(text);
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
    std::wstring& stored = App()->Hints()[control];
    stored = ToUtf16(hint);
    // A control that shows its hint as a tooltip shows the new text.
    HWND form = GetAncestor(control, GA_ROOT);
    if (Form* owner = FormFromHandle(form); owner != nullptr) {
        HWND tips = App()->ToolTips(*owner);
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = form;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = stored.data();
        SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::wstring Hint(HWND control) {
    const auto& hints = App()->Hints();
    const auto found = hints.find(control);
    return found != hints.end() ? found->second : std::wstring();
}

void SetShowHint(HWND control, bool show) {
    HWND form = GetAncestor(control, GA_ROOT);
    Form* owner = FormFromHandle(form);
    if (owner == nullptr)
        return;
    HWND tips = App()->ToolTips(*owner);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    std::wstring& hint = App()->Hints()[control];
    tool.lpszText = hint.data();
    SendMessageW(tips, show ? TTM_ADDTOOLW : TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void SetTabOrder(HWND first, HWND second) {
    SetWindowPos(second, first, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetPanelText(HWND statusBar, int index, std::string_view text) {
    const std::wstring wide = ToUtf16(text);
    SendMessageW(statusBar, SB_SETTEXTW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(wide.c_str()));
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

// ---------------------------------------------------------------------------------------------
// Form

struct Form::Fonts {
    Font window;
    Font status;
};

Form::Form(std::string_view caption, int left, int top, int clientWidth, int clientHeight,
           DWORD exStyle)
    : clientWidth96_(clientWidth),
      clientHeight96_(clientHeight),
      fonts_(std::make_unique<Fonts>()) {
    constexpr DWORD style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    // Owned by the application window, which carries the taskbar button.
    HWND hwnd = CreateWindowExW(exStyle, kFormClass, ToUtf16(caption).c_str(), style, left, top, 0,
                                0, App()->Handle(), nullptr, GetModuleHandleW(nullptr), this);
    if (hwnd == nullptr)
        throw std::runtime_error("CreateWindowExW failed");
    hwnd_ = hwnd;
    dpi_ = GetDpiForWindow(hwnd_);
    createFonts();
    layout();
}

Form::~Form() {
    if (hwnd_ != nullptr) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

int Form::Scale(int pixels96) const {
    return MulDiv(pixels96, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

void Form::createFonts() {
    // The layout was made with "MS Sans Serif", a bitmap face without Chinese glyphs.
    // "Microsoft Sans Serif" is its TrueType successor with the same metrics, and Windows links
    // it to the CJK fonts (SimSun, Microsoft YaHei) on Chinese and English systems alike, so the
    // Chinese captions show everywhere at the size the layout was made for, at any DPI.
    LOGFONTW face{};
    face.lfHeight = -Scale(11);
    face.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(face.lfFaceName, L"Microsoft Sans Serif");
    fonts_->window.reset(CreateFontIndirectW(&face));

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi_);
    fonts_->status.reset(CreateFontIndirectW(&metrics.lfStatusFont));
}

HWND Form::addChild(const wchar_t* className, std::string_view text, DWORD style, DWORD exStyle,
                    Child child) {
    // Each child has an identifier of its own, which WM_MEASUREITEM names it by; above IDOK and
    // IDCANCEL, which IsDialogMessage sends for Enter and Esc.
    const auto id = static_cast<UINT_PTR>(kFirstChildId + children_.size());
    HWND hwnd = CreateWindowExW(exStyle, className, ToUtf16(text).c_str(),
                                WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd_,
                                reinterpret_cast<HMENU>(id), GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr)
        throw std::runtime_error("CreateWindowExW failed");
    child.hwnd = hwnd;
    children_.push_back(child);
    layout();
    return hwnd;
}

HWND Form::AddLabel(std::string_view caption, int left, int top) {
    return addChild(WC_STATICW, caption, SS_LEFT | SS_NOPREFIX, 0,
                    {nullptr, {left, top, left, top}, true, false, 0});
}

HWND Form::AddButton(std::string_view caption, int left, int top, int width, int height) {
    return addChild(WC_BUTTONW, caption, BS_PUSHBUTTON | WS_TABSTOP, 0,
                    {nullptr, {left, top, left + width, top + height}, false, false, 0});
}

HWND Form::AddEdit(std::string_view text, int left, int top, int width, int height) {
    HWND edit = addChild(WC_EDITW, text, ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP, WS_EX_CLIENTEDGE,
                         {nullptr, {left, top, left + width, top + height}, false, false, 0});
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);  // no length limit
    return edit;
}

HWND Form::AddComboBox(int left, int top, int width, int itemHeight) {
    return addChild(
        WC_COMBOBOXW, {},
        CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 0,
        {nullptr, {left, top, left + width, top}, false, false, itemHeight});
}

void Form::AddItem(HWND comboBox, std::string_view text) {
    const std::wstring wide = ToUtf16(text);
    SendMessageW(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    layout();
}

HWND Form::AddStatusBar(int panelCount) {
    HWND bar = addChild(STATUSCLASSNAMEW, {}, 0, 0, {nullptr, {}, false, true, 0});
    std::vector<int> edges(static_cast<std::size_t>(panelCount), -1);  // -1: to the right edge
    SendMessageW(bar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    return bar;
}

void Form::OnCommand(HWND control, WORD code, std::function<void()> handler) {
    commands_[{control, code}] = std::move(handler);
}

void Form::layout() {
    RECT frame{0, 0, Scale(clientWidth96_), Scale(clientHeight96_)};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi_);
    constexpr UINT sizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 sizeOnly);
    // Where the frame drawn differs from the one computed for this DPI (a system that scales
    // no non-client area), the client area still gets its size.
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int wrongWidth = Scale(clientWidth96_) - client.right;
    const int wrongHeight = Scale(clientHeight96_) - client.bottom;
    if (wrongWidth != 0 || wrongHeight != 0) {
        SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left + wrongWidth,
                     frame.bottom - frame.top + wrongHeight, sizeOnly);
    }

    for (const Child& child : children_) {
        SendMessageW(
            child.hwnd, WM_SETFONT,
            reinterpret_cast<WPARAM>(child.statusBar ? fonts_->status.get() : fonts_->window.get()),
            FALSE);
        if (child.statusBar) {
            SendMessageW(child.hwnd, WM_SIZE, 0, 0);  // it places itself along the bottom
            continue;
        }
        const int left = Scale(child.rect96.left);
        const int top = Scale(child.rect96.top);
        int width = Scale(child.rect96.right - child.rect96.left);
        int height = Scale(child.rect96.bottom - child.rect96.top);
        if (child.autoSize) {
            const std::wstring text = ToUtf16(GetText(child.hwnd));
            WindowDC dc(child.hwnd);
            Selected font(dc.get(), fonts_->window.get());
            SIZE extent{};
            GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
            width = extent.cx;
            height = extent.cy;
        } else if (child.itemHeight > 0) {
            const int itemHeight = Scale(child.itemHeight);
            SendMessageW(child.hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
            SendMessageW(child.hwnd, CB_SETITEMHEIGHT, 0, itemHeight);
            // The height of a drop-down list is that of the field and its opened list.
            const auto count = SendMessageW(child.hwnd, CB_GETCOUNT, 0, 0);
            height = itemHeight * static_cast<int>(std::max<LRESULT>(count, 1) + 1) + Scale(8);
        }
        SetWindowPos(child.hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (lParam != 0 && onCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam)))
                return 0;
            break;
        case WM_ACTIVATE:
            onActivate(LOWORD(wParam));
            return 0;
        case WM_SETFOCUS:
            if (focus_ != nullptr && IsWindowVisible(focus_) && IsWindowEnabled(focus_))
                SetFocus(focus_);
            return 0;
        case WM_DRAWITEM:
            onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_MEASUREITEM:
            onMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_DPICHANGED:
            onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MINIMIZE && App()->MainForm() == this) {
                onMinimize();
                return 0;
            }
            break;
        case WM_CLOSE:
            onClose();
            return 0;
        case WM_DESTROY:
            onDestroy();
            return 0;
        case WM_NCDESTROY: {
            HWND hwnd = std::exchange(hwnd_, nullptr);  // nothing left for the destructor
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

BOOL Form::onCommand(HWND control, WORD code) {
    const auto found = commands_.find({control, code});
    if (found == commands_.end())
        return FALSE;
    App()->Invoke(found->second);
    return TRUE;
}

void Form::onActivate(WORD state) {
    if (state == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd_, focus))
            focus_ = focus;
        return;
    }
    // The first activation focuses the first control in tab order; later ones restore the focus.
    if (focus_ == nullptr || !IsWindowVisible(focus_) || !IsWindowEnabled(focus_))
        focus_ = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (focus_ != nullptr)
        SetFocus(focus_);
}

void Form::onDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.CtlType != ODT_COMBOBOX)
        return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == static_cast<UINT>(-1))
        return;  // a selection field with no item is only filled
    const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
    if (length > 0) {
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID,
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        Selected font(item.hDC, fonts_->window.get());
        ExtTextOutW(item.hDC, item.rcItem.left + Scale(kItemTextIndent), item.rcItem.top,
                    ETO_CLIPPED, &item.rcItem, text.c_str(), static_cast<UINT>(text.size()),
                    nullptr);
    }
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0)
        DrawFocusRect(item.hDC, &item.rcItem);
}

void Form::onMeasureItem(MEASUREITEMSTRUCT& item) {
    if (item.CtlType != ODT_COMBOBOX)
        return;
    for (const Child& child : children_) {
        if (child.itemHeight > 0 && GetDlgCtrlID(child.hwnd) == static_cast<int>(item.CtlID)) {
            item.itemHeight = static_cast<UINT>(Scale(child.itemHeight));
            return;
        }
    }
    // Asked while the combo box is being created, before it is in children_.
    item.itemHeight = static_cast<UINT>(Scale(16));
}

void Form::onDpiChanged(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    // The controls hold the old fonts until layout() hands them the new ones.
    const std::unique_ptr<Fonts> old = std::exchange(fonts_, std::make_unique<Fonts>());
    createFonts();
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
}

void Form::onMinimize() {
    // The application window carries the taskbar button: minimising it hides the windows it
    // owns, this one among them, and the button restores them.
    ShowWindow(App()->Handle(), SW_MINIMIZE);
}

void Form::onClose() {
    DestroyWindow(hwnd_);
}

void Form::onDestroy() {
    if (App() != nullptr && App()->MainForm() == this)
        PostQuitMessage(0);
}

// ---------------------------------------------------------------------------------------------
// Application

Application* App() {
    return theApplication;
}

Application::Application() {
    theApplication = this;
    title_ = TitleFromExecutable(ModuleFileName());
    icon_ = LoadAppIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    iconSmall_ = LoadAppIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    const HINSTANCE instance = GetModuleHandleW(nullptr);

    WNDCLASSEXW application{};
    application.cbSize = sizeof(application);
    application.lpfnWndProc = ApplicationProc;
    application.hInstance = instance;
    application.hIcon = icon_;
    application.hIconSm = iconSmall_;
    application.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    application.lpszClassName = kApplicationClass;
    RegisterClassExW(&application);

    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = FormProc;
    form.hInstance = instance;
    form.hIcon = icon_;
    form.hIconSm = iconSmall_;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);

    // The hidden application window: it owns every window of the program and carries the
    // taskbar button with the title.
    hwnd_ = CreateWindowExW(0, kApplicationClass, title_.c_str(),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                            nullptr, nullptr, instance, nullptr);
    if (hwnd_ == nullptr)
        throw std::runtime_error("CreateWindowExW failed");
}

Application::~Application() {
    if (mainForm_ != nullptr)
        destroyMain_(mainForm_);
    mainForm_ = nullptr;
    if (hwnd_ != nullptr)
        DestroyWindow(hwnd_);
    if (icon_ != nullptr)
        DestroyIcon(icon_);
    if (iconSmall_ != nullptr)
        DestroyIcon(iconSmall_);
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
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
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
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
            for (const auto& [form, tips] : toolTips_) SendMessageW(tips, TTM_POP, 0, 0);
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

void Application::Invoke(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error(""));
    }
}

void Application::ShowException(const std::exception& error) {
    showReport(ToUtf16(ui::ReportText(error.what())));
}

Reporter Application::SetReporter(Reporter reporter) {
    return std::exchange(reporter_, std::move(reporter));
}

void Application::showReport(const std::wstring& text) {
    for (const auto& [form, tips] : toolTips_) SendMessageW(tips, TTM_POP, 0, 0);
    HWND main = mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
    HWND active = GetActiveWindow();
    const bool topmost =
        main != nullptr && (GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // Out of the topmost band while the report is open, so that the report is never behind it.
    if (topmost)
        SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    if (main != nullptr)
        EnableWindow(main, FALSE);
    if (reporter_) {
        reporter_(title_, text);
    } else {
        MessageBoxW(hwnd_, text.c_str(), title_.c_str(),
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
    HWND& tips = toolTips_[form.Handle()];
    if (tips == nullptr) {
        // No TTS_ALWAYSTIP: tooltips show only while the program is active. Owned by the
        // application window like every window of ours; a tooltip owned by the form would make
        // Wine place the form after it and so keep it out of the topmost band.
        tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(tips, TTM_SETDELAYTIME, TTDT_INITIAL, kToolTipDelayMs);
        SendMessageW(tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, kToolTipShowMs);
    }
    return tips;
}

LRESULT Application::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTINGCHANGE:
            if (lParam != 0 && lstrcmpiW(reinterpret_cast<const wchar_t*>(lParam), L"intl") == 0)
                Invoke([this] { readDecimalSeparator(); });
            break;
        case WM_ACTIVATEAPP:
            for (const auto& [form, tips] : toolTips_) SendMessageW(tips, TTM_POP, 0, 0);
            break;
        case WM_SYSCOMMAND:
            // Restored from the taskbar button: the owned windows show again, the main window
            // takes the activation.
            if ((wParam & 0xFFF0) == SC_RESTORE && mainForm_ != nullptr) {
                DefWindowProcW(hwnd_, message, wParam, lParam);
                SetActiveWindow(mainForm_->Handle());
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // Activation of the application window passes on to the main window.
            if (LOWORD(wParam) != WA_INACTIVE && mainForm_ != nullptr &&
                IsWindowEnabled(mainForm_->Handle()) && IsWindowVisible(mainForm_->Handle())) {
                SetActiveWindow(mainForm_->Handle());
                return 0;
            }
            break;
        case WM_CLOSE:
            if (mainForm_ != nullptr) {
                PostMessageW(mainForm_->Handle(), WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void Application::readDecimalSeparator() {
    const std::wstring point = UserDecimalPoint();
    core::SetDecimalSeparator(ui::SeparatorFrom(ToU16(point)));
}

}  // namespace platform
