// The controls the window is made of beyond Qt's own (the edit field, the data-type list, the
// status bar), and the window helpers that the creation handler and the handlers call.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QString>

class QLabel;
class QPainter;
class QWidget;

namespace app {

// Keeps a top-level widget above every window that is not topmost, keeping its place, size and
// activation; a shown window takes the new state in place.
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

}  // namespace app
