// A job file given on the command line.
#include "MainWindowSupport.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "app/ResourceLocalizer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>

namespace {

// A job of three layers written to `path`; the job in memory is new again afterwards.
void WriteJob(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    LayerCount = 3;
    LayerThickness[2] = 0.25;
    ASSERT_TRUE(Write1DJobFile(path));
    InitializeJobData();
    ASSERT_EQ(LayerCount, 1);
}

} // namespace

TEST_F(MainWindowTest, JobOnTheCommandLineIsLoadedAndTheAboutBoxStaysAway)
{
    Count(QStringLiteral("About1Click"));
    // Any letter case of the extension; the path itself is used as given.
    const QString path = TestUserFolder() + QStringLiteral("/My Jobs/Wall one.CALIDREX");
    WriteJob(path);

    Start({QStringLiteral("calidrex"), path});
    EXPECT_EQ(JobFileName, path);
    EXPECT_EQ(LayerCount, 3);
    EXPECT_DOUBLE_EQ(LayerThickness[2], 0.25);
    EXPECT_EQ(form->windowTitle(), MainCaptionPrefix() + QStringLiteral("1- ") + T(738) +
                                       QStringLiteral("   (64 bits)  ") + path);
    EXPECT_EQ(form->Label5->text(), QStringLiteral("1- dimensional geometry  "));
    EXPECT_EQ(messages->Count(), 0) << "nothing shows before the main window";

    // The message comes over the shown main window, once, with an OK button.
    ShowAndActivate();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(60) + path);
    EXPECT_EQ(messages->messages[0].type, mtInformation);
    EXPECT_EQ(messages->messages[0].buttons, TMsgDlgButtons(mbOK));
    EXPECT_FALSE(messages->messages[0].localized);
    EXPECT_EQ(calls[QStringLiteral("About1Click")], 0);
    form->FormActivate();
    ProcessEvents();
    EXPECT_EQ(messages->Count(), 1);
}

TEST_F(MainWindowTest, CommandLineWithoutAReadableJobGivesANewUntitledJob)
{
    const QString folder = TestUserFolder() + QStringLiteral("/args");
    QDir().mkpath(folder + QStringLiteral("/folder.Calidrex"));
    WriteJob(folder + QStringLiteral("/job.Calidrex3D"));
    {
        QFile bad(folder + QStringLiteral("/bad.Calidrex"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("this is\r\nno job\r\n");
    }
    struct Case {
        QString argument;
        int readerMessage; // 0: none
    };
    const Case cases[] = {
        {folder + QStringLiteral("/missing.Calidrex"), 0},
        // Read as a three-dimensional job, which this one is not; a plain build says it
        // reads one-dimensional jobs only.
        {folder + QStringLiteral("/job.Calidrex3D"), Features3DEnabled ? 654 : 1411},
        {folder + QStringLiteral("/folder.Calidrex"), 0},
        {folder + QStringLiteral("/bad.Calidrex"), 654},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        Count(QStringLiteral("About1Click"));
        calls.clear();
        messages->Clear();
        StartupAboutDone = false;
        Start({QStringLiteral("calidrex"), c.argument});
        EXPECT_EQ(JobFileName, QString());
        EXPECT_EQ(LayerCount, 1);
        EXPECT_EQ(form->windowTitle(), MainCaptionPrefix() + WordSizeText());
        EXPECT_FALSE(messages->Has(60));
        EXPECT_EQ(messages->Count(), c.readerMessage ? 1 : 0);
        if (c.readerMessage) {
            EXPECT_TRUE(messages->Has(c.readerMessage));
        }
        ShowAndActivate();
        EXPECT_EQ(calls[QStringLiteral("About1Click")], 1);
        form.reset();
    }
}
