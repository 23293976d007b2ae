// The application object the window stands on, on the plain Win32 API and Common Controls 6: the
// hidden application window that owns every window of the program and carries the taskbar button
// with the title, the main form, the message loop, the current hint kept up to date whenever the
// queue runs empty, and each event handler run guarded, so that an exception that escapes it ends
// in the error report instead of unwinding through a window procedure.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ErrorReport.h"
#include "Handles.h"
#include "WindowObject.h"
#include "ui/common/AppRules.h"
#include "ui/common/CreateInto.h"

namespace app {

class Form;
class ToolTips;

// The bits of a WM_SYSCOMMAND's wParam that name the command (SC_MINIMIZE, SC_RESTORE); the low
// four are the system's own.
inline constexpr WPARAM kSysCommandMask = 0xFFF0;

class Application;

// The one application object, or null before it exists.
Application* App();

class Application : public WindowObject<Application> {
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

    // Creates a T with ui::CreateInto, so that its creation handler already finds it in
    // `reference`. The first form created becomes the main window.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the application window (the taskbar button) and the main window.
    void ShowMainForm();
    // Shows the main window and dispatches messages until it closes; gives the exit code.
    int Run();
    // Dispatches waiting messages without blocking, then updates the hint; false once WM_QUIT
    // arrived (its code in `exitCode`). What Run repeats; tests call it to let the window work.
    bool ProcessMessages(int* exitCode = nullptr);

    Form* MainForm() const { return mainForm_; }
    const std::wstring& Title() const { return title_; }
    HICON Icon(bool small) const { return small ? iconSmall_.get() : icon_.get(); }
    ToolTips& Tips() { return *tips_; }

    // The current hint and the handler called each time it changes to another text.
    const std::wstring& CurrentHint() const { return hint_; }
    void SetOnHint(std::function<void()> handler);

    // Runs an event handler (any callable); an exception that escapes it is shown as the error
    // report (ReportException) and the call returns.
    template <class Handler>
    void Invoke(Handler&& handler) noexcept {
        ui::CallGuarded(handler, ReportException);
    }

    // Brings the current hint and the tooltips up to date with the control under the pointer;
    // runs each time the message queue runs empty.
    void Idle();

    // The application window's messages, each to its onXxx function.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void onSettingChange();
    void onActivateApp();
    bool onSysCommand(WPARAM command, LPARAM position);
    bool onActivate(WORD state);
    bool onClose();
    void adopt(Form* form, void (*destroy)(Form*));
    HWND mainHandle() const;

    std::wstring title_;
    app::Icon icon_;
    app::Icon iconSmall_;
    Form* mainForm_ = nullptr;
    void (*destroyMain_)(Form*) = nullptr;
    std::wstring hint_;
    std::function<void()> onHint_;
    std::unique_ptr<ToolTips> tips_;
};

template <class T>
void Application::CreateForm(T*& reference) {
    adopt(ui::CreateInto(reference), &ui::DestroyCreated<T, Form>);
}

}  // namespace app
