// Helpers shared by the window's tests.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "Application.h"

namespace test {

// Shows a window and makes it the active one. The request is repeated: a window manager that is
// still starting, or a machine still busy, may let the first one go unanswered.
inline bool ShowActive(QWidget* window) {
    window->show();
    for (int attempt = 0; attempt < 30; ++attempt) {
        window->raise();
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 1000))
            return true;
    }
    return false;
}

// Runs a real event loop for `ms`, so that the queue runs empty as it does for the user (qWait
// only polls and never waits).
inline void Rest(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a real event loop until `done()` holds, for at most `timeoutMs`; gives whether it held. A
// busy machine makes the wait longer, not the test fail.
template <class Done>
bool WaitFor(Done done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        Rest(10);
    }
    return true;
}

// The text of our tooltip window while it shows, else empty. Qt's own tooltip must never show.
inline QString VisibleToolTip() {
    QString text;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() != Qt::ToolTip || !widget->isVisible())
            continue;
        if (widget->objectName() != QLatin1String("zrvToolTip"))
            return QStringLiteral("<a tooltip not of ours>");
        text = widget->property("text").toString();
    }
    return text;
}

// Clicks a widget through its window, as the window system delivers a click: the focus, a context
// menu and the pressed buttons follow as for the user.
inline void ClickThroughWindow(QWidget* widget, Qt::MouseButton button) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

// Waits for the next popup menu, records its action texts (without shortcuts) and closes it.
inline std::shared_ptr<QStringList> CloseNextMenu() {
    auto texts = std::make_shared<QStringList>();
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [texts, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                *texts << action->text().section(QLatin1Char('\t'), 0, 0);
        menu->close();
    });
    poll->start();
    return texts;
}

// What the next error report showed, and what Ctrl+C in it copied.
struct Report {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool modal = false;
    bool topmost = false;
    Qt::WindowFlags flags;
    QWidget* owner = nullptr;
    QString clipboard;
};

// Waits for the next modal message box, records it, presses Ctrl+C and then OK.
inline std::shared_ptr<Report> AnswerNextReport() {
    auto report = std::make_shared<Report>();
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [report, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        report->seen = true;
        report->title = box->windowTitle();
        report->text = box->text();
        report->icon = box->icon();
        for (const QAbstractButton* button : box->buttons()) report->buttons << button->text();
        report->modal = box->isModal();
        report->topmost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        report->flags = box->windowFlags();
        report->owner = box->parentWidget();
        QApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        report->clipboard = QApplication::clipboard()->text();
        box->buttons().front()->click();
    });
    poll->start();
    return report;
}

}  // namespace test

// A test main that stands on our application object instead of a bare QApplication.
#define TEST_MAIN_WITH_APPLICATION(TestClass)     \
    int main(int argc, char** argv) {             \
        app::Application application(argc, argv); \
        application.Initialize();                 \
        TestClass test;                           \
        return QTest::qExec(&test, argc, argv);   \
    }
