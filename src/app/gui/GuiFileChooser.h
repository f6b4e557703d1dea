#pragma once
// The file chooser of the program: Qt's own (non-native) file dialog, owned by
// the main window.

#include "app/FileChooser.h"

#include <memory>

class QFileDialog;

// The dialog set up for a request (not shown).
std::unique_ptr<QFileDialog> CreateFileDialog(const TFileChooserRequest& request);
// What the user chose in a dialog that has been closed with `accepted`.
TFileChoice FileDialogChoice(const QFileDialog& dialog, bool accepted);

class TGuiFileChooser final : public IFileChooser {
public:
    TFileChoice ChooseFile(const TFileChooserRequest& request) override;
};

// The type column of the dialog's file list in the program's language.
void ShowTypesInLanguage(QFileDialog& dialog);
// Does so for every file dialog of the program as it is shown, Qt's own too.
void InstallFileTypesInLanguage();

// Installs the file dialog as the program's chooser.
void InstallGuiFileChooser();
