// What the application layer reads from the system: the application title from the executable's
// name and the user's decimal separator from the regional settings.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The title derived from an executable's path: the part after the last "\" or "/", cut at its
// first ".", the first character kept, the rest lower case (CharLowerBuffW).
// TitleFromExecutable(L"C:\\bin\\CONVERT.EXE") == L"Convert".
std::wstring TitleFromExecutable(std::wstring_view path);

// This program's executable path (GetModuleFileNameW), empty when it cannot be read.
std::wstring ModuleFileName();

// The user's decimal point now: the sDecimal value of the regional settings in the user's
// registry, else GetLocaleInfoEx's LOCALE_SDECIMAL; empty when neither can be read.
std::wstring UserDecimalPoint();

// Hands the user's decimal separator to the core (ui::SeparatorFrom of UserDecimalPoint), so that
// it applies from the next conversion on.
void ReadDecimalSeparator();

}  // namespace app
