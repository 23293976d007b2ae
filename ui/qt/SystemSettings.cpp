/*
 * Reads what the application takes from the system. The title is built by ui::TitleFromPath with
 * "/" as separator and Qt's lower-casing. The decimal point is asked of the C library's numeric
 * locale on each call, and ReadDecimalSeparator hands it on to the core. QtTranslations owns the
 * translators it installs, and removes them before each new load and on destruction.
 */
#include "SystemSettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringList>
#include <QTranslator>

#include <langinfo.h>
#include <locale.h>
#include <string>
#include <utility>

#include "core/field_text.h"
#include "ui/common/AppRules.h"

namespace app {

QString TitleFromExecutable(const QString& path) {
    // Lower-casing goes through QString, so letters outside ASCII are lowered too.
    const auto lower = [](const std::u16string& text) {
        return QString::fromStdU16String(text).toLower().toStdU16String();
    };
    return QString::fromStdU16String(ui::TitleFromPath(path.toStdU16String(), u"/", lower));
}

QString UserDecimalPoint() {
    // Read afresh each time, so that a changed environment is seen on the next locale change.
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    // newlocale gives a zero locale_t on failure, so no freelocale is needed on this path.
    if (numeric == locale_t{})
        return {};
    // Copied into a QByteArray before freelocale, because the string nl_langinfo_l returns belongs
    // to that locale.
    const QByteArray radix(nl_langinfo_l(RADIXCHAR, numeric));
    freelocale(numeric);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString point = utf8(radix);
    // An undecodable decimal point gives an empty string, the same as a locale that cannot be
    // loaded.
    return utf8.hasError() ? QString() : point;
}

void ReadDecimalSeparator() {
    core::SetDecimalSeparator(ui::SeparatorFrom(UserDecimalPoint().toStdU16String()));
}

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations() {
    Unload();
}

void QtTranslations::Unload() {
    // Each translator is removed from the application before clear() destroys it.
    for (const auto& translator : installed_) QCoreApplication::removeTranslator(translator.get());
    installed_.clear();
}

void QtTranslations::Load(const QLocale& locale) {
    Unload();
    // Qt's texts are English already; looking for files would only slow the start.
    const QStringList languages = locale.uiLanguages();
    // Only the first preferred language decides: "C" or any "en…" tag, such as "en-GB", installs
    // nothing.
    if (languages.isEmpty() || languages.front() == QLatin1String("C") ||
        languages.front().startsWith(QLatin1String("en")))
        return;
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalog : {"qtbase", "qt"}) {
        auto translator = std::make_unique<QTranslator>();
        // A catalogue with no file for this locale is skipped; the other one may still install.
        if (!translator->load(locale, QString::fromLatin1(catalog), QStringLiteral("_"), directory))
            continue;
        QCoreApplication::installTranslator(translator.get());
        installed_.push_back(std::move(translator));
    }
}

}  // namespace app
