// The application object the window stands on: it starts Qt, derives the application title,
// creates the main form, runs the message loop, keeps the current hint up to date whenever the
// event queue runs empty, and runs each event handler guarded, so that an exception that escapes
// it ends in the error report instead of unwinding through Qt.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "SystemSettings.h"
#include "ui/common/AppRules.h"
#include "ui/common/CreateInto.h"

class QApplication;
class QWidget;

namespace app {

class ToolTips;
void ReportException(const std::exception& error) noexcept;

class Application;

// The one application object, or null before it exists.
Application* App();

class Application {
public:
    // Creates the Qt application on the platform plugin of ApplyPlatformChoice and derives the
    // title from argv[0] (a link's name, not the file it resolves to).
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Sets the floating-point environment, reads the decimal separator, Qt's translations for the
    // user's language and the icon, and starts following the pointer for hints and tooltips.
    // Called once, before the first window.
    void Initialize();

    // Creates a T with ui::CreateInto, so that its creation handler already finds it in
    // `reference`. The first form created becomes the main window.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the main window and dispatches events until it closes; gives the exit code.
    int Run();

    QWidget* MainForm() const { return mainForm_; }
    const QString& Title() const { return title_; }
    QtTranslations& Translations() { return translations_; }
    // The tooltips, once Initialize has run, else null.
    ToolTips* Tips() const { return tips_.get(); }

    // The current hint and the handler called each time it changes to another text.
    const QString& CurrentHint() const { return hint_; }
    void SetOnHint(std::function<void()> handler);

    // Runs an event handler (any callable); an exception that escapes it is shown as the error
    // report (ReportException) and the call returns.
    template <class Handler>
    void Invoke(Handler&& handler) noexcept {
        ui::CallGuarded(handler, ReportException);
    }

    // Brings the current hint and the tooltip up to date with the widget under the pointer; runs
    // each time the event queue runs empty.
    void Idle();

private:
    void adopt(QWidget* form, void (*destroy)(QWidget*));

    std::unique_ptr<QApplication> qt_;
    QtTranslations translations_;
    QString title_;
    QWidget* mainForm_ = nullptr;
    void (*destroyMain_)(QWidget*) = nullptr;
    QString hint_;
    std::function<void()> onHint_;
    std::unique_ptr<ToolTips> tips_;
    class LocaleWatch;
    std::unique_ptr<LocaleWatch> localeWatch_;
};

template <class T>
void Application::CreateForm(T*& reference) {
    adopt(ui::CreateInto(reference), &ui::DestroyCreated<T, QWidget>);
}

// Connects a signal to a handler that takes the sender; exceptions end in the error report.
template <class Sender, class Signal, class Receiver>
void Bind(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)(QObject*)) {
    QObject::connect(sender, signal, receiver, [sender, receiver, handler] {
        App()->Invoke([=] { (receiver->*handler)(sender); });
    });
}

}  // namespace app
