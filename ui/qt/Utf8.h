// Texts at the edge between the shared layer, which speaks UTF-8 (std::string), and Qt, which
// speaks UTF-16 (QString).
#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace app {

// As QString::fromUtf8 and QString::toUtf8 convert (invalid UTF-8 becomes U+FFFD).
// FromUtf8("1,5") == u"1,5"; ToUtf8(u"→") == "\xE2\x86\x92".
QString FromUtf8(std::string_view text);
std::string ToUtf8(QStringView text);

}  // namespace app
