#pragma once
// Qt's own texts in Portuguese: the buttons of the standard dialogs (folder, open, save and print
// dialogs, message boxes), the context menus of text fields, the file dialog's columns. Its users
// work in Portuguese whatever the machine's locale says, so Qt's Brazilian Portuguese catalogues
// (Debian qt6-translations-l10n) are loaded from Qt's translations folder in every case, and the
// default locale of the widgets becomes pt_BR.
//   QApplication app(argc, argv);
//   siops::installPortugueseTranslations(app);   // before the first window

class QCoreApplication;

namespace siops {

// True when Qt's base catalogue was found and installed. Without it the standard dialogs stay in
// English and the program works as before.
bool installPortugueseTranslations(QCoreApplication& app);

}  // namespace siops
