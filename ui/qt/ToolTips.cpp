/*
 * Shows tooltips in a label of its own, driven by two single-shot timers. Track, called at each
 * idle time, starts show_ when the pointer arrives on a widget or moves on it. show_'s timeout
 * places and shows the label and starts hide_, which hides it again. spent_ keeps a widget's
 * tooltip from showing twice until the target changes. An event filter on the whole application
 * swallows Qt's ToolTip events and cancels on presses, key presses and state changes.
 */
#include "ToolTips.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

#include "Application.h"
#include "Hints.h"

namespace app {

namespace {

constexpr int kToolTipDelayMs = 500;
constexpr int kToolTipShowMs = 2500;
// Where the tooltip goes relative to the pointer: below right, or above where it would leave the
// screen.
const QPoint kBelowPointer(2, 16);
// When flipped above, the label's bottom sits this many pixels above the pointer.
constexpr int kAbovePointer = 4;

// Drawn like the style's own tooltips, but shown and hidden by us alone.
class TipLabel : public QLabel {
public:
    // Having no parent and the ToolTip flag makes it a top-level tooltip window that this object
    // owns.
    TipLabel() : QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget) {
        setObjectName(QStringLiteral("zrvToolTip"));
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
        setIndent(1);
        // Plain text, so a hint containing "<" is never read as rich text.
        setTextFormat(Qt::PlainText);
        // Showing the tip must not take activation from the program's window.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QStylePainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        // The style's tooltip panel is drawn first; QLabel then draws the text over it.
        painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

ToolTips::ToolTips() : label_(std::make_unique<TipLabel>()) {
    show_.setSingleShot(true);
    show_.setInterval(kToolTipDelayMs);
    hide_.setSingleShot(true);
    hide_.setInterval(kToolTipShowMs);
    // Only the show path can meet a failing hint lookup or placement, so it runs through Invoke
    // and any exception ends in the error report.
    connect(&show_, &QTimer::timeout, this, [this] { App()->Invoke([this] { showNow(); }); });
    connect(&hide_, &QTimer::timeout, this, [this] { hideNow(); });
    // A filter on the application object sees every event of every object.
    QCoreApplication::instance()->installEventFilter(this);
}

ToolTips::~ToolTips() {
    // Qt's application may already be gone when this object is destroyed.
    if (QCoreApplication* qt = QCoreApplication::instance())
        qt->removeEventFilter(this);
}

const QWidget* ToolTips::Window() const {
    return label_.get();
}

void ToolTips::Track(QWidget* target, QPoint pointer) {
    // A new widget, or none, resets everything: the old tip goes and the delay starts afresh.
    if (target != target_) {
        hideNow();
        show_.stop();
        target_ = target;
        spent_ = false;
        pointer_ = pointer;
        if (target != nullptr)
            show_.start();
    } else if (target != nullptr && !spent_ && pointer != pointer_) {
        pointer_ = pointer;
        show_.start();
    }
}

void ToolTips::Cancel() {
    show_.stop();
    hideNow();
    if (target_ != nullptr)
        spent_ = true;
}

bool ToolTips::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // Qt's own tooltip would show as well
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::ApplicationStateChange:
            Cancel();
            break;
        default:
            break;
    }
    return false;
}

void ToolTips::showNow() {
    // Checked again when the timer fires, because the widget may have been destroyed or the
    // application deactivated during the delay.
    if (target_ == nullptr || spent_ ||
        QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    spent_ = true;
    label_->setText(Hint(target_));
    label_->adjustSize();
    const QPoint pointer = QCursor::pos();
    QPoint at = pointer + kBelowPointer;
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect area = screen->geometry();
        // Clamps horizontally: on a screen from 0 to 1919, a 200 px label with the pointer at x
        // 1800 would start at 1802 and moves to 1720.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - label_->width())));
        // Flips above only when the label would cross the bottom edge: pointer y 1070, label 20
        // high, bottom 1079 gives 1086 + 20 > 1080, so y becomes 1070 − 4 − 20 = 1046.
        if (at.y() + label_->height() > area.bottom() + 1)
            at.setY(pointer.y() - kAbovePointer - label_->height());
    }
    label_->move(at);
    label_->show();
    label_->raise();
    hide_.start();
}

void ToolTips::hideNow() {
    hide_.stop();
    label_->hide();
}

}  // namespace app
