// The form base class: a top-level window of ours with its child controls, laid out at 96 dpi
// and scaled to the window's DPI, in the classic scratch-program shape (the window procedure
// only dispatches, one onXxx function per message).
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Handles.h"
#include "WindowObject.h"

namespace app {

// A top-level window of ours: created at construction (invisible), laid out at 96 dpi and scaled
// to the window's DPI, dispatching control notifications to bound handlers. The first form
// created becomes the application's main window, owned by the hidden application window.
class Form : public WindowObject<Form> {
public:
    // A fixed frame with caption, system menu and minimise box; `clientWidth` x `clientHeight`
    // client pixels at 96 dpi, outer top-left at `left`, `top`. `exStyle` as for CreateWindowExW.
    // Throws std::runtime_error when the window cannot be created.
    Form(std::string_view caption, int left, int top, int clientWidth, int clientHeight,
         DWORD exStyle = 0);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Registers the window class of every form, with the program's icons. Called once, first.
    static void RegisterWindowClass(HICON icon, HICON smallIcon);

    UINT Dpi() const { return dpi_; }
    int Scale(int pixels96) const;

    // Child controls, placed by their 96-dpi rectangle and rescaled on DPI changes. The handle
    // doubles as the control's identity for hints, tab order and notifications.
    HWND AddLabel(std::string_view caption, int left, int top);
    HWND AddButton(std::string_view caption, int left, int top, int width, int height);
    HWND AddEdit(std::string_view text, int left, int top, int width, int height);
    // A drop-down list (no typing) drawn by this layer, every item and the selection field
    // `itemHeight` pixels high at 96 dpi.
    HWND AddComboBox(int left, int top, int width, int itemHeight);
    void AddItem(HWND comboBox, std::string_view text);
    // A status bar along the bottom edge with `panelCount` panels, the last one reaching the
    // right edge, in the system's status-bar font.
    HWND AddStatusBar(int panelCount);

    // Calls `handler` through Application::Invoke when `control` sends `code` in WM_COMMAND
    // (BN_CLICKED, CBN_SELCHANGE).
    void OnCommand(HWND control, WORD code, std::function<void()> handler);

    // The form's messages, each to its onXxx function.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct Child {
        HWND hwnd;
        RECT rect96;          // right/bottom unused for labels, which size themselves
        bool autoSize;        // a label: sized to its caption in the window font
        bool statusBar;       // positions itself along the bottom edge
        int itemHeight;       // a combo box's item height at 96 dpi, else 0
        bool sizeOnDropDown;  // a combo box with items added since it was last sized
    };
    HWND addChild(const wchar_t* className, std::string_view text, DWORD style, DWORD exStyle,
                  Child child);
    // The window rectangle, from (0, 0), that holds the client area at `dpi_`.
    RECT frameFor(DWORD style, DWORD exStyle) const;
    // How much wider and higher the client area should be at `dpi_`; zero when it is right.
    SIZE clientMissing() const;
    // The frame and every control, at the window's DPI.
    void layout();
    // One control's font, place and size, at the window's DPI.
    void place(const Child& child);
    // Where `child` with the caption `text` (labels only) belongs in the client area.
    RECT bounds(const Child& child, std::wstring_view text) const;
    void createFonts();
    BOOL onCommand(HWND control, WORD code);
    void onActivate(WORD state, bool minimized);
    void onDrawItem(const DRAWITEMSTRUCT& item);
    void onMeasureItem(MEASUREITEMSTRUCT& item);
    void onDropDown(HWND comboBox);
    void onDpiChanged(UINT dpi, const RECT& suggested);
    void onSetFocus();
    bool onShowWindow(bool show, LPARAM status);
    bool onSysCommand(WPARAM command);
    void onClose();
    void onDestroy();

    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    int clientWidth96_;
    int clientHeight96_;
    std::vector<Child> children_;
    std::map<std::pair<HWND, WORD>, std::function<void()>> commands_;
    HWND focus_ = nullptr;  // the child to give the focus on the next activation
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};

// Binds a control's notification to a handler that takes the sender; exceptions end in the
// error report.
template <class Receiver>
void Bind(HWND sender, WORD code, Receiver* receiver, void (Receiver::*handler)(HWND)) {
    receiver->OnCommand(sender, code,
                        [sender, receiver, handler] { (receiver->*handler)(sender); });
}

}  // namespace app
