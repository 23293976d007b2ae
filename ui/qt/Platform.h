// The application layer the window stands on: the application object with its message loop,
// title, current hint and tooltips, the top-level error report, and a few window helpers.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/common/CreateInto.h"

class QApplication;
class QLabel;
class QLocale;
class QPainter;
class QTranslator;
class QWidget;

namespace platform {

// The title derived from an executable's path: the part after the last "/", cut at its first ".",
// the first character kept, the rest lower case. "/opt/CONVERT.EXE" gives "Convert".
QString TitleFromExecutable(const QString& path);

// The user's decimal point now, read from the environment's numeric locale; "." when that locale
// cannot be loaded.
QString UserDecimalPoint();

// The text that Ctrl+C copies from an error report.
QString ReportClipboardText(const QString& caption, const QString& text,
                            const QStringList& buttons);

// Hints: the text shown in the status bar while the pointer rests over a widget, and whether the
// widget also shows it as a tooltip.
void SetHint(QWidget* widget, const QString& hint);
QString Hint(const QWidget* widget);
void SetShowHint(QWidget* widget, bool show);
bool ShowHint(const QWidget* widget);

// Keeps a top-level widget above every window that is not topmost.
void MakeTopmost(QWidget* window);

// An edit field that takes text of any length, and selects its whole text whenever it receives
// the focus other than by a left mouse click: by Tab or Shift+Tab, a shortcut, a right or middle
// click, from code, or when its window becomes active again. A middle click that brings the focus
// only selects; on a field that has the focus it pastes as usual.
class Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit Edit(const QString& text, QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool focusByPress_ = false;  // the focus came with a mouse press not yet delivered
    bool swallowRelease_ = false;
};

// Writes an edit field's text and shows it from its first character, as a field that a program
// writes does (QLineEdit::setText leaves the cursor, and with it the view, at the end).
void SetText(QLineEdit* edit, const QString& text);

// A drop-down list that cannot be typed into, whose items are all `itemHeight` pixels high. Its
// list view is set up when it first opens, which keeps that work out of the start-up.
// Items, in the list and in the closed box's selection field, are drawn the classic desktop way:
// the item's rectangle filled with the list's background (Base), the text in the list's font 2 px
// right of the rectangle's left edge with its top on the rectangle's top edge (Text); a selected
// item filled with Highlight and written in HighlightedText; the item with the focus framed by the
// style's focus rectangle. The selection field shows the current item, selected and focused while
// the box has the focus; with no current item it is only filled.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    ComboBox(int itemHeight, QWidget* parent = nullptr);
    void showPopup() override;

    // Where the closed box draws the current item: `itemHeight` high, inside the frame and left of
    // the arrow, centred in the style's edit field.
    QRect selectionFieldRect() const;

    // Draws one item into `rect` with the list's colours and font of `widget`.
    static void DrawItem(QPainter* painter, const QWidget* widget, const QRect& rect,
                         const QString& text, bool selected, bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int itemHeight_;
    bool viewReady_ = false;
};

// A status bar made of panels, the last of which reaches the bar's right edge.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(int panelCount, QWidget* parent = nullptr);
    int panelCount() const;
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);

private:
    QLabel* panel(int index) const;
};

class Application;
class ToolTips;

// The one application object, or null before it exists.
Application* App();

class Application {
public:
    // Creates the Qt application and derives the title.
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Sets the floating-point environment, reads the decimal separator, Qt's translations for the
    // user's language and the icon, and starts following the pointer for hints and tooltips.
    // Called once, before the first window.
    void Initialize();

    // Installs Qt's own translations (qtbase, qt) for `locale` from Qt's translations directory in
    // place of those installed before; for English or C none, which is Qt's own English. Qt's
    // texts (standard buttons, the edit fields' context menus) then speak that language; a
    // missing file leaves them in English. LoadQtTranslations(QLocale("zh_CN")) makes OK "确定".
    void LoadQtTranslations(const QLocale& locale);

    // Allocates a T, stores its address into `reference`, then constructs it there, so that code
    // run during the construction already finds the window in `reference`. The first form
    // created becomes the main window.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the main window and dispatches events until it closes; gives the exit code.
    int Run();

    QWidget* MainForm() const { return mainForm_; }
    const QString& Title() const { return title_; }

    // The current hint and the handler called each time it changes to another text.
    const QString& CurrentHint() const { return hint_; }
    void SetOnHint(std::function<void()> handler);

    // Runs an event handler; an exception that escapes it is shown as the error report.
    void Invoke(const std::function<void()>& handler);
    void ShowException(const std::exception& error);

    // Brings the current hint and the tooltip up to date with the widget under the pointer; runs
    // each time the event queue runs empty.
    void Idle();

private:
    void adopt(QWidget* form, void (*destroy)(QWidget*));
    void readDecimalSeparator();

    std::unique_ptr<QApplication> qt_;
    std::vector<std::unique_ptr<QTranslator>> translators_;
    QString title_;
    QWidget* mainForm_ = nullptr;
    void (*destroyMain_)(QWidget*) = nullptr;
    QString hint_;
    std::function<void()> onHint_;
    std::unique_ptr<ToolTips> tips_;
    class Filter;
    std::unique_ptr<Filter> filter_;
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

}  // namespace platform
