// The plot-options dialog of the 3D picture and what it writes into the model,
// the view globals and the settings.

#include "Model3DFixture.h"

#include "MessageRecorder.h"
#include "app/CalidrexDecla.h"
#include "app/JobFile3D.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "platform/RegistryIni.h"
#include "views3d/PlotOptions3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "views3d/gui/CalidrexZichtKnopen.h"

#include <QApplication>
#include <QGroupBox>
#include <QEvent>
#include <QAction>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PlotOptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetView3D();
        MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.5, 3);
        PlotTemperatures3D = false;
        RegisterPlotGeometrie3D(); // the picture window's hooks, the options dialog's among them
        // Nothing stored by an earlier test.
        TRegistryIni settings(SettingsKey);
        for (const QString& section : settings.ReadSections())
            settings.EraseSection(section);
    }
    void TearDown() override
    {
        delete CalidrexZichtBareKnopen;
        delete PlotGeometrie3D;
    }
    TCalidrexZichtBareKnopen& Dialog()
    {
        TCalidrexZichtBareKnopen* d = OpenCalidrexZichtBareKnopen();
        QApplication::processEvents();
        return *d;
    }
    template <class T>
    static T* Find(QWidget& w, const char* name)
    {
        T* child = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static int Marked()
    {
        return int(std::count(Model3D.TekenenKnopen.begin(), Model3D.TekenenKnopen.end(), true));
    }
};

TEST_F(PlotOptionsTest, OuterPeripheryMarksEveryNodeButTheCentre)
{
    TCalidrexZichtBareKnopen& d = Dialog();
    auto* indications = Find<QCheckBox>(d, "CheckBox2");
    auto* periphery = Find<QCheckBox>(d, "CheckBox5");
    if (!indications->isChecked())
        indications->click();
    if (periphery->isChecked())
        periphery->click();
    EXPECT_EQ(Marked(), 27);
    EXPECT_FALSE(Find<QCheckBox>(d, "CheckBox4")->isChecked()); // no grid lines with the indications
    periphery->click();
    EXPECT_TRUE(Model3D.AlleenBuitenOmtrek);
    EXPECT_EQ(Find<QComboBox>(d, "ComboBox2")->currentIndex(), 6);
    EXPECT_EQ(Marked(), 26);
    EXPECT_FALSE(Model3D.TekenenKnopen[13]); // node 14, the centre
    EXPECT_FALSE(Model3D.SelectieKnopen);
}

TEST_F(PlotOptionsTest, OuterFacesMarkTheirNodes)
{
    Model3D.KnoopnummersIndicatie = true;
    Model3D.VlakBuitenOmtrek = true;
    // Face: nodes (i, j, k) 0-based on it, from the node numbering X outermost, Z fastest.
    struct Case { int face; std::vector<int> nodes; } cases[] = {
        {0, {1, 4, 7, 10, 13, 16, 19, 22, 25}},   // first Z
        {3, {7, 8, 9, 16, 17, 18, 25, 26, 27}},   // last Y
        {5, {19, 20, 21, 22, 23, 24, 25, 26, 27}}, // last X
    };
    for (const Case& c : cases) {
        Model3D.VlakNrContourlijnen = c.face;
        MarkIndicatedNodes3D();
        std::vector<int> marked;
        for (size_t n = 0; n < Model3D.TekenenKnopen.size(); ++n)
            if (Model3D.TekenenKnopen[n])
                marked.push_back(int(n) + 1);
        EXPECT_EQ(marked, c.nodes) << c.face;
    }
    Model3D.KnoopnummersIndicatie = false;
    MarkIndicatedNodes3D();
    EXPECT_EQ(Marked(), 0);
}

TEST_F(PlotOptionsTest, HalfWayPutsTheMiddleIntoBothCells)
{
    TCalidrexZichtBareKnopen& d = Dialog();
    auto* axis = Find<QComboBox>(d, "ComboBox1");
    auto* grid = Find<QTableWidget>(d, "StringGrid1");
    EXPECT_EQ(grid->item(0, 0)->text(), LoadUIText(887));
    axis->setCurrentIndex(2);
    EXPECT_EQ(Model3D.KeuzePlotVlak, 2);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Z-") + LoadUIText(887));
    Find<QCheckBox>(d, "CheckBox14")->click();
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("0.250"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("0.250"));
    MessageRecorder recorder;
    Find<QPushButton>(d, "BitBtn5")->click();
    EXPECT_EQ(recorder.Count(), 0); // equal limits are allowed
    EXPECT_DOUBLE_EQ(Model3D.MinZPlotVlak, 0.25);
    EXPECT_DOUBLE_EQ(Model3D.MaxZPlotVlak, 0.25);
    EXPECT_EQ(Model3D.VlakNrContourlijnen, 6);
    // Unchecked: the model's extent again.
    Find<QCheckBox>(d, "CheckBox14")->click();
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("0.000"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("0.500"));
}

TEST_F(PlotOptionsTest, SectionCellsKeepOnlyNumberCharactersAndWrongLimitsAreReported)
{
    TCalidrexZichtBareKnopen& d = Dialog();
    auto* grid = Find<QTableWidget>(d, "StringGrid1");
    grid->item(1, 1)->setText(QStringLiteral("1a"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("1"));
    struct Case { const char* low; const char* high; std::vector<int> texts; } cases[] = {
        {"0.1", "0.3", {}},
        {"-0.1", "0.3", {888}},
        {"0.3", "0.1", {899}},
        {"0.5", "0.45", {888, 899}}, // above the model's 0.4 and in the wrong order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        grid->item(1, 1)->setText(QString::fromLatin1(c.low));
        grid->item(1, 2)->setText(QString::fromLatin1(c.high));
        MessageRecorder recorder;
        Find<QPushButton>(d, "BitBtn5")->click();
        ASSERT_EQ(recorder.Count(), int(c.texts.size()));
        for (size_t m = 0; m < c.texts.size(); ++m)
            EXPECT_EQ(recorder.messages[m].text, LoadUIText(c.texts[m]));
        // Stored and drawn all the same.
        EXPECT_DOUBLE_EQ(Model3D.MinXPlotVlak, QString::fromLatin1(c.low).toDouble());
        EXPECT_DOUBLE_EQ(Model3D.MaxXPlotVlak, QString::fromLatin1(c.high).toDouble());
    }
}

// A section cell still showing the limit it was given (to three decimals)
// holds that limit; a limit typed on the body's end is on it, also where the
// blocks' lengths add up a rounding below (0.1 + 0.7 m).
TEST_F(PlotOptionsTest, LimitsShownUnchangedAreTheLimitsGiven)
{
    MakeBoxModel3D(3, 3, 3, 0.1 + 0.7, 0.3, 0.4326, 3);
    TCalidrexZichtBareKnopen& d = Dialog();
    auto* axis = Find<QComboBox>(d, "ComboBox1");
    auto* grid = Find<QTableWidget>(d, "StringGrid1");
    for (const int a : {0, 2}) {
        SCOPED_TRACE(a);
        axis->setCurrentIndex(a);
        ASSERT_EQ(grid->item(1, 2)->text(), a == 0 ? QStringLiteral("0.800") : QStringLiteral("0.433"));
        MessageRecorder recorder;
        Find<QPushButton>(d, "BitBtn5")->click();
        EXPECT_EQ(recorder.Count(), 0);
        EXPECT_EQ(SectionMax3D(a), ModelMax3D(a));
        EXPECT_EQ(SectionMin3D(a), 0.0);
    }
    axis->setCurrentIndex(0);
    grid->item(1, 2)->setText(QStringLiteral("0.8"));
    MessageRecorder recorder;
    Find<QPushButton>(d, "BitBtn5")->click();
    EXPECT_EQ(recorder.Count(), 0);
    EXPECT_EQ(Model3D.MaxXPlotVlak, 0.8);
}

TEST_F(PlotOptionsTest, VisibleListsAndTheirRefusals)
{
    TCalidrexZichtBareKnopen& d = Dialog();
    EXPECT_EQ(Find<QLineEdit>(d, "Edit1")->text(), QStringLiteral("1-27"));
    EXPECT_EQ(Find<QLineEdit>(d, "Edit2")->text(), QStringLiteral("1-3"));
    Find<QLineEdit>(d, "Edit1")->setText(QStringLiteral("3,4,7-10,2"));
    Find<QPushButton>(d, "BitBtn1")->click();
    std::vector<int> shown;
    for (size_t n = 0; n < Model3D.TekenenKnopen.size(); ++n)
        if (Model3D.TekenenKnopen[n])
            shown.push_back(int(n) + 1);
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 7, 8, 9, 10}));
    EXPECT_TRUE(Model3D.SelectieKnopen);
    EXPECT_EQ(Model3D.KeuzePlotVlak, -1);

    // A refused list keeps the nodes shown.
    MessageRecorder recorder;
    Find<QLineEdit>(d, "Edit1")->setText(QStringLiteral("1-28"));
    Find<QPushButton>(d, "BitBtn1")->click();
    ASSERT_EQ(recorder.Count(), 1);
    EXPECT_EQ(recorder.messages[0].text, LoadUIText(793) + QStringLiteral(" <= 27"));
    EXPECT_EQ(Marked(), 7);

    Find<QLineEdit>(d, "Edit2")->setText(QStringLiteral("3"));
    Find<QPushButton>(d, "BitBtn4")->click();
    EXPECT_EQ(Model3D.TekenenCategorie, (std::vector<bool>{false, false, true}));
}

// A refused list changes nothing: the selection shown before stays, and so
// does the job (its file and its changed mark).
TEST_F(PlotOptionsTest, ARefusedListLeavesTheJobAsItWas)
{
    struct Case {
        const char* list;
        const char* edit;
        const char* button;
    };
    const Case cases[] = {
        {"nodes with a comma at the end", "Edit1", "BitBtn1"},
        {"nodes past the last", "Edit1", "BitBtn1"},
        {"categories past the last", "Edit2", "BitBtn4"},
    };
    const char* texts[] = {"1-5,", "1-28", "1-4"};
    JobFileName = UntitledJobName;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.list);
        TCalidrexZichtBareKnopen& d = Dialog();
        // A selection of the user's first: categories 1 and 3, a section along Y.
        Find<QLineEdit>(d, "Edit2")->setText(QStringLiteral("1,3"));
        Find<QPushButton>(d, "BitBtn4")->click();
        Find<QComboBox>(d, "ComboBox1")->setCurrentIndex(2);
        JobModified = false;
        const QByteArray before = Compose3DJobFile();
        const std::vector<bool> categories = Model3D.TekenenCategorie, nodes = Model3D.TekenenKnopen;
        const bool selected = Model3D.SelectieKnopen;
        const int plane = Model3D.KeuzePlotVlak;

        MessageRecorder recorder;
        Find<QLineEdit>(d, c.edit)->setText(QString::fromLatin1(texts[i]));
        Find<QPushButton>(d, c.button)->click();
        EXPECT_EQ(recorder.Count(), 1);
        EXPECT_EQ(Compose3DJobFile(), before);
        EXPECT_FALSE(JobModified);
        EXPECT_EQ(Model3D.TekenenCategorie, categories);
        EXPECT_EQ(Model3D.TekenenKnopen, nodes);
        EXPECT_EQ(Model3D.SelectieKnopen, selected);
        EXPECT_EQ(Model3D.KeuzePlotVlak, plane);
        delete CalidrexZichtBareKnopen;
    }
}

TEST_F(PlotOptionsTest, OneCategoryMakesTheListReadOnly)
{
    MakeBoxModel3D(3, 3, 3, 0.4, 0.3, 0.5, 1);
    TCalidrexZichtBareKnopen& d = Dialog();
    auto* list = Find<QLineEdit>(d, "Edit2");
    EXPECT_TRUE(list->isReadOnly());
    EXPECT_EQ(list->text(), LoadUIText(916));
}

TEST_F(PlotOptionsTest, ReversedAxesTurnTheRotationVector)
{
    TCalidrexZichtBareKnopen& d = Dialog();
    struct Case { const char* box; VectorType rotation; } cases[] = {
        {"CheckBox8", {-1, -1, 1}}, // X reversed
        {"CheckBox9", {-1, 1, 1}},  // and Y
        {"CheckBox7", {-1, 1, -1}}, // and Z
    };
    EXPECT_EQ(RotationVector3D, (VectorType{1, -1, 1}));
    for (const Case& c : cases) {
        Find<QCheckBox>(d, c.box)->click();
        EXPECT_EQ(RotationVector3D, c.rotation) << c.box;
    }
}

TEST_F(PlotOptionsTest, GeneralSetupsGoThroughTheSettings)
{
    // Nothing stored: the defaults.
    {
        TCalidrexZichtBareKnopen& d = Dialog();
        struct Case { const char* box; bool checked; } defaults[] = {
            {"CheckBox1", true}, {"CheckBox2", true}, {"CheckBox6", true}, {"CheckBox3", true},
            {"CheckBox15", true}, {"CheckBox16", false}, {"CheckBox8", false}, {"CheckBox21", false}};
        for (const Case& c : defaults)
            EXPECT_EQ(Find<QCheckBox>(d, c.box)->isChecked(), c.checked) << c.box;
        EXPECT_TRUE(Find<QRadioButton>(d, "RadioButton1")->isChecked());
        EXPECT_EQ(Find<QComboBox>(d, "ComboBox3")->currentIndex(), 0);
        // Changed by the user.
        for (const char* box : {"CheckBox1", "CheckBox6", "CheckBox3", "CheckBox16", "CheckBox8"})
            Find<QCheckBox>(d, box)->click();
        Find<QRadioButton>(d, "RadioButton2")->click();
        Find<QComboBox>(d, "ComboBox3")->setCurrentIndex(3);
        delete CalidrexZichtBareKnopen;
    }
    // Forgotten in memory, read back from the settings.
    ResetUserSettings();
    Model3D.KnoopnummersPlotten = Model3D.VolumeEntiteitenTonen = true;
    Model3D.DiameterKnopen = 1;
    PrinterPortrait = true;
    ReadGraphicSettings();
    EXPECT_FALSE(Model3D.KnoopnummersPlotten);
    EXPECT_FALSE(Model3D.VolumeEntiteitenTonen);
    EXPECT_FALSE(DrawAxes3D);
    EXPECT_TRUE(ClipboardAsMetafile);
    EXPECT_FALSE(AxisNormals3D[1]);
    EXPECT_FALSE(PrinterPortrait);
    EXPECT_EQ(Model3D.DiameterKnopen, 4);
    TCalidrexZichtBareKnopen& d = Dialog();
    EXPECT_FALSE(Find<QCheckBox>(d, "CheckBox1")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(d, "CheckBox8")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(d, "CheckBox15")->isEnabled()); // no axes, no stripes
    EXPECT_TRUE(Find<QRadioButton>(d, "RadioButton2")->isChecked());
}

TEST_F(PlotOptionsTest, ClosingAnUntitledJobWritesNoFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    JobFileName = UntitledJobName;
    JobModified = false;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    ReadGraphicSettings();
    const bool atCreation = Model3D.Rasterlijnen; // as the dialog reads it
    TCalidrexZichtBareKnopen& d = Dialog();
    Model3D.Rasterlijnen = !atCreation;
    d.close();
    QApplication::processEvents();
    QDir::setCurrent(before);
    EXPECT_EQ(CalidrexZichtBareKnopen, nullptr);
    EXPECT_FALSE(JobModified); // grid lines are not stored with the job
    EXPECT_EQ(Model3D.Rasterlijnen, atCreation);
    QDirIterator written(folder.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    EXPECT_FALSE(written.hasNext()) << written.next().toStdString();
}

// Closing marks the job changed only when a setup that its file stores changed:
// each 3D run closes and reopens the dialog, and a changed job asks for a name.
TEST_F(PlotOptionsTest, ClosingMarksTheJobChangedOnlyForAStoredChange)
{
    struct Case {
        const char* name;
        void (*change)(TCalidrexZichtBareKnopen&);
        bool modified;
    };
    const Case cases[] = {
        {"nothing changed", [](TCalidrexZichtBareKnopen&) {}, false},
        {"general setup", [](TCalidrexZichtBareKnopen& d) { Find<QCheckBox>(d, "CheckBox3")->click(); },
         false},
        {"section axis",
         [](TCalidrexZichtBareKnopen& d) { Find<QComboBox>(d, "ComboBox1")->setCurrentIndex(2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobFileName = UntitledJobName;
        JobModified = false;
        TCalidrexZichtBareKnopen& d = Dialog();
        c.change(d);
        d.close();
        QApplication::processEvents();
        EXPECT_EQ(CalidrexZichtBareKnopen, nullptr);
        EXPECT_EQ(JobModified, c.modified);
    }
}

// Looking is no change of the job: every general setup (the outer periphery
// and the contour lines among them), with the picture of the grid or of the
// temperatures, leaves the job file as it was and the job unchanged. A job
// setup the user applies changes the job at once.
TEST_F(PlotOptionsTest, GeneralSetupsLeaveTheJobFileAsItWas)
{
    JobFileName = UntitledJobName;
    for (const bool temperatures : {false, true}) {
        SCOPED_TRACE(temperatures ? "temperatures" : "grid");
        PlotTemperatures3D = temperatures;
        JobModified = false;
        const QByteArray before = Compose3DJobFile();
        TCalidrexZichtBareKnopen& d = Dialog();
        auto expectJobAsItWas = [&](const char* what) {
            EXPECT_EQ(Compose3DJobFile(), before) << what;
            EXPECT_FALSE(JobModified) << what;
        };
        for (int n : {1, 2, 4, 5, 6, 13, 10, 11, 12, 8, 9, 7, 3, 15, 16, 21}) {
            const QByteArray name = "CheckBox" + QByteArray::number(n);
            auto* box = Find<QCheckBox>(d, name.constData());
            if (!box->isEnabled())
                continue;
            box->click();
            expectJobAsItWas(name.constData());
            box->click();
            expectJobAsItWas(name.constData());
        }
        Find<QRadioButton>(d, "RadioButton2")->click();
        expectJobAsItWas("landscape");
        Find<QComboBox>(d, "ComboBox3")->setCurrentIndex(2);
        expectJobAsItWas("node diameter");
        // Applied: the section along Z (then Y) is the job's.
        Find<QComboBox>(d, "ComboBox1")->setCurrentIndex(temperatures ? 1 : 2);
        Find<QPushButton>(d, "BitBtn5")->click();
        EXPECT_NE(Compose3DJobFile(), before);
        EXPECT_TRUE(JobModified) << "an applied section leaves the job unchanged";
        delete CalidrexZichtBareKnopen;
    }
}

// The categories a picture shows, as the picture window names them while it
// leaves some out: nothing while it shows every one.
TEST_F(PlotOptionsTest, ShownCategoryListNamesTheCategoriesShown)
{
    const struct {
        std::vector<bool> shown;
        const char* list;
    } cases[] = {
        {{true, true, true}, ""},      {{true, false, true}, "1,3"}, {{false, true, true}, "2-3"},
        {{false, false, false}, "-"},  {{true}, "1"},                {{true, true, true, false}, ""},
    };
    for (const auto& c : cases) {
        Model3D.TekenenCategorie = c.shown;
        EXPECT_EQ(ShownCategoryList3D(), QString::fromLatin1(c.list)) << c.list;
    }
}

namespace {

// Every text a window shows (its title, captions, hints, list items and menu
// items), in the order of its widgets.
QStringList TextsOf(const QWidget& w)
{
    QStringList texts{w.windowTitle()};
    for (const QObject* o : w.findChildren<QObject*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(o))
            texts << label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(o))
            texts << button->text();
        else if (const auto* box = qobject_cast<const QGroupBox*>(o))
            texts << box->title();
        else if (const auto* list = qobject_cast<const QComboBox*>(o))
            for (int i = 0; i < list->count(); ++i)
                texts << list->itemText(i);
        else if (const auto* action = qobject_cast<const QAction*>(o))
            texts << action->text();
        if (const auto* widget = qobject_cast<const QWidget*>(o))
            texts << widget->toolTip();
    }
    return texts;
}

} // namespace

// The picture and its plot options follow a switch of the language: they show
// what the same windows opened in the new language show.
TEST_F(PlotOptionsTest, OpenWindowsTakeTheNewLanguage)
{
    for (const bool temperatures : {false, true}) {
        SCOPED_TRACE(temperatures ? "temperatures" : "grid");
        PlotTemperatures3D = temperatures;
        const auto open = [] {
            TPlotGeometrie3D* picture = OpenPlotGeometrie3D();
            picture->resize(900, 680);
            QApplication::processEvents();
            picture->Timer1Timer();
            OpenCalidrexZichtBareKnopen();
            QApplication::processEvents();
        };
        LanguageOffset = 20000;
        open();
        LanguageOffset = 10000;
        QEvent change(QEvent::LanguageChange);
        for (QWidget* w : {static_cast<QWidget*>(PlotGeometrie3D), static_cast<QWidget*>(CalidrexZichtBareKnopen)})
            QApplication::sendEvent(w, &change);
        const QStringList switchedPicture = TextsOf(*PlotGeometrie3D), switchedOptions = TextsOf(*CalidrexZichtBareKnopen);
        delete CalidrexZichtBareKnopen;
        delete PlotGeometrie3D;
        open();
        EXPECT_EQ(switchedPicture, TextsOf(*PlotGeometrie3D)) << "the picture window";
        EXPECT_EQ(switchedOptions, TextsOf(*CalidrexZichtBareKnopen)) << "the plot options";
        EXPECT_TRUE(switchedOptions.contains(LoadUIText(908))) << "no Dutch caption";
        LanguageOffset = 20000;
        delete CalidrexZichtBareKnopen;
        delete PlotGeometrie3D;
    }
}

TEST_F(PlotOptionsTest, ApplyRedrawsTheOpenPicture)
{
    PlotTemperatures3D = false;
    TPlotGeometrie3D* w = OpenPlotGeometrie3D();
    w->resize(900, 680);
    QApplication::processEvents();
    w->Timer1Timer();
    const QImage before = w->Picture();
    TCalidrexZichtBareKnopen& d = Dialog();
    Find<QCheckBox>(d, "CheckBox9")->click(); // reversed Y
    EXPECT_EQ(w->Edit[8]->text(), QStringLiteral("1.000"));
    EXPECT_NE(w->Picture(), before);
    // The picture window closes the dialog with it.
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(CalidrexZichtBareKnopen, nullptr);
}

TEST_F(PlotOptionsTest, Gallery)
{
    const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(gallery);
    Model3D.DeltaX = 0.2;
    Model3D.DeltaY = 0.15;
    Model3D.DeltaZ = 0.25;
    TCalidrexZichtBareKnopen& d = Dialog();
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(gallery + QStringLiteral("/plot-options.png")));
}

} // namespace
