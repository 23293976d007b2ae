#include "Controls.h"

#include <QFocusEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QWindow>
#include <limits>
#include <utility>

namespace app {

namespace {

// A list item's text starts this far right of the item's left edge.
constexpr int kItemTextIndent = 2;

// Draws the list's items as ComboBox::DrawItem does, all of one height.
class ItemDelegate : public QStyledItemDelegate {
public:
    ItemDelegate(int height, QComboBox* box)
        : QStyledItemDelegate(box), height_(height), box_(box) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ComboBox::DrawItem(painter, box_, option.rect, index.data(Qt::DisplayRole).toString(),
                           option.state.testFlag(QStyle::State_Selected),
                           option.state.testFlag(QStyle::State_HasFocus));
    }

private:
    int height_;
    QComboBox* box_;
};

}  // namespace

void MakeTopmost(QWidget* window) {
    const Qt::WindowFlags flags = window->windowFlags() | Qt::WindowStaysOnTopHint;
    if (window->isVisible() && window->windowHandle() != nullptr) {
        // Changing the flags of a shown widget would hide it; the native window takes the
        // new state in place.
        window->overrideWindowFlags(flags);
        window->windowHandle()->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

Edit::Edit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setMaxLength(std::numeric_limits<int>::max());  // Qt's default stops at 32767
}

void Edit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    focusByPress_ = false;
    switch (event->reason()) {
        case Qt::MouseFocusReason:
            focusByPress_ = true;  // the press, delivered next, tells which button
            break;
        case Qt::PopupFocusReason:
            break;  // back from the context menu: the field never lost the user's focus
        default:
            selectAll();
            break;
    }
}

void Edit::mousePressEvent(QMouseEvent* event) {
    if (std::exchange(focusByPress_, false) && event->button() != Qt::LeftButton) {
        selectAll();
        swallowRelease_ = event->button() == Qt::MiddleButton;
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void Edit::mouseReleaseEvent(QMouseEvent* event) {
    if (std::exchange(swallowRelease_, false) && event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void SetText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

ComboBox::ComboBox(int itemHeight, QWidget* parent) : QComboBox(parent), itemHeight_(itemHeight) {
    setEditable(false);
}

void ComboBox::showPopup() {
    if (!viewReady_) {
        setItemDelegate(new ItemDelegate(itemHeight_, this));
        viewReady_ = true;
    }
    QComboBox::showPopup();
}

QRect ComboBox::selectionFieldRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return {field.left(), field.top() + (field.height() - itemHeight_) / 2, field.width(),
            itemHeight_};
}

void ComboBox::DrawItem(QPainter* painter, const QWidget* widget, const QRect& rect,
                        const QString& text, bool selected, bool focused) {
    // The system colours, the same whether the window is active or not.
    const QPalette& palette = widget->palette();
    const QColor fill =
        palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    painter->save();
    painter->fillRect(rect, fill);
    painter->setFont(widget->font());
    painter->setPen(
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(rect.adjusted(kItemTextIndent, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    if (focused) {
        QStyleOptionFocusRect option;
        option.initFrom(widget);
        option.rect = rect;
        option.backgroundColor = fill;
        // Drawn whether or not the keyboard has been used yet, as the classic lists do.
        option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, widget);
    }
    painter->restore();
}

void ComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and the arrow from the style; the selection field is ours, and shows the focus.
    option.currentText.clear();
    option.currentIcon = QIcon();
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = selectionFieldRect();
    if (currentIndex() < 0) {
        painter.fillRect(field, palette().color(QPalette::Active, QPalette::Base));
        return;
    }
    DrawItem(&painter, this, field, currentText(), hasFocus(), hasFocus());
}

StatusBar::StatusBar(int panelCount, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < panelCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("panel%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        // A sunken panel with the text set in from its edge, as desktop status bars draw them.
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        addWidget(label, i == panelCount - 1 ? 1 : 0);
    }
}

int StatusBar::panelCount() const {
    return static_cast<int>(findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size());
}

QLabel* StatusBar::panel(int index) const {
    return findChild<QLabel*>(QStringLiteral("panel%1").arg(index), Qt::FindDirectChildrenOnly);
}

QString StatusBar::panelText(int index) const {
    const QLabel* label = panel(index);
    return label != nullptr ? label->text() : QString();
}

void StatusBar::setPanelText(int index, const QString& text) {
    if (QLabel* label = panel(index))
        label->setText(text);
}

}  // namespace app
