// The error report: the modal message box that shows an exception that escaped an event handler.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace app {

// Shows the report for `error` and returns when the user has closed it: its text
// ui::ReportText(error.what()), the application title as its caption, the stop icon and OK, owned
// by the application window. While it is open the main window is disabled and out of the topmost
// band, so that the report is never behind it; afterwards it is enabled and topmost again, and the
// window that was active before is active again. The tooltips hide first. Never throws: without
// memory for the text, the report shows none.
void ReportException(const std::exception& error) noexcept;

// What the report does with its caption and text: the message box, or what a test puts in its
// place to record it. SetReporter gives the previous one back; an empty one restores the box.
using Reporter = std::function<void(const std::wstring& caption, const std::wstring& text)>;
Reporter SetReporter(Reporter reporter);

}  // namespace app
