// Qt's own file dialog speaks the program's language after a switch: every
// text of it, the types of the files included, whole in its column.
#include "WindowsRoad.h"

#include "app/CalidrexDecla.h"
#include "app/gui/GuiFileChooser.h"
#include "app/gui/StandardDialogTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTreeView>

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
