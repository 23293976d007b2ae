#include "ErrorReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "Application.h"
#include "ToolTips.h"
#include "ui/common/AppRules.h"

namespace app {

namespace {

// Ctrl+C copies caption, text and buttons, which Qt only does on Windows. It cannot be minimised:
// its frame offers no minimise button, and where a window manager offers one anyway (openbox
// ignores that part of the frame hints) and hides the report and the window it belongs to, both
// come straight back.
class ReportBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange || !isMinimized())
            return;
        QTimer::singleShot(0, this, [this] {
            if (QWidget* owner = parentWidget(); owner != nullptr && owner->isMinimized())
                owner->showNormal();
            showNormal();
            activateWindow();
        });
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QStringList buttonTexts;
            for (const QAbstractButton* button : buttons()) buttonTexts << button->text();
            QApplication::clipboard()->setText(
                ReportClipboardText(windowTitle(), text(), buttonTexts));
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

void ShowReport(const QString& text) {
    Application* application = App();
    if (application != nullptr && application->Tips() != nullptr)
        application->Tips()->Cancel();
    QWidget* main = application != nullptr ? application->MainForm() : nullptr;
    ReportBox box(main != nullptr && main->isVisible() ? main : nullptr);
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(application != nullptr ? application->Title() : QString());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);  // Qt's OK in the user's language
    // A dialog frame with a close button only: a window manager would otherwise offer minimise
    // and maximise, and minimise the main window with it. Transient for the topmost main window
    // and topmost itself, so never hidden behind it.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    box.exec();
}

}  // namespace

void ReportException(const std::exception& error) noexcept {
    try {
        ShowReport(QString::fromStdString(ui::ReportText(error.what())));
    } catch (...) {
        // Nothing may unwind into Qt's frames; a report that cannot be made is not shown.
    }
}

QString ReportClipboardText(const QString& caption, const QString& text,
                            const QStringList& buttons) {
    const QString line = QStringLiteral("---------------------------\n");
    QString buttonLine;
    for (QString button : buttons)
        buttonLine += button.remove(QLatin1Char('&')) + QStringLiteral("   ");
    return line + caption + QLatin1Char('\n') + line + text + QLatin1Char('\n') + line +
           buttonLine + QLatin1Char('\n') + line;
}

}  // namespace app
