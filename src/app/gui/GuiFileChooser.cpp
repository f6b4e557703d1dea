#include "app/gui/GuiFileChooser.h"

#include "app/gui/ChildWindows.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace {

// A save dialog whose names end in its default suffix: a name typed with
// another ending ("slab 0.3") gets the suffix appended (or in place of one of
// the replaced endings) before the dialog asks about replacing an existing
// file of that name.
class TSuffixedSaveDialog final : public QFileDialog {
public:
    TSuffixedSaveDialog(QWidget* parent, const QString& title, QStringList replaced)
        : QFileDialog(parent, title)
        , fReplaced(std::move(replaced))
    {
    }

    void accept() override
    {
        const QString suffix = QLatin1Char('.') + defaultSuffix();
        const QStringList files = selectedFiles();
        if (suffix.size() > 1 && files.size() == 1) {
            const QString& name = files.first();
            if (!name.isEmpty() && !QFileInfo(name).isDir() && !name.endsWith(suffix, Qt::CaseInsensitive)) {
                const QString ending = QFileInfo(name).suffix();
                // A dot at the end of the name ("slab.") stands before the suffix.
                const bool replaced = name.endsWith(QLatin1Char('.')) ||
                                      (!ending.isEmpty() && fReplaced.contains(ending, Qt::CaseInsensitive));
                // The name field takes a chosen file only while it has no focus.
                QWidget* focus = focusWidget();
                if (focus)
                    focus->clearFocus();
                selectFile((replaced ? name.left(name.size() - ending.size() - 1) : name) + suffix);
                if (focus)
                    focus->setFocus();
            }
        }
        QFileDialog::accept();
    }

private:
    QStringList fReplaced;
};

} // namespace

std::unique_ptr<QFileDialog> CreateFileDialog(const TFileChooserRequest& request)
{
    const bool suffixed = request.Mode == TFileChooserRequest::Save && request.SuffixRequired;
    std::unique_ptr<QFileDialog> dialog =
        suffixed ? std::make_unique<TSuffixedSaveDialog>(MainWindowWidget(), request.Title, request.ReplacedSuffixes)
                 : std::make_unique<QFileDialog>(MainWindowWidget(), request.Title);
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
