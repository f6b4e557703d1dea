#include "app/gui/GuiFileChooser.h"

#include "app/CalidrexDecla.h"
#include "app/gui/ChildWindows.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QMimeType>
#include <QModelIndex>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QVariant>
#include <QXmlStreamReader>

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

// The description of a MIME type in a language ("nl"; empty: the untranslated
// one) from the shared MIME database's entry of the type; empty when it has none.
QString MimeComment(const QString& type, const QString& language)
{
    static QMutex guard;
    static QHash<QString, QString> known;
    const QString key = language + QLatin1Char(' ') + type;
    const QMutexLocker lock(&guard);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    QString comment;
    const QString entry = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                 QStringLiteral("mime/") + type + QStringLiteral(".xml"));
    QFile file(entry);
    if (!entry.isEmpty() && file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&file);
        while (comment.isEmpty() && xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("mime-type"))
                continue; // into the type's own elements
            if (xml.name() == QLatin1String("comment") &&
                xml.attributes().value(QLatin1String("xml:lang")) == language)
                comment = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
    }
    known.insert(key, comment);
    return comment;
}

// The dialog's type column in the program's language. Asked from the file
// system model's own thread: the language is the one the dialog was made in.
class TFileTypesInLanguage final : public QFileIconProvider {
public:
    explicit TFileTypesInLanguage(bool dutch)
        : fLanguage(dutch ? QStringLiteral("nl") : QString())
    {
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isFile()) {
            const QString comment = MimeComment(fDatabase.mimeTypeForFile(info).name(), fLanguage);
            if (!comment.isEmpty())
                return comment;
        }
        return QFileIconProvider::type(info);
    }

private:
    QString fLanguage;
    QMimeDatabase fDatabase;
};

// The type column of a file dialog's views in the program's language, for
// every file dialog, also those Qt opens itself (the print dialog's file
// button): the types are asked as they are shown, so what the model learnt
// before the dialog was seen does not matter.
class TFileTypesColumn final : public QIdentityProxyModel {
public:
    explicit TFileTypesColumn(QObject* parent) : QIdentityProxyModel(parent)
    {
        setObjectName(QStringLiteral("FileTypesInLanguage"));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int TypeColumn = 2;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && index.column() == TypeColumn && files) {
            const QModelIndex source = mapToSource(index);
            if (!files->isDir(source)) {
                const QString comment = MimeComment(TypeOf(files->fileInfo(source)),
                                                    DutchTexts ? QStringLiteral("nl") : QString());
                if (!comment.isEmpty())
                    return comment;
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // By the name's ending, else by the contents (read once a file).
    QString TypeOf(const QFileInfo& info) const
    {
        const QString path = info.absoluteFilePath();
        if (const auto it = fKnown.constFind(path); it != fKnown.constEnd())
            return *it;
        QMimeType type = fDatabase.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        if (type.isDefault())
            type = fDatabase.mimeTypeForFile(info);
        fKnown.insert(path, type.name());
        return type.name();
    }

    QMimeDatabase fDatabase;
    mutable QHash<QString, QString> fKnown;
};

// Puts the type column in the program's language on every file dialog as it is shown.
class TFileDialogWatch final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                ShowTypesInLanguage(*dialog);
        return QObject::eventFilter(watched, event);
    }
};

// The size, type and date columns of the dialog's detail view as wide as the
// texts they show, also as the model fills them in.
void FitColumnsToTexts(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model)
        return;
    auto* pending = new QTimer(&dialog);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, view, [view] {
        for (int column = 1; column < view->model()->columnCount(); ++column)
            view->resizeColumnToContents(column);
    });
    const auto fit = [pending] { pending->start(); };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, pending, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, pending, fit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, pending, fit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, pending, fit);
    fit();
}

} // namespace

void ShowTypesInLanguage(QFileDialog& dialog)
{
    if (dialog.proxyModel() && dialog.proxyModel()->objectName() == QLatin1String("FileTypesInLanguage"))
        return;
    dialog.setProxyModel(new TFileTypesColumn(&dialog));
    FitColumnsToTexts(dialog);
}

void InstallFileTypesInLanguage()
{
    static TFileDialogWatch* watch = nullptr;
    if (watch || !qApp)
        return;
    watch = new TFileDialogWatch(qApp);
    qApp->installEventFilter(watch);
}

std::unique_ptr<QFileDialog> CreateFileDialog(const TFileChooserRequest& request)
{
    const bool suffixed = request.Mode == TFileChooserRequest::Save && request.SuffixRequired;
    std::unique_ptr<QFileDialog> dialog =
        suffixed ? std::make_unique<TSuffixedSaveDialog>(MainWindowWidget(), request.Title, request.ReplacedSuffixes)
                 : std::make_unique<QFileDialog>(MainWindowWidget(), request.Title);
    dialog->setObjectName(request.Mode == TFileChooserRequest::Save ? QStringLiteral("SaveDialog")
                                                                     : QStringLiteral("OpenDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    static TFileTypesInLanguage dutchTypes(true), englishTypes(false);
    dialog->setIconProvider(DutchTexts ? &dutchTypes : &englishTypes);
    ShowTypesInLanguage(*dialog);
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
