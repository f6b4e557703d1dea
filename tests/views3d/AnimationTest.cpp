// Animations of the 3D picture window: turning the eye point, stepping through
// the output times, the animated GIF and the single pass over the tabs.

#include "Model3DFixture.h"

#include "MessageRecorder.h"
#include "NoFileGrowth.h"
#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "views3d/gui/Animation3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace {

// Each test starts from a fresh 3×3×3 box model with four temperature rows, a job file inside a
// temporary folder, and a GIF opener that only records paths. Window widgets are reached by object
// name, and timer slots are called directly rather than waited for.
class AnimationTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetView3D();
        MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.2);
        // Three output times: tabs 0 to 3.
        SetTemperatures3D(4, [](double x, double, double z, int row) { return 20 + row * 150 * (x + z); });
        // Rows 1 to 3 get 15, 30 and 60. Row 0 keeps its own time and is the first tab.
        OutputTimes[1] = 15;
        OutputTimes[2] = 30;
        OutputTimes[3] = 60;
        // The job file must lie in the temporary folder, because the GIF is written beside it as
        // the job file name plus ".gif".
        ASSERT_TRUE(folder.isValid());
        JobFileName = folder.filePath(QStringLiteral("Wall.Calidrex3D"));
        // Recording the path and reporting success lets a Yes answer be checked without starting a
        // viewer. Tests can swap in an opener that fails.
        SetGifOpener([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    void TearDown() override
    {
        delete PlotGeometrie3D;
        // Clearing the opener stops the lambda, which holds this fixture's `this`, from being
        // called after the fixture is gone.
        SetGifOpener({});
    }
    // Sets what is plotted before the window is created and gives it a fixed size. It then runs
    // one Timer1Timer between two event passes, so pending events and that slot's work are done
    // before a test reads any widget.
    TPlotGeometrie3D& Open(bool temperatures)
    {
        PlotTemperatures3D = temperatures;
        TPlotGeometrie3D* w = OpenPlotGeometrie3D();
        w->resize(900, 680);
        QApplication::processEvents();
        w->Timer1Timer();
        QApplication::processEvents();
        return *w;
    }
    // A missing child fails the test with its name but still returns null, so a caller that
    // dereferences it will crash.
    template <class T>
    static T* Find(TPlotGeometrie3D& w, const char* name)
    {
        T* child = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QTemporaryDir folder;
    QStringList opened;
};

TEST_F(AnimationTest, TimeAnimationCyclesThroughEveryTab)
{
    TPlotGeometrie3D& w = Open(true);
    auto* time = Find<QToolButton>(w, "SpeedButton1");
    ASSERT_TRUE(time->isVisibleTo(&w));
    EXPECT_FALSE(Find<QSlider>(w, "TrackBar1")->isEnabled());
    // The speed slider is enabled only while the time animation runs.
    time->click();
    EXPECT_TRUE(w.Animation->Running());
    EXPECT_TRUE(Find<QSlider>(w, "TrackBar1")->isEnabled());
    std::vector<int> shown;
    // The first tick shows tab 0 rather than moving on. Each later tick steps one tab and wraps
    // from 3 back to 0, so nine ticks give two full rounds plus tab 0.
    for (int tick = 0; tick < 9; ++tick) {
        w.Animation->Timer2Timer();
        shown.push_back(w.TabSet1->currentIndex());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
    // The output-time list follows the tabs and chooses them.
    auto* times = Find<QComboBox>(w, "ComboBox1");
    EXPECT_EQ(times->currentIndex(), 0);
    // List entries and tabs share one index, so choosing entry 2 shows tab 2.
    times->setCurrentIndex(2);
    EXPECT_EQ(w.TabSet1->currentIndex(), 2);
    time->click();
    EXPECT_FALSE(w.Animation->Running());
    EXPECT_FALSE(Find<QSlider>(w, "TrackBar1")->isEnabled());
    // GifAnimatie is not set here, so stopping the run writes no file.
    EXPECT_FALSE(QFile::exists(AnimatedGifFileName())); // no GIF was asked for
}

// Edit[4], Edit[5] and Edit[6] hold the eye point's X, Y and Z. Each RotationTimer tick turns the
// chosen pair by π/30, that is 6°. For the start (3, 4), r = 5 and the angle is 53.13°. After
// three ticks the angle is 71.13°, giving Y ≈ 1.617 and Z ≈ 4.731.
TEST_F(AnimationTest, RotationTurnsTheEyePointSixDegreesATick)
{
    TPlotGeometrie3D& w = Open(false);
    struct Case {
        const char* button;
        int a, b;       // the two eye fields turned
        double x, y;    // their start
    } cases[] = {
        {"SpeedButton27", 5, 6, 3, 4},  // about X: Y and Z
        {"SpeedButton2", 4, 6, -3, 0},  // about Y: X and Z, on the negative side
        {"SpeedButton3", 4, 5, 0, 5},   // about Z: X and Y, on the axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        w.Edit[c.a]->setText(QString::number(c.x, 'f', 3));
        w.Edit[c.b]->setText(QString::number(c.y, 'f', 3));
        auto* button = Find<QToolButton>(w, c.button);
        button->click();
        const double r = std::hypot(c.x, c.y);
        double angle = std::atan2(c.y, c.x);
        for (int tick = 1; tick <= 3; ++tick) {
            // Maps each case to its axis: a turned field 5 means axis 0 (X), a field 6 in the
            // second place means axis 1 (Y), and otherwise axis 2 (Z).
            w.Animation->RotationTimer(c.a == 5 ? 0 : c.b == 6 ? 1 : 2);
            angle += M_PI / 30;
            // The fields are set with three decimals, so 0.0006 allows for rounding to 0.001.
            EXPECT_NEAR(w.Edit[c.a]->text().toDouble(), r * std::cos(angle), 0.0006);
            EXPECT_NEAR(w.Edit[c.b]->text().toDouble(), r * std::sin(angle), 0.0006);
        }
        // The rotation updates both the edit fields and the global EyePoint3D. Eye components are
        // indexed from 0 as field number minus 4.
        const double eye[3] = {EyePoint3D.x, EyePoint3D.y, EyePoint3D.z};
        EXPECT_NEAR(eye[c.a - 4], r * std::cos(angle), 0.0006);
        EXPECT_NEAR(eye[c.b - 4], r * std::sin(angle), 0.0006);
        EXPECT_TRUE(ViewFlags3D[12]);
        // A second click stops the rotation, so each case starts with none running.
        button->click();
    }
    EXPECT_FALSE(Find<QSlider>(w, "TrackBar1")->isEnabled());
}

// The slider value becomes the frame delay. GIF stores delays in hundredths of a second, so 500 is
// written as 50 and read back as 500 ms. There are five frames: one for the press and one for each
// of tabs 0 to 3.
TEST_F(AnimationTest, GifHoldsThePressAndEveryTabWithOneDelay)
{
    struct Case {
        int speed;
        int delayMs; // hundredths of a second, as read back in milliseconds
    } cases[] = {{500, 500}, {1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Model3D.GifAnimatie = true;
        TPlotGeometrie3D& w = Open(true);
        ASSERT_TRUE(Find<QCheckBox>(w, "CheckBox1")->isChecked());
        Find<QSlider>(w, "TrackBar1")->setValue(c.speed);
        MessageRecorder recorder;
        // Answering No to the question after the run keeps the opener unused.
        recorder.Answer(mrNo);
        Find<QToolButton>(w, "SpeedButton1")->click();
        // The limit of six ticks ends the loop even if the run never stops by itself.
        for (int tick = 0; tick < 6 && w.Animation->Running(); ++tick)
            w.Animation->Timer2Timer();
        // The run stopped by itself after the last tab and asked once.
        EXPECT_FALSE(w.Animation->Running());
        EXPECT_EQ(w.TabSet1->currentIndex(), 3);
        ASSERT_EQ(recorder.Count(), 1);
        EXPECT_EQ(recorder.messages[0].text, LoadUIText(1053));
        EXPECT_TRUE(opened.isEmpty());

        const QString gif = folder.filePath(QStringLiteral("Wall.Calidrex3D.gif"));
        ASSERT_EQ(AnimatedGifFileName(), gif);
        QImageReader reader(gif);
        ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
        EXPECT_EQ(reader.imageCount(), 5);
        // QImageReader reports -1 for an animation that loops forever.
        EXPECT_EQ(reader.loopCount(), -1); // without end
        int frames = 0;
        QImage first, last;
        while (reader.canRead()) {
            const QImage frame = reader.read();
            ASSERT_FALSE(frame.isNull());
            EXPECT_EQ(frame.size(), w.Picture().size());
            EXPECT_EQ(reader.nextImageDelay(), c.delayMs);
            (frames == 0 ? first : last) = frame;
            ++frames;
        }
        EXPECT_EQ(frames, 5);
        EXPECT_NE(first, last); // the 0 min picture differs from the last output time
        // The run has ended and its button is up: one press starts the next
        // run, whose GIF is written when it is released.
        QFile::remove(gif);
        auto* time = Find<QToolButton>(w, "SpeedButton1");
        EXPECT_FALSE(time->isChecked());
        EXPECT_FALSE(QFile::exists(gif));
        time->click();
        EXPECT_TRUE(w.Animation->Running());
        time->click();
        EXPECT_FALSE(w.Animation->Running());
        EXPECT_TRUE(QFile::exists(gif));
        // A new window is opened for each case, so the next one starts from tab 0 with its own
        // speed.
        delete PlotGeometrie3D;
    }
}

TEST_F(AnimationTest, YesOpensTheGifByItsPath)
{
    Model3D.GifAnimatie = true;
    TPlotGeometrie3D& w = Open(true);
    MessageRecorder recorder;
    recorder.Answer(mrYes);
    Find<QToolButton>(w, "SpeedButton1")->click();
    for (int tick = 0; tick < 6 && w.Animation->Running(); ++tick)
        w.Animation->Timer2Timer();
    // A Yes answer hands the opener the full path of the GIF.
    EXPECT_EQ(opened, QStringList{folder.filePath(QStringLiteral("Wall.Calidrex3D.gif"))});
    // An opener that fails is reported with the file's path.
    SetGifOpener([](const QString&) { return false; });
    recorder.Clear();
    recorder.Answer(mrYes);
    ASSERT_FALSE(Find<QToolButton>(w, "SpeedButton1")->isChecked()); // up after the run
    Find<QToolButton>(w, "SpeedButton1")->click(); // down: a new run from tab 0
    for (int tick = 0; tick < 6 && w.Animation->Running(); ++tick)
        w.Animation->Timer2Timer();
    // There is one question and then, after the failed open, one error message.
    ASSERT_EQ(recorder.Count(), 2);
    EXPECT_EQ(recorder.messages[1].type, mtError);
    EXPECT_TRUE(recorder.messages[1].text.contains(AnimatedGifFileName()));
}

// A GIF that cannot be written is reported as a write failure naming the file
// and the reason (as the system says it); nothing is offered to be shown.
TEST_F(AnimationTest, GifThatCannotBeWrittenIsReported)
{
    struct Case {
        const char* name;
        const char* job; // in the test folder
        std::function<void(const QString&)> prepare;
        const char* reason;
    };
    // The three cases cover a missing subfolder, a subfolder without write permission, and a
    // file-size limit active while the frames are written.
    const Case cases[] = {
        {"folder not there", "missing/Wall.Calidrex3D", [](const QString&) {}, "No such file or directory"},
        {"read-only folder", "locked/Wall.Calidrex3D",
         [](const QString& folder) {
             QDir(folder).mkdir(QStringLiteral("locked"));
             // The owner keeps only read and execute, so no file can be created inside.
             QFile::setPermissions(folder + QStringLiteral("/locked"), QFile::ReadOwner | QFile::ExeOwner);
         },
         "Permission denied"},
        {"file size limit", "Wall.Calidrex3D", [](const QString&) {}, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(folder.path());
        // Skips the case when the folder is still writable, which happens when running as
        // superuser.
        if (std::string(c.reason) == "Permission denied" && QFileInfo(folder.filePath(QStringLiteral("locked"))).isWritable())
            continue; // the superuser writes anyway
        Model3D.GifAnimatie = true;
        JobFileName = folder.filePath(QString::fromLatin1(c.job));
        TPlotGeometrie3D& w = Open(true);
        MessageRecorder recorder;
        recorder.Answer(mrYes);
        Find<QToolButton>(w, "SpeedButton1")->click();
        {
            // The NoFileGrowth guard lives only for the ticks, so the limit is lifted before the
            // checks and the next case.
            std::optional<NoFileGrowth> limit;
            if (std::string(c.name) == "file size limit")
                limit.emplace(100);
            for (int tick = 0; tick < 6 && w.Animation->Running(); ++tick)
                w.Animation->Timer2Timer();
        }
        ASSERT_EQ(recorder.Count(), 1); // no question about a file that is not there
        EXPECT_EQ(recorder.messages[0].type, mtError);
        // For the missing folder this gives text 1532, then ".../missing/Wall.Calidrex3D.gif",
        // then ": No such file or directory".
        EXPECT_EQ(recorder.messages[0].text,
                  LoadUIText(1532) + JobFileName + QStringLiteral(".gif: ") + QLatin1String(c.reason));
        EXPECT_FALSE(recorder.messages[0].text.contains(LoadUIText(1055)));
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(JobFileName + QStringLiteral(".gif"))) << "a part of the file stays";
        delete PlotGeometrie3D;
    }
    // Restores write permission so the temporary folder and its contents can be removed.
    QFile::setPermissions(folder.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Started from tab 2, the pass still begins at tab 0. The fifth tick finds tab 3 already reached
// and releases the button, which ends the loop.
TEST_F(AnimationTest, SinglePassShowsEachTabOnceThenPopsUp)
{
    TPlotGeometrie3D& w = Open(true);
    auto* pass = Find<QToolButton>(w, "SpeedButton29");
    w.TabSet1->setCurrentIndex(2);
    pass->click();
    std::vector<int> shown;
    for (int tick = 0; tick < 6 && pass->isChecked(); ++tick) {
        w.Animation->Timer7Timer();
        shown.push_back(w.TabSet1->currentIndex());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 3}));
    EXPECT_FALSE(pass->isChecked());
}

TEST_F(AnimationTest, WithTwoTabsOnlyTheSinglePassIsThereAndPopsUpAtOnce)
{
    // Two rows give only two tabs, row 0 and a single output time.
    SetTemperatures3D(2, [](double x, double, double, int row) { return 20 + row * x; });
    TPlotGeometrie3D& w = Open(true);
    ASSERT_EQ(w.TabSet1->count(), 2);
    EXPECT_FALSE(Find<QToolButton>(w, "SpeedButton1")->isVisibleTo(&w));
    EXPECT_FALSE(Find<QCheckBox>(w, "CheckBox1")->isVisibleTo(&w));
    auto* pass = Find<QToolButton>(w, "SpeedButton29");
    pass->click();
    EXPECT_FALSE(pass->isChecked());
}

// The window is shown and events processed before each grab, so the saved pictures show the state
// after the ticks. Images go to the CALIDREX_GALLERY_DIR folder, which is created if needed.
TEST_F(AnimationTest, GalleryFramesOfEachAnimation)
{
    const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(gallery);
    TPlotGeometrie3D& w = Open(true);
    w.show();
    Find<QToolButton>(w, "SpeedButton1")->click();
    for (int tick = 0; tick < 3; ++tick)
        w.Animation->Timer2Timer();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(gallery + QStringLiteral("/animation-time.png")));
    Find<QToolButton>(w, "SpeedButton3")->click();
    for (int tick = 0; tick < 8; ++tick)
        w.Animation->RotationTimer(TAnimation3D::AxisZ);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(gallery + QStringLiteral("/animation-rotation.png")));
    // The second click on SpeedButton3 stops the rotation before the single pass starts.
    Find<QToolButton>(w, "SpeedButton3")->click();
    Find<QToolButton>(w, "SpeedButton29")->click();
    for (int tick = 0; tick < 2; ++tick)
        w.Animation->Timer7Timer();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(gallery + QStringLiteral("/animation-single-pass.png")));
}

} // namespace
