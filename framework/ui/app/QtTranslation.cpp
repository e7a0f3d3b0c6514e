#include "framework/ui/app/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qttranslation {

bool LoadQtJapaneseTexts() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    // Owned by the application: translations are looked up for as long as it stands.
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace qttranslation
