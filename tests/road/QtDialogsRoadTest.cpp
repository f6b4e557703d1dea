// Qt's own file dialog speaks the program's language after a switch: every
// text of it, the types of the files included, whole in its column.
#include "WindowsRoad.h"

#include "app/CalidrexDecla.h"
#include "app/gui/GuiFileChooser.h"
#include "app/gui/StandardDialogTexts.h"
#include "app/FormInstances.h"
#include "app/gui/WerkbladInstellingen.h"
#include "app/gui/DialogSupport.h"
#include "report_editor/CalidrexEditor.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QAbstractButton>
#include <QTreeView>

#include <algorithm>
#include <iostream>

#include <memory>

namespace {

// The type of a file as the shared MIME database describes it in Dutch.
QString DutchTypeOf(const QString& file)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    const QString comment = QMimeDatabase().mimeTypeForFile(file).comment();
    QLocale::setDefault(before);
    return comment;
}

} // namespace

TEST_F(WindowsRoad, QtFileDialogSpeaksTheProgramsLanguage)
{
    if (!QFile::exists(QtTranslationsFolder() + QStringLiteral("/qtbase_nl.qm")))
        GTEST_SKIP() << "Qt's own Dutch texts (qtbase_nl.qm) are missing in "
                     << QtTranslationsFolder().toStdString()
                     << ": install the Debian package qt6-translations-l10n (scripts/setup does)";
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(10700, 'x')); // 10.4 KiB
    }
    StartProgram({job});
    // The texts of the dialog by place, once its list shows the file's type whole.
    const auto fileDialogTexts = [&notes, this] {
        TFileChooserRequest request;
        request.Mode = TFileChooserRequest::OpenExisting;
        request.NameFilters = {QStringLiteral("* (*)")};
        request.Folder = dir.path();
        const std::unique_ptr<QFileDialog> dialog = CreateFileDialog(request);
        dialog->show();
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        EXPECT_TRUE(view);
        const auto typeShown = [&] {
            if (!view)
                return false;
            const QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r)
                if (model->index(r, 0, root).data().toString() == QFileInfo(notes).fileName())
                    return !model->index(r, 2, root).data().toString().isEmpty();
            return false;
        };
        EXPECT_TRUE(WaitFor(
            [&] {
                return typeShown() &&
                       !ShownTexts(dialog.get()).join(QLatin1Char('\n')).contains(QStringLiteral("[cut]"));
            },
            10000))
            << ShownTexts(dialog.get()).filter(QStringLiteral("[cut]")).join(QLatin1Char('\n')).toStdString();
        QMap<QString, QString> texts;
        for (const QString& entry : ShownTexts(dialog.get())) {
            const qsizetype colon = entry.indexOf(QStringLiteral(": "));
            texts.insert(entry.left(colon), entry.mid(colon + 2));
        }
        dialog->reject();
        return texts;
    };
    Language(false);
    const QMap<QString, QString> english = fileDialogTexts();
    Language(true);
    const QMap<QString, QString> dutch = fileDialogTexts();
    // A text of the dialog's that the program's own tables leave to Qt: the
    // title of its message about a name that cannot be used.
    const QString invalidName = QCoreApplication::translate("QFileSystemModel", "Invalid filename");
    Language(false);
    EXPECT_EQ(QCoreApplication::translate("QFileSystemModel", "Invalid filename").toStdString(),
              "Invalid filename");
    EXPECT_NE(invalidName.toStdString(), "Invalid filename");
    EXPECT_FALSE(invalidName.isEmpty());
    // What is no text of a language: names, sizes and dates of the files and
    // places (in the system's own format), the filter; and the words that read
    // the same in both languages.
    static const QRegularExpression notLanguage(
        QStringLiteral("(Combo item \\d+|sidebar (row|column) \\d+|sidebar cell \\d+,\\d+|View row \\d+|View "
                       "cell \\d+,[013])( hint)?$"));
    const QStringList sameWords = {QStringLiteral("Type")};
    QStringList same;
    for (auto it = dutch.cbegin(); it != dutch.cend(); ++it)
        if (english.value(it.key()) == it.value() && !notLanguage.match(it.key()).hasMatch() &&
            !sameWords.contains(it.value()))
            same << it.key() + QStringLiteral(": ") + it.value();
    EXPECT_EQ(same.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(dutch.values().contains(DutchTypeOf(notes))) << DutchTypeOf(notes).toStdString();
}

namespace {

// The type of a file as the shared MIME database describes it untranslated.
QString EnglishTypeOf(const QString& file)
{
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    const QString comment = QMimeDatabase().mimeTypeForFile(file).comment();
    QLocale::setDefault(before);
    return comment;
}

// The text the file list of a file dialog shows in the type column of `name`;
// empty while it shows none.
QString ShownType(const QFileDialog* dialog, const QString& name)
{
    const auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return {};
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r)
        if (model->index(r, 0, root).data().toString() == name)
            return model->index(r, 2, root).data().toString();
    return {};
}

} // namespace

// Every file dialog the program opens speaks Dutch in the Dutch interface,
// the types of the files in its list included: the dialog of the file name of
// the report editor's print to a file (Qt's own print dialog opens it), the
// picture dialog of the workspace background and the program's open and save
// dialogs. The texts each dialog shows are listed in the road's log.
TEST_F(WindowsRoad, EveryFileDialogShowsTheFileTypesInDutch)
{
    if (!QFile::exists(QtTranslationsFolder() + QStringLiteral("/qtbase_nl.qm")))
        GTEST_SKIP() << "Qt's own Dutch texts (qtbase_nl.qm) are missing";
    const QStringList samples = {dir.filePath(QStringLiteral("notes.txt")), dir.filePath(QStringLiteral("notes.rtf")),
                                 dir.filePath(QStringLiteral("photo.jpg"))};
    for (const QString& sample : samples) {
        QFile f(sample);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    StartProgram({job});
    Language(true);

    // What one dialog shows, once its list gives the samples' types; the
    // samples' types in Dutch, none in English.
    QStringList seen;
    const auto check = [&](QFileDialog* dialog, const QString& what, const QStringList& listed) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(dialog);
        dialog->setDirectory(dir.path());
        dialog->setViewMode(QFileDialog::Detail);
        EXPECT_TRUE(WaitFor([&] {
            return std::all_of(listed.begin(), listed.end(), [&](const QString& file) {
                return !ShownType(dialog, QFileInfo(file).fileName()).isEmpty();
            });
        }, 10000));
        Settle();
        const QStringList texts = ShownTexts(dialog);
        seen << what + QStringLiteral(":") << texts;
        SaveShot(Screen(), QStringLiteral("file-dialog-nl-") + what);
        for (const QString& file : listed)
            EXPECT_EQ(ShownType(dialog, QFileInfo(file).fileName()).toStdString(), DutchTypeOf(file).toStdString())
                << file.toStdString();
        // No file of the list shows its type in English (the job and its report too).
        for (const QFileInfo& file : QDir(dir.path()).entryInfoList(QDir::Files)) {
            const QString shown = ShownType(dialog, file.fileName());
            if (!shown.isEmpty() && EnglishTypeOf(file.filePath()) != DutchTypeOf(file.filePath()))
                EXPECT_NE(shown.toStdString(), EnglishTypeOf(file.filePath()).toStdString()) << file.fileName().toStdString();
        }
        dialog->reject();
    };

    // The report editor's print to a file: the file name's "..." button.
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    Settle();
    bool browsed = false;
    OnNextModal([&](QWidget* print) {
        auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* browse = print->findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
        if (printers && browse) {
            for (int i = 0; i < printers->count(); ++i)
                if (printers->itemData(i).isNull() || printers->itemText(i).contains(QStringLiteral("PDF")))
                    printers->setCurrentIndex(i);
            Settle();
            OnNextModal([&](QWidget* chooser) {
                browsed = true;
                check(qobject_cast<QFileDialog*>(chooser), QStringLiteral("print-to-file"), samples);
            });
            browse->click();
        }
        static_cast<QDialog*>(print)->reject();
    });
    EditForm->Afdrukkentekstfile1->trigger();
    ASSERT_TRUE(WaitForNoModal());
    EXPECT_TRUE(browsed) << "no print dialog with a file button";

    // The picture dialog of the workspace background.
    Trigger(QStringLiteral("Achtergrondwerkblad1"));
    ASSERT_TRUE(WaitFor([] { return Werkblad != nullptr && Werkblad->isVisible(); }));
    Werkblad->RadioGroup1->Item(2)->click();
    Settle();
    OnNextModal([&](QWidget* chooser) {
        check(qobject_cast<QFileDialog*>(chooser), QStringLiteral("workspace-picture"), {samples[2]});
    });
    Werkblad->BitBtn1->click();
    ASSERT_TRUE(WaitForNoModal());
    Werkblad->CloseChecked();
    ASSERT_TRUE(WaitFor([] { return Werkblad == nullptr; }));

    // The program's own open and save dialogs.
    for (const auto mode : {TFileChooserRequest::OpenExisting, TFileChooserRequest::Save}) {
        TFileChooserRequest request;
        request.Mode = mode;
        request.NameFilters = {QStringLiteral("* (*)")};
        request.Folder = dir.path();
        const std::unique_ptr<QFileDialog> dialog = CreateFileDialog(request);
        dialog->show();
        check(dialog.get(), mode == TFileChooserRequest::Save ? QStringLiteral("save") : QStringLiteral("open"), samples);
    }
    std::cout << seen.join(QLatin1Char('\n')).toStdString() << std::endl;
}
