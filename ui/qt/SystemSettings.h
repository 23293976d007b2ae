// What the application layer reads from the system: the application title from the name the
// program was started by, the user's decimal separator, and Qt's own translations for the user's
// language.
#pragma once

#include <QString>
#include <memory>
#include <vector>

class QLocale;
class QTranslator;

namespace app {

// The title derived from an executable's path: the part after the last "/", cut at its first ".",
// the first character kept, the rest lower case. "/opt/CONVERT.EXE" gives "Convert".
QString TitleFromExecutable(const QString& path);

// The user's decimal point now, read from the environment's numeric locale; empty when that
// locale cannot be loaded or its decimal point is no UTF-8.
QString UserDecimalPoint();

// Hands the user's decimal separator to the core (ui::SeparatorFrom of UserDecimalPoint), so that
// it applies from the next conversion on.
void ReadDecimalSeparator();

// Qt's own translations (qtbase, qt), installed for one locale at a time.
class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Installs the catalogues for `locale` from Qt's translations directory in place of those
    // installed before; for English or C none, which is Qt's own English. Qt's texts (standard
    // buttons, the edit fields' context menus) then speak that language; a missing file leaves
    // them in English. Load(QLocale("zh_CN")) makes OK "确定".
    void Load(const QLocale& locale);

    // Removes what Load installed.
    void Unload();

private:
    std::vector<std::unique_ptr<QTranslator>> installed_;
};

}  // namespace app
