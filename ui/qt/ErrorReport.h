// The error report: the modal message box that shows an exception that escaped an event handler.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>

namespace app {

// Shows the report for `error` and returns when the user has closed it: its text
// ui::ReportText(error.what()), the application title as its caption, the stop icon and Qt's OK
// in the user's language, owned by the main window while that shows, and above it. The tooltip
// hides first. Never throws: where the report cannot be made (no memory, say), nothing shows.
// Ctrl+C in it copies ReportClipboardText; a window manager's minimise brings it (and the main
// window) straight back.
void ReportException(const std::exception& error) noexcept;

// The text that Ctrl+C copies from a report: caption, text and button texts (without "&"), each
// between lines of dashes, the buttons each followed by three spaces.
// ReportClipboardText("Zrv", "x.", {"OK"}) ==
// "---------------------------\nZrv\n---------------------------\nx.\n"
// "---------------------------\nOK   \n---------------------------\n".
QString ReportClipboardText(const QString& caption, const QString& text,
                            const QStringList& buttons);

}  // namespace app
