#pragma once
// Qt's own dialogs in the program's language: the buttons of message boxes and
// the texts of the file, font, colour, print and page dialogs and of the edit
// menus of text fields come from the program's text tables, in the language in
// effect when the dialog is made.

#include <QString>

// The program's text for one of Qt's own texts (`context` as Qt names the class
// that asks); empty when the program has none.
QString StandardDialogText(const char* context, const char* sourceText);

// Installs the translation into the application, once.
void InstallStandardDialogTexts();
