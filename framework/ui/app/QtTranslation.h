#pragma once
// Qt's own texts (the edit controls' context menus, standard dialogs) in Japanese, whatever the
// locale: the interface is Japanese throughout.

namespace qttranslation {

// Installs Qt's Japanese translation on the running application; false when it is not installed
// (Qt's English texts stay).
bool LoadQtJapaneseTexts();

}  // namespace qttranslation
