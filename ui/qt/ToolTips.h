// The buttons' tooltips (widgets whose ShowHint is on): shown once the pointer has rested on the
// widget for 500 ms, while the program is the active application; hidden after 2500 ms, at once
// when the pointer leaves the widget, a key or mouse button is pressed or the application is
// (de)activated; not shown again until the pointer has left that widget. Qt's own tooltips never
// show.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;

namespace app {

class ToolTips : public QObject {
public:
    // Starts watching the application's events for what hides a tooltip.
    ToolTips();
    ~ToolTips() override;

    // The widget under the pointer whose tooltip is wanted (null for none) and where the pointer
    // is; called at each idle time. A move on the same widget starts the delay again until its
    // tooltip has shown.
    void Track(QWidget* target, QPoint pointer);
    // Hides the tooltip, which stays away while the pointer stays on the same widget.
    void Cancel();
    // The window that shows the tooltip; resting on it changes nothing.
    const QWidget* Window() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNow();
    void hideNow();

    std::unique_ptr<QLabel> label_;
    QPointer<QWidget> target_;
    QPoint pointer_;
    bool spent_ = false;  // shown or cancelled since the pointer came onto target_
    QTimer show_;
    QTimer hide_;
};

}  // namespace app
