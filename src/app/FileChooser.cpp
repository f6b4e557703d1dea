/*
 * Keeps one global chooser that every request goes through, and asks before a save overwrites a
 * file other than the one chosen.
 */
#include "app/FileChooser.h"

#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Not deleted here; whoever installs it must keep it alive while it is installed.
IFileChooser* g_chooser = nullptr;
// "The file %1 already exists. Do you want to replace it?"
constexpr int TextReplaceFile = 1592;
} // namespace

IFileChooser* SetFileChooser(IFileChooser* chooser)
{
    IFileChooser* previous = g_chooser;
    g_chooser = chooser;
    return previous;
}

IFileChooser* FileChooser()
{
    return g_chooser;
}

TFileChoice ChooseFile(const TFileChooserRequest& request)
{
    if (!g_chooser)
        return {};
    return g_chooser->ChooseFile(request);
}

bool MayReplaceOtherThanChosen(const QString& FileName, const QString& Chosen)
{
    // The chooser already asked about replacing Chosen, and a file that does not exist needs no
    // question.
    if (FileName == Chosen || !QFileInfo::exists(FileName))
        return true;
    const QString question = LoadUIText(TextReplaceFile).arg(QDir::toNativeSeparators(FileName));
    return PlainMessageDlg(question, mtConfirmation, mbYes | mbNo, mbNo) == mrYes;
}
