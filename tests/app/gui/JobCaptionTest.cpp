// The main window's caption for a job: one form, whichever command named it.
#include "FileCommandsSupport.h"

#include "app/ResourceLocalizer.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>

namespace {

// The caption of a one-dimensional job at `path`, written out.
QString OneDimensionalJobCaption(const QString& path)
{
    return MainCaptionPrefix() + QStringLiteral("1- ") + LoadUIText(738) + QStringLiteral("   (64 bits)  ") + path;
}

} // namespace

// A job named on the command line relative to the working folder shows its whole
// path, and keeps that caption through Save, the language switch and Open; Save
// As shows the new path the same way.
TEST_F(FileCommandsTest, EveryCommandThatNamesTheJobGivesItTheSameCaption)
{
    const QString job = Path(QStringLiteral("A.Calidrex"));
    WriteJob(job, 3);
    const QString relative = QDir::current().relativeFilePath(job);
    ASSERT_TRUE(QFileInfo(relative).isRelative());
    Start({QStringLiteral("calidrex"), relative});
    ASSERT_EQ(LayerCount, 3);
    const QString caption = OneDimensionalJobCaption(job);
    EXPECT_EQ(form->windowTitle().toStdString(), caption.toStdString()) << "command line";

    form->SaveBtn->click();
    EXPECT_EQ(form->windowTitle().toStdString(), caption.toStdString()) << "Save";
    form->UitvoerNEDERLANDS1->trigger();
    form->UitvoerNEDERLANDS1->trigger();
    EXPECT_EQ(form->windowTitle().toStdString(), caption.toStdString()) << "language switched and back";

    const QString other = Path(QStringLiteral("B.Calidrex"));
    chooser->Choose(other);
    form->BewaarAls1->trigger();
    EXPECT_EQ(form->windowTitle().toStdString(), OneDimensionalJobCaption(other).toStdString()) << "Save As";

    chooser->Choose(job);
    form->OpenItem->trigger();
    EXPECT_EQ(form->windowTitle().toStdString(), caption.toStdString()) << "Open";
}
