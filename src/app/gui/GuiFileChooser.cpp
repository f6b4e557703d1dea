#include "app/gui/GuiFileChooser.h"

#include "app/gui/ChildWindows.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

std::unique_ptr<QFileDialog> CreateFileDialog(const TFileChooserRequest& request)
{
    auto dialog = std::make_unique<QFileDialog>(MainWindowWidget(), request.Title);
    dialog->setObjectName(request.Mode == TFileChooserRequest::Save ? QStringLiteral("SaveDialog")
                                                                     : QStringLiteral("OpenDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    if (request.Mode == TFileChooserRequest::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.NameFilters.isEmpty()) {
        dialog->setNameFilters(request.NameFilters);
        const int index = qBound(1, request.FilterIndex, int(request.NameFilters.size()));
        dialog->selectNameFilter(request.NameFilters[index - 1]);
    }
    dialog->setDefaultSuffix(request.DefaultSuffix);
    const QString folder = request.Folder.isEmpty() ? QDir::currentPath() : request.Folder;
    dialog->setDirectory(folder);
    if (!request.FileName.isEmpty())
        dialog->selectFile(QFileInfo(request.FileName).isAbsolute() ? request.FileName
                                                                    : QDir(folder).filePath(request.FileName));
    return dialog;
}

TFileChoice FileDialogChoice(const QFileDialog& dialog, bool accepted)
{
    TFileChoice choice;
    const QStringList files = dialog.selectedFiles();
    if (!accepted || files.isEmpty() || files.first().isEmpty())
        return choice;
    choice.Accepted = true;
    choice.FileName = QFileInfo(files.first()).absoluteFilePath();
    choice.FilterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.FilterIndex < 1)
        choice.FilterIndex = 1;
    return choice;
}

TFileChoice TGuiFileChooser::ChooseFile(const TFileChooserRequest& request)
{
    const std::unique_ptr<QFileDialog> dialog = CreateFileDialog(request);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    return FileDialogChoice(*dialog, accepted);
}

void InstallGuiFileChooser()
{
    static TGuiFileChooser chooser;
    SetFileChooser(&chooser);
}
