#include "Hints.h"

#include <QVariant>
#include <QWidget>

namespace app {

namespace {

// Kept as dynamic properties, so that any widget, Qt's own classes included, carries them.
const char* const kHintProperty = "zrvHint";
const char* const kShowHintProperty = "zrvShowHint";

}  // namespace

void SetHint(QWidget* widget, const QString& hint) {
    widget->setProperty(kHintProperty, hint);
}

QString Hint(const QWidget* widget) {
    return widget->property(kHintProperty).toString();
}

void SetShowHint(QWidget* widget, bool show) {
    widget->setProperty(kShowHintProperty, show);
}

bool ShowHint(const QWidget* widget) {
    return widget->property(kShowHintProperty).toBool();
}

}  // namespace app
