#pragma once
// Qt's own dialogs in the program's language: the buttons of message boxes and
// the texts of the file, font, colour, print and page dialogs and of the edit
// menus of text fields come from the program's text tables, in the language in
// effect (texts the tables leave out come from Qt's own translations).

#include <QString>

// The program's text for one of Qt's own texts (`context` as Qt names the class
// that asks); empty when the program has none.
QString StandardDialogText(const char* context, const char* sourceText);

// Where Qt's own translations of its texts lie (qtbase_nl.qm, from the Debian
// package qt6-translations-l10n); they give what the program's tables leave out.
QString QtTranslationsFolder();

// Installs the translations into the application, once.
void InstallStandardDialogTexts();
