/*
 * Converts UTF-8 std::string to and from UTF-16 QString through Qt's codec.
 */
#include "Utf8.h"

#include <QByteArray>
#include <cstddef>

namespace app {

QString FromUtf8(std::string_view text) {
    // The explicit size keeps embedded zeros.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

}  // namespace app
