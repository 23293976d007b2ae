// Hints: the text that the status bar shows while the pointer rests over a widget, and whether the
// widget also shows it as a tooltip (ShowHint). A widget without a hint has the empty hint.
#pragma once

#include <QString>

class QWidget;

namespace app {

void SetHint(QWidget* widget, const QString& hint);
QString Hint(const QWidget* widget);
void SetShowHint(QWidget* widget, bool show);
bool ShowHint(const QWidget* widget);

}  // namespace app
