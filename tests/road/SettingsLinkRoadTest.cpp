// The user keeps the settings file as a link, and it leads to a job (a link
// made the wrong way round): the program starts with its defaults, says once
// which file and why, and its close, which stores the settings, leaves the
// job as it was.
#include "RoadSupport.h"

#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexAbout.h"
#include "platform/RegistryIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {

class SettingsLinkRoad : public WallJobRoadTest {};

} // namespace

TEST_F(SettingsLinkRoad, ClosingWithTheSettingsFileALinkToAJobLeavesTheJob)
{
    const QString settings = TRegistryIni::FileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
    const QString kept = settings + QStringLiteral(".road-kept");
    QFile::remove(kept);
    const bool hadSettings = QFile::rename(settings, kept);
    ASSERT_TRUE(QFile::link(job, settings));
    const QByteArray before = FileBytes(job);
    ASSERT_FALSE(before.isEmpty());
    // As main does before the first read of a setting.
    TRegistryIni::HoldFileNotices();

    StartProgram();
    // The About box of a start without a job: OK.
    ASSERT_TRUE(WaitFor([] { return AboutBox != nullptr && AboutBox->isVisible(); }));
    Settle();
    SaveShot(Screen(), QStringLiteral("settings-link-start"));
    AboutBox->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return AboutBox == nullptr || !AboutBox->isVisible(); }));

    bool closed = false;
    QObject::connect(form.get(), &TMDIAppForm::Closed, [&closed] { closed = true; });
    form->close();
    ASSERT_TRUE(WaitFor([&closed] { return closed; }));
    Settle();

    EXPECT_EQ(FileBytes(job), before) << "the settings were written into the job";
    EXPECT_TRUE(QFileInfo(settings).isSymLink()) << "the user's link was replaced";
    ASSERT_EQ(messages->Count(), 1);
    const QString said = messages->messages[0].text;
    EXPECT_TRUE(said.startsWith(LoadUIText(3985).arg(settings))) << said.toStdString();
    EXPECT_TRUE(said.contains(QFileInfo(job).canonicalFilePath())) << said.toStdString();

    form.reset();
    QFile::remove(settings);
    if (hadSettings)
        QFile::rename(kept, settings);
}
