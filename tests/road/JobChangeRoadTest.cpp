// Another job in place of the one in memory (Open, New): the windows of the old
// job never write into the new one.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile3D.h"
#include "app/Settings.h"
#include "editors/LayerFormWidgets.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

class JobChangeRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Features3DEnabled);
        // Job A is the column as it is; job B the column with other properties
        // of both categories, written by the program's own writer.
        jobA = dir.filePath(QStringLiteral("A.Calidrex3D"));
        jobB = dir.filePath(QStringLiteral("B.Calidrex3D"));
        ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), jobA));
        ASSERT_TRUE(Read3DJobFile(jobA));
        TData3D& m = Model3D;
        m.LabdaN[1] = 1;
        m.Labda[1] = {{}, {0.0, 1.5}};
        m.SWN[1] = 1;
        m.SW[1] = {{}, {0.0, 100.0}};
        m.SM[1] = 100.0;
        m.StartTemp[1] = 0.0;
        m.SM[2] = 7800.0;
        m.StartTemp[2] = 12.0;
        ASSERT_TRUE(Write3DJobFile(jobB));
        opened = FileBytes(jobB);
        ASSERT_FALSE(opened.isEmpty());
        ASSERT_NE(opened, FileBytes(jobA));
        InitializeJobData();
        WriteDimensionSetting(true);
    }

    void Open(const QString& job)
    {
        files.choices.push_back(job);
        files.filters.push_back(2);
        Trigger(QStringLiteral("OpenItem"));
        ASSERT_EQ(JobFileName, job);
    }

    // The geometry window as the user finds it: the one still open, else a new one.
    TGeometrie3D* GeometryWindow()
    {
        if (!Geometrie3D)
            Trigger(QStringLiteral("GroothedenLagen"));
        return Geometrie3D;
    }

    // Activates the geometry window and clicks its Y-direction, Category 2 (when
    // there is one) and Category 1 tabs.
    void ClickThrough(TGeometrie3D* window, const QString& shot)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_TRUE(frame);
        form->Workspace->setActiveSubWindow(frame);
        Settle();
        ClickTab(window->TabControl2, 1);
        if (window->TabControl1->count() >= 2) // a new job has one category
            ClickTab(window->TabControl1, 1);
        ClickTab(window->TabControl1, 0);
        SaveShot(Screen(), shot);
    }

    QByteArray SaveAs(const QString& name)
    {
        const QString path = dir.filePath(name);
        files.choices.push_back(path);
        files.filters.push_back(2);
        Trigger(QStringLiteral("BewaarAls1"));
        return FileBytes(path);
    }

    QTemporaryDir dir;
    QString jobA, jobB;
    QByteArray opened;
};

} // namespace

TEST_F(JobChangeRoad, WindowsOfTheOldJobLeaveTheOpenedJobAsItWasRead)
{
    StartProgram();
    ASSERT_TRUE(Mode3D);
    Open(jobA);
    // Saved unchanged, the job is the same file (one of its categories has no description).
    EXPECT_EQ(SaveAs(QStringLiteral("A-saved.Calidrex3D")), FileBytes(jobA));
    ASSERT_TRUE(GeometryWindow());
    Settle();
    SaveShot(Screen(), QStringLiteral("job-change-a"));

    Open(jobB);
    TGeometrie3D* window = GeometryWindow();
    ASSERT_TRUE(window);
    // The window shows job B: the density of category 1.
    ClickThrough(window, QStringLiteral("job-change-b"));
    EXPECT_DOUBLE_EQ(window->MaskEdit3->Value(), 100.0);
    EXPECT_EQ(SaveAs(QStringLiteral("B-saved.Calidrex3D")), opened) << "job B changed on its way through the window";
}

TEST_F(JobChangeRoad, WindowsOfTheOldJobLeaveANewJobAsNew)
{
    StartProgram();
    Open(jobB);
    ASSERT_TRUE(GeometryWindow());
    Settle();

    Trigger(QStringLiteral("Nieuwprobleem1"));
    ASSERT_TRUE(messages->Has(81));
    const QByteArray fresh = SaveAs(QStringLiteral("new.Calidrex3D"));
    ASSERT_FALSE(fresh.isEmpty());
    TGeometrie3D* window = GeometryWindow();
    ASSERT_TRUE(window);
    ClickThrough(window, QStringLiteral("job-change-new"));
    EXPECT_EQ(SaveAs(QStringLiteral("new-saved.Calidrex3D")), fresh) << "the new job changed on its way through the window";
}
