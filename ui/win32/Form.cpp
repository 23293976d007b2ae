#include "Form.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "Application.h"
#include "Controls.h"
#include "Handles.h"
#include "Utf8.h"

namespace app {

namespace {

const wchar_t kFormClass[] = L"zrvForm";
constexpr int kItemTextIndent = 2;  // item text starts this far right of the item's left edge
constexpr std::size_t kFirstChildId = 100;
constexpr WPARAM kSelectionField = static_cast<WPARAM>(-1);  // CB_SETITEMHEIGHT's closed field
constexpr int kDropDownFrame = 8;  // the opened list's frame and gap, at 96 dpi

// Gives `control` the focus as Tab does: an edit field has its whole text selected. A click that
// comes with the focus places the caret afterwards.
void FocusAsByKeyboard(HWND control) {
    SetFocus(control);
    if ((SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
        SendMessageW(control, EM_SETSEL, 0, -1);
}

}  // namespace

void Form::RegisterWindowClass(HICON icon, HICON smallIcon) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = WindowProc;
    form.hInstance = instance;
    form.hIcon = icon;
    form.hIconSm = smallIcon;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);
}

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
    // Created at its size for the system's DPI: resizing it afterwards costs round trips to the
    // X server under Wine. Owned by the application window, which carries the taskbar button.
    // From WM_NCCREATE on hwnd_ holds the window, which it destroys should the rest of the
    // construction fail.
    dpi_ = GetDpiForSystem();
    const RECT frame = frameFor(style, exStyle);
    if (CreateWindowExW(exStyle, kFormClass, ToUtf16(caption).c_str(), style, left, top,
                        frame.right - frame.left, frame.bottom - frame.top, App()->Handle(),
                        nullptr, GetModuleHandleW(nullptr), this) == nullptr)
        throw std::runtime_error("CreateWindowExW failed");
    const UINT dpi = GetDpiForWindow(Handle());
    const bool rescaled = dpi != dpi_;
    dpi_ = dpi;
    createFonts();
    // On a monitor of another DPI, or where the frame drawn differs from the one computed.
    if (const SIZE missing = clientMissing(); rescaled || missing.cx != 0 || missing.cy != 0)
        layout();
}

Form::~Form() {
    hwnd_.reset();  // before the fonts that its controls use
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
    // In the list before it exists: a combo box asks for its item height while being created.
    children_.push_back(child);
    // Created where it belongs, and only the new control is set up: laying out the whole form
    // again for each one, or moving each one after its creation, cost round trips to the
    // X server under Wine, most of the start-up there.
    const std::wstring wide = ToUtf16(text);
    const RECT rect = child.statusBar ? RECT{} : bounds(child, wide);
    HWND hwnd =
        CreateWindowExW(exStyle, className, wide.c_str(), WS_CHILD | WS_VISIBLE | style, rect.left,
                        rect.top, rect.right - rect.left, rect.bottom - rect.top, Handle(),
                        reinterpret_cast<HMENU>(id), GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) {
        children_.pop_back();
        throw std::runtime_error("CreateWindowExW failed");
    }
    children_.back().hwnd = hwnd;
    if (child.statusBar || child.itemHeight > 0) {
        place(children_.back());  // sizes itself from its font and item height
    } else {
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->window.get()), FALSE);
    }
    return hwnd;
}

HWND Form::AddLabel(std::string_view caption, int left, int top) {
    return addChild(WC_STATICW, caption, SS_LEFT | SS_NOPREFIX, 0,
                    {nullptr, {left, top, left, top}, true, false, 0, false});
}

HWND Form::AddButton(std::string_view caption, int left, int top, int width, int height) {
    return addChild(WC_BUTTONW, caption, BS_PUSHBUTTON | WS_TABSTOP, 0,
                    {nullptr, {left, top, left + width, top + height}, false, false, 0, false});
}

HWND Form::AddEdit(std::string_view text, int left, int top, int width, int height) {
    HWND edit =
        addChild(WC_EDITW, text, ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP, WS_EX_CLIENTEDGE,
                 {nullptr, {left, top, left + width, top + height}, false, false, 0, false});
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);  // no length limit
    return edit;
}

HWND Form::AddComboBox(int left, int top, int width, int itemHeight) {
    return addChild(
        WC_COMBOBOXW, {},
        CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 0,
        {nullptr, {left, top, left + width, top}, false, false, itemHeight, false});
}

void Form::AddItem(HWND comboBox, std::string_view text) {
    const std::wstring wide = ToUtf16(text);
    SendMessageW(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    // The opened list grows by the item, once when it opens (onDropDown): under Wine each resize
    // of the list costs round trips to the X server, and the items come one by one at start-up.
    const auto found =
        std::find_if(children_.begin(), children_.end(),
                     [comboBox](const Child& child) { return child.hwnd == comboBox; });
    if (found != children_.end())
        found->sizeOnDropDown = true;
}

HWND Form::AddStatusBar(int panelCount) {
    HWND bar = addChild(STATUSCLASSNAMEW, {}, 0, 0, {nullptr, {}, false, true, 0, false});
    std::vector<int> edges(static_cast<std::size_t>(panelCount), -1);  // -1: to the right edge
    SendMessageW(bar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    return bar;
}

void Form::OnCommand(HWND control, WORD code, std::function<void()> handler) {
    commands_[{control, code}] = std::move(handler);
}

RECT Form::frameFor(DWORD style, DWORD exStyle) const {
    RECT frame{0, 0, Scale(clientWidth96_), Scale(clientHeight96_)};
    AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi_);
    return frame;
}

SIZE Form::clientMissing() const {
    RECT client{};
    GetClientRect(Handle(), &client);
    return {Scale(clientWidth96_) - client.right, Scale(clientHeight96_) - client.bottom};
}

void Form::layout() {
    const RECT frame = frameFor(static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)),
                                static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    constexpr UINT sizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 sizeOnly);
    // Where the frame drawn differs from the one computed for this DPI (a system that scales
    // no non-client area), the client area still gets its size.
    const SIZE wrong = clientMissing();
    if (wrong.cx != 0 || wrong.cy != 0) {
        SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left + wrong.cx,
                     frame.bottom - frame.top + wrong.cy, sizeOnly);
    }

    for (Child& child : children_) {
        child.sizeOnDropDown = false;
        place(child);
    }
    InvalidateRect(Handle(), nullptr, TRUE);
}

void Form::place(const Child& child) {
    SendMessageW(
        child.hwnd, WM_SETFONT,
        reinterpret_cast<WPARAM>(child.statusBar ? fonts_->status.get() : fonts_->window.get()),
        FALSE);
    if (child.statusBar) {
        SendMessageW(child.hwnd, WM_SIZE, 0, 0);  // it places itself along the bottom
        return;
    }
    if (child.itemHeight > 0) {
        // Asked for while it is created (onMeasureItem): set only where the font changed it, as
        // each change resizes the list.
        const int itemHeight = Scale(child.itemHeight);
        for (const WPARAM part : {kSelectionField, WPARAM{0}}) {
            if (SendMessageW(child.hwnd, CB_GETITEMHEIGHT, part, 0) != itemHeight)
                SendMessageW(child.hwnd, CB_SETITEMHEIGHT, part, itemHeight);
        }
    }
    const RECT rect = bounds(child, child.autoSize ? WindowText(child.hwnd) : std::wstring());
    SetWindowPos(child.hwnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Form::bounds(const Child& child, std::wstring_view text) const {
    const int left = Scale(child.rect96.left);
    const int top = Scale(child.rect96.top);
    int width = Scale(child.rect96.right - child.rect96.left);
    int height = Scale(child.rect96.bottom - child.rect96.top);
    if (child.autoSize) {
        // The screen's DC measures as the control's does: a label may not exist yet.
        WindowDC dc(nullptr);
        Selected font(dc.get(), fonts_->window.get());
        SIZE extent{};
        GetTextExtentPoint32W(dc.get(), text.data(), static_cast<int>(text.size()), &extent);
        width = extent.cx;
        height = extent.cy;
    } else if (child.itemHeight > 0) {
        // The height of a drop-down list is that of the field and its opened list.
        const LRESULT count =
            child.hwnd != nullptr ? SendMessageW(child.hwnd, CB_GETCOUNT, 0, 0) : 0;
        height = Scale(child.itemHeight) * static_cast<int>(std::max<LRESULT>(count, 1) + 1) +
                 Scale(kDropDownFrame);
    }
    return {left, top, left + width, top + height};
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (lParam != 0 && onCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam)))
                return 0;
            break;
        case WM_ACTIVATE:
            onActivate(LOWORD(wParam), HIWORD(wParam) != 0);
            return 0;
        case WM_SETFOCUS:
            onSetFocus();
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
        case WM_SHOWWINDOW:
            if (onShowWindow(wParam != FALSE, lParam))
                return 0;
            break;
        case WM_SYSCOMMAND:
            if (onSysCommand(wParam))
                return 0;
            break;
        case WM_CLOSE:
            onClose();
            return 0;
        case WM_DESTROY:
            onDestroy();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(Handle(), message, wParam, lParam);
}

BOOL Form::onCommand(HWND control, WORD code) {
    if (code == CBN_DROPDOWN)
        onDropDown(control);  // before the list opens at the height it has
    const auto found = commands_.find({control, code});
    if (found == commands_.end())
        return FALSE;
    App()->Invoke(found->second);
    return TRUE;
}

void Form::onActivate(WORD state, bool minimized) {
    if (state == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(Handle(), focus))
            focus_ = focus;
        return;
    }
    // Restored and activated while the application is minimised (by a task switcher that knows
    // this window): the application is restored as from its taskbar button. Posted, as that
    // restore activates the windows again.
    if (!minimized && App()->MainForm() == this && IsIconic(App()->Handle()))
        PostMessageW(App()->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    // The first activation focuses the first control in tab order; later ones restore the focus.
    if (focus_ == nullptr || !IsWindowVisible(focus_) || !IsWindowEnabled(focus_))
        focus_ = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (focus_ != nullptr)
        FocusAsByKeyboard(focus_);
}

void Form::onDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.CtlType == ODT_COMBOBOX)
        DrawListItem(item, fonts_->window.get(), Scale(kItemTextIndent));
}

void Form::onMeasureItem(MEASUREITEMSTRUCT& item) {
    if (item.CtlType != ODT_COMBOBOX)
        return;
    const std::size_t index = item.CtlID - kFirstChildId;
    if (item.CtlID >= kFirstChildId && index < children_.size() && children_[index].itemHeight > 0)
        item.itemHeight = static_cast<UINT>(Scale(children_[index].itemHeight));
}

void Form::onDropDown(HWND comboBox) {
    for (Child& child : children_) {
        if (child.hwnd == comboBox && child.sizeOnDropDown) {
            child.sizeOnDropDown = false;
            const RECT rect = bounds(child, {});
            SetWindowPos(comboBox, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void Form::onDpiChanged(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    // The controls hold the old fonts until layout() hands them the new ones.
    const std::unique_ptr<Fonts> old = std::exchange(fonts_, std::make_unique<Fonts>());
    createFonts();
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
}

void Form::onSetFocus() {
    // The focus goes on to the control that had it last.
    if (focus_ != nullptr && IsWindowVisible(focus_) && IsWindowEnabled(focus_))
        FocusAsByKeyboard(focus_);
}

bool Form::onShowWindow(bool show, LPARAM status) {
    if (show || status != SW_PARENTCLOSING || App()->MainForm() != this)
        return false;
    // The application window is being minimised. Minimised rather than hidden, the main window
    // stays a window that window managers and task switchers know: hidden, Wine withdraws it
    // from the X window manager, and one that maps it again gets a frame that nothing paints.
    // On Windows a minimised window that has no taskbar button is out of sight as a hidden one.
    ShowWindow(Handle(), SW_SHOWMINNOACTIVE);
    return true;
}

bool Form::onSysCommand(WPARAM command) {
    if (App()->MainForm() != this)
        return false;
    switch (command & kSysCommandMask) {
        case SC_MINIMIZE:
            // The application window carries the taskbar button: minimising it minimises the
            // windows it owns, this one among them (onShowWindow), and the button restores them.
            SendMessageW(App()->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return true;
        case SC_RESTORE:
            // Restored by itself while the application is minimised (a window manager asked to
            // activate it, as a pager does): the way the taskbar button restores it.
            if (!IsIconic(App()->Handle()))
                return false;
            SendMessageW(App()->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
            return true;
        default:
            return false;
    }
}

void Form::onClose() {
    DestroyWindow(Handle());
}

void Form::onDestroy() {
    if (App() != nullptr && App()->MainForm() == this)
        PostQuitMessage(0);
}

}  // namespace app
