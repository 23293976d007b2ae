// The application layer the window stands on, on the plain Win32 API and Common Controls 6: the
// application object with its hidden owner window, message loop, title, current hint, tooltips
// and error report; and helpers for the controls (the form base class is in Form.h). Texts cross
// this layer as UTF-8 (std::string) where the handlers see them and as UTF-16 (std::wstring)
// toward Windows.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Handles.h"
#include "ui/common/AppRules.h"
#include "ui/common/CreateInto.h"

namespace platform {

class Form;

// The bits of a WM_SYSCOMMAND's wParam that name the command (SC_MINIMIZE, SC_RESTORE); the low
// four are the system's own.
inline constexpr WPARAM kSysCommandMask = 0xFFF0;

// UTF-8 to UTF-16 and back with MultiByteToWideChar / WideCharToMultiByte. Invalid UTF-8 becomes
// U+FFFD, an unpaired surrogate U+FFFD in UTF-8. ToUtf16("1,5") == L"1,5".
std::wstring ToUtf16(std::string_view text);
std::string ToUtf8(std::wstring_view text);

// The title derived from an executable's path: the part after the last "\" or "/", cut at its
// first ".", the first character kept, the rest lower case (CharLowerBuffW).
// TitleFromExecutable(L"C:\\bin\\CONVERT.EXE") == L"Convert".
std::wstring TitleFromExecutable(std::wstring_view path);

// The user's decimal point now: the sDecimal value of the regional settings in the user's
// registry, else GetLocaleInfoEx's LOCALE_SDECIMAL; empty when neither can be read.
std::wstring UserDecimalPoint();

// A window's text, and writing it. SetText on an edit field shows the text from its first
// character. GetText(edtByte0) == "00" at start.
std::string GetText(HWND control);
void SetText(HWND control, std::string_view text);
// The window's text as Windows holds it, for code that hands it on to Windows unconverted.
std::wstring WindowText(HWND control);

// Shows or hides a control; a hidden control takes no input and never counts as under the pointer.
void SetVisible(HWND control, bool visible);
bool Visible(HWND control);

// The item index of a combo box; setting it from code sends no CBN_SELCHANGE. -1 for no item.
int ItemIndex(HWND comboBox);
void SetItemIndex(HWND comboBox, int index);

// Hints: the text shown in the status bar while the pointer rests over a control, and whether the
// control also shows it as a tooltip. A control without a hint has the empty hint.
void SetHint(HWND control, std::string_view hint);
std::wstring Hint(HWND control);
void SetShowHint(HWND control, bool show);

// Puts `second` right after `first` in the tab order (the z-order of their parent's children),
// as Qt's QWidget::setTabOrder does.
void SetTabOrder(HWND first, HWND second);

// Text of a status bar panel; the UTF-16 form takes a text from Windows, such as CurrentHint().
void SetPanelText(HWND statusBar, int index, std::string_view text);
void SetPanelText(HWND statusBar, int index, std::wstring_view text);
std::string PanelText(HWND statusBar, int index);

// What the error report does: shows `text` under `caption`. Replaceable for tests.
using Reporter = std::function<void(const std::wstring& caption, const std::wstring& text)>;

class Application;

// The one application object, or null before it exists.
Application* App();

class Application {
public:
    // Derives the title from GetModuleFileNameW, loads the icon, registers the window classes and
    // creates the hidden application window. Throws std::runtime_error when it cannot.
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Sets the floating-point environment, reads the decimal separator and registers the common
    // controls. Called once, before the first window.
    void Initialize();

    // Allocates a T, stores its address into `reference`, then constructs it there, so that code
    // run during the construction already finds the window in `reference`. The first form
    // created becomes the main window.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the application window (the taskbar button) and the main window.
    void ShowMainForm();
    // Shows the main window and dispatches messages until it closes; gives the exit code.
    int Run();
    // Dispatches waiting messages without blocking, then updates the hint; false once WM_QUIT
    // arrived (its code in `exitCode`). What Run repeats; tests call it to let the window work.
    bool ProcessMessages(int* exitCode = nullptr);

    HWND Handle() const { return hwnd_.get(); }
    Form* MainForm() const { return mainForm_; }
    const std::wstring& Title() const { return title_; }
    HICON Icon(bool small) const { return small ? iconSmall_.get() : icon_.get(); }

    // The current hint and the handler called each time it changes to another text.
    const std::wstring& CurrentHint() const { return hint_; }
    void SetOnHint(std::function<void()> handler);

    // Runs an event handler (any callable); an exception that escapes it is shown as the error
    // report, so that none unwinds through a window procedure or DispatchMessageW.
    template <class Handler>
    void Invoke(Handler&& handler) noexcept;
    // Shows the error report for `error` (see Invoke); never throws: without memory for the
    // text, the report shows none.
    void ShowException(const std::exception& error) noexcept;
    // Replaces the message box of the error report, e.g. to record it in a test; returns the
    // previous reporter. An empty reporter restores the message box.
    Reporter SetReporter(Reporter reporter);

    // Brings the current hint up to date with the control under the pointer; runs each time the
    // message queue runs empty.
    void Idle();

    // The tooltip control of `form`, created on first use with the tooltips asked for so far.
    HWND ToolTips(Form& form);
    // Shows `control`'s hint as its tooltip in `form`, or no longer. Until the tooltip control
    // exists (the first idle time after `form` shows, or ToolTips), the request waits.
    void SetToolTip(Form& form, HWND control, bool show);
    // The tooltip of `control` in `form`, if any, shows its current hint.
    void UpdateToolTip(Form& form, HWND control);

    // Hints by control, see SetHint.
    std::map<HWND, std::wstring>& Hints() { return hints_; }

    // The application window's procedure's work: dispatches each message to its onXxx function.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class Form;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void onSettingChange();
    void onActivateApp();
    bool onSysCommand(WPARAM command, LPARAM position);
    bool onActivate(WORD state);
    bool onClose();
    void popToolTips();
    void silenceToolTips(HWND over);
    void restoreToolTip();
    void adopt(Form* form, void (*destroy)(Form*));
    void readDecimalSeparator();
    void showReport(const std::wstring& text) noexcept;

    std::wstring title_;
    platform::Icon icon_;
    platform::Icon iconSmall_;
    Window hwnd_;  // after the icons of its class, so that it goes first
    Form* mainForm_ = nullptr;
    void (*destroyMain_)(Form*) = nullptr;
    std::wstring hint_;
    std::function<void()> onHint_;
    std::map<HWND, Window> toolTips_;  // form -> its tooltip control
    // After a key or mouse button, no tooltip until the pointer moves over another window than
    // `silencedOver_`, the one it was over then.
    bool silenced_ = false;
    HWND silencedOver_ = nullptr;
    HWND under_ = nullptr;  // the control under the pointer at the last idle time
    // form -> the controls whose tooltips wait for the form's tooltip control
    std::map<HWND, std::vector<HWND>> pendingToolTips_;
    std::map<HWND, std::wstring> hints_;
    Reporter reporter_;
};

template <class Handler>
void Application::Invoke(Handler&& handler) noexcept {
    ui::CallGuarded(handler, [this](const std::exception& error) { ShowException(error); });
}

template <class T>
void Application::CreateForm(T*& reference) {
    adopt(ui::CreateInto(reference), &ui::DestroyCreated<T, Form>);
}

}  // namespace platform
