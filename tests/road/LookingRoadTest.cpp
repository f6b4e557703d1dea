// Looking changes nothing: every window that edits the job, opened on a job and
// closed with OK (or Cancel, or left open) without an edit, leaves the saved
// job byte for byte as a save right after opening writes it.
#include "Picture3DSupport.h"
#include "RoadSupport.h"

#include "TestEnvironment.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/Settings.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/DialogSupport.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexSchattingTijdstappen.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/Europa.h"
#include "model3d/gui/CalidrexGeneratieCategorien.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "model3d/gui/CalidrexMateriaalCatg.h"
#include "model3d/gui/Europa3D.h"
#include "platform/RegistryIni.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "views3d/gui/CalidrexZichtKnopen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Declared ahead so that LookingRoad can name vectors of TLook in its static members; the full
// type follows HasCavity, before those members are defined.
struct TLook;

// Every Open and SaveAs takes a fresh number from copies for its file in dir. Before it triggers
// the menu command, it pushes the path and a filter number onto files. The window helpers wait on
// the program's global instance pointers, such as Form4, rather than holding their own.
class LookingRoad : public RoadTest {
public:
    // What the user looks at in a job of each kind.
    static std::vector<TLook> OneDimensionalLooks();
    static std::vector<TLook> ThreeDimensionalLooks();

    // A command of the main window's menus.
    void Command(const QString& objectName) { Trigger(objectName); }
    // What the program said.
    MessageRecorder& Messages() { return *messages; }

    // Opens a copy of the job through File > Open; false when it was not read.
    bool Open(const QString& source)
    {
        const QString copy =
            dir.filePath(QStringLiteral("job%1.%2").arg(++copies).arg(QFileInfo(source).suffix()));
        // QFile::copy does not overwrite an existing file, but the rising counter makes each name
        // new. Owner read and write are set so the copy can be written and removed even when the
        // source was read-only.
        if (!QFile::copy(source, copy) || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner))
            return false;
        JobModified = false; // the previous case's job goes without a question
        files.choices.push_back(copy);
        // The test is on the end of the whole path: a name ending in "3D" gets filter 2, and any
        // other name gets 1.
        files.filters.push_back(copy.endsWith(QStringLiteral("3D")) ? 2 : 1);
        Trigger(QStringLiteral("OpenItem"));
        Settle();
        // Success is judged by the program's JobFileName matching the copy. A read that was
        // refused or failed leaves another name there, so the helper returns false.
        return JobFileName == copy;
    }

    // The job as File > Save as writes it under a new name.
    QByteArray SaveAs()
    {
        // Shares the copies counter with Open, so a saved name never meets a copied one. The
        // extension follows Mode3D: saved5.Calidrex3D in three-dimensional mode, saved5.Calidrex
        // otherwise.
        const QString path =
            dir.filePath(QStringLiteral("saved%1.%2").arg(++copies).arg(Mode3D ? "Calidrex3D" : "Calidrex"));
        files.choices.push_back(path);
        files.filters.push_back(Mode3D ? 2 : 1);
        Trigger(QStringLiteral("BewaarAls1"));
        // The bytes are read back from the new path, and all comparisons rest on them; the file
        // itself stays in dir until the fixture ends.
        return FileBytes(path);
    }

    // A window the test waits for (by its instance variable).
    template <typename T> static T* Opened(T* const& instance)
    {
        // The lambda holds the instance variable by reference, so it sees each value the program
        // assigns while the wait runs. A copy of the pointer would stay null.
        EXPECT_TRUE(WaitFor([&instance] { return instance != nullptr && instance->isVisible(); }));
        Settle();
        // Returns the pointer even when the wait failed, so the caller's ASSERT_TRUE stops on a
        // null.
        return instance;
    }
    template <typename T> static void Closed(T* const& instance)
    {
        // Waits for the program to set its instance variable back to null, which is more than the
        // window merely being hidden.
        EXPECT_TRUE(WaitFor([&instance] { return instance == nullptr; })) << "the window stays open";
    }

    // Clicks every tab of the bar, from the last down to the first.
    static void ClickEveryTab(QTabBar* bar)
    {
        // Runs from the last tab down to index 0, so the bar ends on its first tab. With three
        // tabs, it clicks 2, 1, 0.
        for (int k = bar->count() - 1; k >= 0; --k)
            ClickTab(bar, k);
    }

    // Opens the layer window through the main menu and waits until Form4 is set and visible; the
    // result is null when the wait failed.
    TForm4* OpenLayerForm()
    {
        Command(QStringLiteral("GroothedenLagen"));
        return Opened(Form4);
    }

    TRandvoorwaarden* OpenBoundaryEditor()
    {
        // The editor is opened through the left-side command; the looks then use tab 1 of TabSet1
        // to reach the other side.
        Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
        return Opened(Randvoorwaarden);
    }

    TGeometrie3D* OpenGeometry()
    {
        // The command name is the same one OpenLayerForm uses. Which window answers depends on the
        // mode the program started in: Form4 in one dimension, Geometrie3D in three.
        Trigger(QStringLiteral("GroothedenLagen"));
        return Opened(Geometrie3D);
    }

    // Opens the control-quantities window through its menu command and waits for the
    // Stuurgrootheden instance.
    TStuurgrootheden* OpenControlQuantities()
    {
        Trigger(QStringLiteral("Stuurgrootheden1"));
        return Opened(Stuurgrootheden);
    }

    TPlotGeometrie3D* OpenGridPicture()
    {
        Trigger(QStringLiteral("Grafischeweergaverooster1"));
        // The wait needs both an instance and its Opened() being true, with a limit of 60000 ms.
        EXPECT_TRUE(WaitFor([] { return PlotGeometrie3D && PlotGeometrie3D->Opened(); }, 60000));
        Settle();
        return PlotGeometrie3D;
    }

    // Holds every copy and every save of the test; QTemporaryDir removes it when the fixture goes.
    QTemporaryDir dir;
    int copies = 0;
};

// True when any layer of the current job is a cavity.
bool HasCavity()
{
    // Layers count from 1, so slot 0 is skipped. With LayerCount 3, entries 1, 2 and 3 are
    // checked.
    return std::any_of(LayerIsCavity.begin() + 1, LayerIsCavity.begin() + 1 + LayerCount,
                       [](bool b) { return b; });
}

// What the user does with the job open; nothing of it is an edit.
struct TLook {
    // Shown through SCOPED_TRACE, so a failure names the look it happened in.
    const char* name;
    // A failed ASSERT inside this function returns only from the function itself, which is why
    // WalkLooks checks HasFatalFailure after each look.
    std::function<void(LookingRoad&)> look;
    // The window's OK marks the job modified, as its description asks.
    bool okMarksModified = false;
};

// Empty when the two saved jobs are the same; else their sizes and first differing lines.
std::string Difference(const QByteArray& saved, const QByteArray& opened)
{
    // Equal bytes give an empty string, so the callers can compare with "" and gtest prints this
    // text when the files differ.
    if (saved == opened)
        return {};
    // Splitting on '\n' leaves any '\r' on each piece; trimmed() takes it off again in the printed
    // lines.
    const QList<QByteArray> a = saved.split('\n'), b = opened.split('\n');
    std::string out =
        "saved " + std::to_string(saved.size()) + " bytes, opened " + std::to_string(opened.size());
    int shown = 0;
    for (qsizetype k = 0; k < std::max(a.size(), b.size()) && shown < 4; ++k) {
        const QByteArray x = k < a.size() ? a[k] : "<none>", y = k < b.size() ? b[k] : "<none>";
        if (x == y)
            continue;
        ++shown;
        // Line numbers count from 1, and each side is cut to 120 bytes before it is trimmed.
        out += "\n line " + std::to_string(k + 1) + ": saved [" + x.left(120).trimmed().toStdString() +
               "] opened [" + y.left(120).trimmed().toStdString() + "]";
    }
    return out;
}

// Walks every look on every job: the saved job equals the save right after
// opening, and only a window whose OK marks the job does so.
void WalkLooks(LookingRoad& road, const QStringList& jobs, const std::vector<TLook>& looks,
               const std::function<bool(const QString&)>& open, const std::function<QByteArray()>& save)
{
    // For each job, the job is opened and saved once as the reference, and then every look starts
    // from a fresh copy of that job.
    for (const QString& job : jobs) {
        SCOPED_TRACE(job.toStdString());
        ASSERT_TRUE(open(job));
        // Each look is measured against this first save rather than against the source file. A
        // file that the writer lays out differently from its source still passes, as long as no
        // window changes it.
        const QByteArray opened = save();
        ASSERT_FALSE(opened.isEmpty());
        for (const TLook& l : looks) {
            SCOPED_TRACE(l.name);
            // Reopening before each look keeps one look's windows and flags from reaching the
            // next. It also demands that JobModified is false before the look starts.
            ASSERT_TRUE(open(job));
            ASSERT_FALSE(JobModified);
            // Only the messages that come during the look count; the open's own messages are
            // dropped here.
            road.Messages().Clear();
            l.look(road);
            // A fatal failure inside the look stops the whole walk, so no later look runs on
            // windows that were left half-way.
            if (road.HasFatalFailure())
                return;
            QStringList said;
            for (const RecordedMessage& m : road.Messages().messages)
                said << m.text;
            // The texts are joined with '|' and compared with "", so a failure prints every
            // message at once.
            EXPECT_EQ(said.join(QLatin1Char('|')).toStdString(), "") << "a message while looking";
            // The check works both ways. A look whose OK marks the job must set JobModified, and
            // every other look, Cancel and left-open ones included, must leave it false.
            EXPECT_EQ(JobModified, l.okMarksModified);
            // Saves again under a new name and compares that with the reference taken right after
            // opening.
            EXPECT_EQ(Difference(save(), opened), "") << "the job changed on its way through the window";
        }
    }
}

// Puts the test data folder and a '/' in front of each name. For example, "jobs/default.Calidrex"
// becomes <folder>/jobs/default.Calidrex.
QStringList DataJobs(std::initializer_list<const char*> names)
{
    QStringList jobs;
    for (const char* name : names)
        jobs << TestDataFolder() + QLatin1Char('/') + QString::fromLatin1(name);
    return jobs;
}

} // namespace

namespace {

// The example job with values of more digits than any field shows, the
// equivalent load asked for, a layer without description and a problem text
// ending in an empty line, written by the program's own writer.
QString FineDigitsJob(const QString& folder)
{
    // The job is built in the program's global job data and then written by Write1DJobFile, so its
    // layout is the one the program itself writes.
    const QString path = folder + QStringLiteral("/fine.Calidrex");
    // A failed read gives an empty path, and the caller asserts that the path is not empty.
    if (!Read1DJobFile(QStringLiteral(CALIDREX_EXAMPLE_JOB)))
        return {};
    LayerThickness[1] = 0.0123456789012;
    LayerDensity[2] = 2351.23456789;
    LayerStartTemperature[3] = 15.123456789;
    PropertyValue(ConductivityTable, 1, 2) = 1.22971234567;
    PropertyTemp(SpecificHeatTable, 2, 3) = 100.123456789;
    EmissionLeft = 0.712345678901;
    OutputTimes[1] = 5.123456789;
    StabilityParameter = 3.14159265358979;
    EquivalentLoadRequested = true;
    // Every layer, from 1 to LayerCount, gets two E-modulus points, at 20 and 700, and an
    // expansion value at 20.
    for (int L = 1; L <= LayerCount; ++L) {
        EModulusPoints[L] = 2;
        PropertyTemp(EModulusTable, L, 1) = 20, PropertyValue(EModulusTable, L, 1) = 30123.456789;
        PropertyTemp(EModulusTable, L, 2) = 700, PropertyValue(EModulusTable, L, 2) = 2345.6789012;
        PropertyTemp(ExpansionTable, L, 1) = 20, PropertyValue(ExpansionTable, L, 1) = 0.912345678;
    }
    ReferencePoint = 0.123456789;
    ExternalNormalForce = -12.3456789;
    ExternalMoment = 1.23456789;
    // Layer 2 is left without a description.
    LayerDescriptions[2] = {};
    // Appends one empty line, so the problem text ends in an empty line.
    ProblemText << QString();
    BoundaryConditions[0].Alfa = 50.123456789;
    BoundaryConditions[0].TEMPTNUL = 15.123456789;
    BoundaryConditions[1].ConstanteTemp = 15.123456789;
    // The path is returned only when the write succeeded; otherwise the result is empty.
    return Write1DJobFile(path) ? path : QString();
}

} // namespace

namespace {

// In each entry, the third field is true only where the window's OK is expected to mark the job.
// For example, "layer form, OK" is true and "description, OK" is false.
std::vector<TLook> LookingRoad::OneDimensionalLooks()
{
    return {
        {"open, save", [](LookingRoad&) {}},
        {"description, OK",
         [](LookingRoad& r) {
             r.Command(QStringLiteral("Beschrijvingprobleem1"));
             ASSERT_TRUE(LookingRoad::Opened(Form3));
             Form3->OKButton->click();
             LookingRoad::Closed(Form3);
         }},
        {"description, Cancel",
         [](LookingRoad& r) {
             r.Command(QStringLiteral("Beschrijvingprobleem1"));
             ASSERT_TRUE(LookingRoad::Opened(Form3));
             Form3->CancelButton->click();
             LookingRoad::Closed(Form3);
         }},
        {"control quantities with the step estimate, OK",
         [](LookingRoad& r) {
             TStuurgrootheden* w = r.OpenControlQuantities();
             ASSERT_TRUE(w);
             // Button1 opens the step estimate. Its BitBtn1 closes it, and only then does the
             // control window get its OK.
             w->Button1->click();
             ASSERT_TRUE(LookingRoad::Opened(SchattingTijdstappen));
             SchattingTijdstappen->BitBtn1->click();
             Settle();
             w->OKButton->click();
             LookingRoad::Closed(Stuurgrootheden);
         },
         true},
        {"control quantities, Cancel",
         [](LookingRoad& r) {
             TStuurgrootheden* w = r.OpenControlQuantities();
             ASSERT_TRUE(w);
             w->CancelButton->click();
             LookingRoad::Closed(Stuurgrootheden);
         }},
        {"number format, OK",
         [](LookingRoad& r) {
             r.Command(QStringLiteral("Uitvoerwetenschappelijkformaat1"));
             ASSERT_TRUE(LookingRoad::Opened(NumeriekFormaatSetUp));
             NumeriekFormaatSetUp->OKButton->click();
             LookingRoad::Closed(NumeriekFormaatSetUp);
         }},
        {"layer form, OK",
         [](LookingRoad& r) {
             TForm4* f = r.OpenLayerForm();
             ASSERT_TRUE(f);
             f->BitBtn1->click();
             LookingRoad::Closed(Form4);
         },
         true},
        {"layer form, every layer of both pages, OK",
         [](LookingRoad& r) {
             TForm4* f = r.OpenLayerForm();
             ASSERT_TRUE(f);
             LookingRoad::ClickEveryTab(f->TabControl1);
             // Page one's tabs are walked first. Page two is only switched to when there is no
             // cavity; TabControl2 is clicked either way, and the form goes back to page 0 before
             // its OK.
             if (!HasCavity())
                 f->TabbedNotebook1->setCurrentIndex(1);
             Settle();
             LookingRoad::ClickEveryTab(f->TabControl2);
             SaveShot(Screen(), QStringLiteral("looking-layer-page-two"));
             f->TabbedNotebook1->setCurrentIndex(0);
             Settle();
             f->BitBtn1->click();
             LookingRoad::Closed(Form4);
         },
         true},
        {"layer form with its concrete window closed, OK",
         [](LookingRoad& r) {
             TForm4* f = r.OpenLayerForm();
             ASSERT_TRUE(f);
             // BitBtn14 opens VolgensEurocode, which is closed with its BitBtn2 before the layer
             // form gets its OK.
             f->BitBtn14->click();
             ASSERT_TRUE(LookingRoad::Opened(VolgensEurocode));
             VolgensEurocode->BitBtn2->click();
             LookingRoad::Closed(VolgensEurocode);
             f->BitBtn1->click();
             LookingRoad::Closed(Form4);
         },
         true},
        {"layer form, page two, Cancel",
         [](LookingRoad& r) {
             TForm4* f = r.OpenLayerForm();
             ASSERT_TRUE(f);
             // Without a cavity the form moves to its second page, index 1; BitBtn2 then closes it
             // without OK, so the job must stay unmarked.
             if (!HasCavity()) // the page is closed to a construction with a cavity
                 f->TabbedNotebook1->setCurrentIndex(1);
             Settle();
             f->BitBtn2->click();
             LookingRoad::Closed(Form4);
         }},
        {"layer form left open on page two",
         [](LookingRoad& r) {
             // The form is never closed here. The next open calls CloseOneDimensionalWindows
             // first, and the save must match even with the form still showing.
             TForm4* f = r.OpenLayerForm();
             ASSERT_TRUE(f);
             if (!HasCavity()) // the page is closed to a construction with a cavity
                 f->TabbedNotebook1->setCurrentIndex(1);
             Settle();
         }},
        {"under the comma separator: layer form, boundary editor, control quantities, OK",
         [](LookingRoad& r) {
             // Picks radio item number item in the number-format window and closes that window
             // with OK.
             const auto chooseSeparator = [&r](int item) {
                 r.Command(QStringLiteral("Uitvoerwetenschappelijkformaat1"));
                 ASSERT_TRUE(LookingRoad::Opened(NumeriekFormaatSetUp));
                 NumeriekFormaatSetUp->RadioGroup1->Item(item)->click();
                 NumeriekFormaatSetUp->OKButton->click();
                 LookingRoad::Closed(NumeriekFormaatSetUp);
             };
             const int separator = DecimalSeparatorChoice;
             chooseSeparator(2);
             // Confirms that item 2 gave ',' before the three windows are opened under it.
             ASSERT_EQ(DecimalSeparator, QLatin1Char(','));
             TForm4* f = r.OpenLayerForm();
             ASSERT_TRUE(f);
             LookingRoad::ClickEveryTab(f->TabControl1);
             f->BitBtn1->click();
             LookingRoad::Closed(Form4);
             TRandvoorwaarden* b = r.OpenBoundaryEditor();
             ASSERT_TRUE(b);
             ClickTab(b->TabSet1, 1);
             b->BitBtn1->click();
             LookingRoad::Closed(Randvoorwaarden);
             TStuurgrootheden* c = r.OpenControlQuantities();
             ASSERT_TRUE(c);
             c->OKButton->click();
             LookingRoad::Closed(Stuurgrootheden);
             chooseSeparator(separator);
         },
         true},
        {"boundary editor, both sides, OK",
         [](LookingRoad& r) {
             TRandvoorwaarden* w = r.OpenBoundaryEditor();
             ASSERT_TRUE(w);
             // Clicks tab 1 and then tab 0, so both sides are shown and the editor ends on the
             // first side.
             ClickTab(w->TabSet1, 1);
             ClickTab(w->TabSet1, 0);
             w->BitBtn1->click();
             LookingRoad::Closed(Randvoorwaarden);
         },
         true},
        {"boundary editor, right side, OK",
         [](LookingRoad& r) {
             // Opens the boundary editor and moves only to the second side, through tab 1 of
             // TabSet1, before OK; JobModified is expected to be set.
             TRandvoorwaarden* w = r.OpenBoundaryEditor();
             ASSERT_TRUE(w);
             ClickTab(w->TabSet1, 1);
             w->BitBtn1->click();
             LookingRoad::Closed(Randvoorwaarden);
         },
         true},
        {"boundary editor, Cancel",
         [](LookingRoad& r) {
             // The second side is shown, then BitBtn2 closes the editor without OK, so JobModified
             // must stay false.
             TRandvoorwaarden* w = r.OpenBoundaryEditor();
             ASSERT_TRUE(w);
             ClickTab(w->TabSet1, 1);
             w->BitBtn2->click();
             LookingRoad::Closed(Randvoorwaarden);
         }},
    };
}

void CloseOneDimensionalWindows()
{
    // Closes the windows in this order and skips any instance that is null.
    for (QWidget* w : std::initializer_list<QWidget*>{Form4, Randvoorwaarden, Stuurgrootheden, Form3})
        if (w)
            w->close();
}

// The jobs looked at, and what each case is called.
const char* const kExampleJob = "example";
// These two names are matched by strcmp in WindowsLeaveTheJobAsItWasRead. Any other parameter is a
// path under the test data folder.
const char* const kFineDigitsJob = "fine digits";

// Builds the case name from the part after the last '/', up to its first '.'. Characters that are
// not letters or digits are dropped, and the character after each of them, like the first one, is
// made upper case.
std::string JobCaseName(const testing::TestParamInfo<const char*>& info)
{
    std::string name;
    bool upper = true;
    // For example, "corpus/jobfile1d/layers3-cooling-rabt.Calidrex" becomes "Layers3CoolingRabt",
    // and "fine digits" becomes "FineDigits".
    for (const char* c = std::strrchr(info.param, '/') ? std::strrchr(info.param, '/') + 1 : info.param;
         *c && *c != '.'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

} // namespace

// Opened and saved at once, a job in the current layout is the same file.
TEST_F(LookingRoad, OneDimensionalJobSavedAtOnceIsTheSameFile)
{
    // The dimension setting is written before StartProgram, which is why the program comes up in
    // one-dimensional mode.
    WriteDimensionSetting(false);
    StartProgram();
    ASSERT_FALSE(Mode3D);
    // Here the save is compared with the source file itself, so each of these files must already
    // be in the layout the writer produces.
    for (const QString& job :
         QStringList{QStringLiteral(CALIDREX_EXAMPLE_JOB)} +
             DataJobs({"jobs/default.Calidrex", "corpus/jobfile1d/layers3-cooling-rabt.Calidrex"})) {
        ASSERT_TRUE(Open(job)) << job.toStdString();
        EXPECT_EQ(Difference(SaveAs(), FileBytes(job)), "") << job.toStdString();
    }
}

// Every window of the one-dimensional job, on one job a case: the example, one
// with values of more digits than any field shows, and older and odd files.
class OneDimensionalLookingRoad : public LookingRoad, public testing::WithParamInterface<const char*> {};

TEST_P(OneDimensionalLookingRoad, WindowsLeaveTheJobAsItWasRead)
{
    // The parameter picks the job: the fine-digits job is written into dir, "example" uses
    // CALIDREX_EXAMPLE_JOB, and anything else is a data path.
    QString job = QStringLiteral(CALIDREX_EXAMPLE_JOB);
    if (std::strcmp(GetParam(), kFineDigitsJob) == 0)
        job = FineDigitsJob(dir.path());
    else if (std::strcmp(GetParam(), kExampleJob) != 0)
        job = DataJobs({GetParam()}).constFirst();
    ASSERT_FALSE(job.isEmpty());
    WriteDimensionSetting(false);
    StartProgram();
    ASSERT_FALSE(Mode3D);
    WalkLooks(
        *this, {job}, OneDimensionalLooks(),
        [this](const QString& j) {
            // Closes windows that an earlier look left open, such as the layer form left on page
            // two, before the next copy is opened.
            CloseOneDimensionalWindows();
            return Open(j);
        },
        [this] { return SaveAs(); });
    CloseOneDimensionalWindows();
}

// Six cases, each named by JobCaseName.
INSTANTIATE_TEST_SUITE_P(Jobs, OneDimensionalLookingRoad,
                         testing::Values(kExampleJob, kFineDigitsJob, "jobs/default.Calidrex",
                                         "jobs/older-layout.Calidrex", "solver1d/convection_slab_explicit.Calidrex",
                                         "corpus/jobfile1d/layers3-cooling-rabt.Calidrex"),
                         JobCaseName);

// A calculation saves the job first: with the layer form only opened, the job
// file stays as it was.
TEST_F(LookingRoad, CalculationWithTheLayerFormOpenLeavesTheJobFile)
{
    WriteDimensionSetting(false);
    StartProgram();
    ASSERT_FALSE(Mode3D);
    ASSERT_TRUE(Open(QStringLiteral(CALIDREX_EXAMPLE_JOB)));
    // The copy Open made; the calculation saves to this file.
    const QString job = JobFileName;
    ASSERT_TRUE(OpenLayerForm());
    Trigger(QStringLiteral("Berekening1"));
    // Waits up to 180000 ms for the results window and for ResultsUpToDate.
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    // The copy on disk, written by the calculation's save while the layer form was open, must
    // still match the example file it was copied from.
    EXPECT_EQ(Difference(FileBytes(job), FileBytes(QStringLiteral(CALIDREX_EXAMPLE_JOB))), "");
    CloseOneDimensionalWindows();
}

// A node list the plot options refuse changes nothing: the job saved after it
// is the file that was read, and printing the picture to a file refuses the
// open job's report and the settings file, which keep their bytes.
TEST_F(LookingRoad, RefusedNodeListAndPrintToOwnFilesLeaveThemAsTheyWere)
{
    // Three-dimensional tests need Features3DEnabled before the setting is written.
    ASSERT_TRUE(Features3DEnabled);
    WriteDimensionSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    const QString job = TestDataFolder() + QStringLiteral("/corpus/grid3d/blocks-categories-volumes.Calidrex3D");
    ASSERT_TRUE(Open(job));
    const QByteArray read = FileBytes(job);
    ASSERT_EQ(Difference(SaveAs(), read), "");
    // Reopened, so the rest of the test starts from a fresh copy with JobModified false.
    ASSERT_TRUE(Open(job));

    TPlotGeometrie3D* p = OpenGridPicture();
    ASSERT_TRUE(p);
    // SpeedButton7 opens the plot options, CalidrexZichtBareKnopen.
    p->SpeedButton7->click();
    ASSERT_TRUE(Opened(CalidrexZichtBareKnopen));
    Messages().messages.clear();
    // The test expects this list to be refused with exactly one message and without marking the
    // job.
    CalidrexZichtBareKnopen->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("1-5,"));
    CalidrexZichtBareKnopen->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    Settle();
    EXPECT_EQ(Messages().Count(), 1);
    SaveShot(Screen(), QStringLiteral("looking-refused-node-list"));
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(Difference(SaveAs(), read), "");

    // The report of the job as it is open now, and the settings file.
    const QString report = QFileInfo(JobFileOnDisk).dir().filePath(QFileInfo(JobFileOnDisk).completeBaseName() +
                                                                   QStringLiteral(".TMU"));
    // Known content is written first, so the check after printing can tell whether the file kept
    // it.
    const QByteArray reportBytes = "*** Conditions at SIDE    1   ***\r\n";
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(reportBytes) == reportBytes.size());
    out.close();
    const QString settings = TRegistryIni::FileName();
    const QByteArray settingsBytes = FileBytes(settings);
    ASSERT_FALSE(settingsBytes.isEmpty());
    // Each target in turn: the printer hook sets PDF output to that file and returns true,
    // skipping the real dialog.
    for (const QString& target : {report, settings}) {
        SCOPED_TRACE(target.toStdString());
        Messages().messages.clear();
        p->RunPrintDialog = [target](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
            return true;
        };
        p->PrintClick();
        Settle();
        ASSERT_EQ(Messages().Count(), 1);
        // The single message must carry the target's absolute path, with native separators.
        EXPECT_TRUE(Messages().messages[0].text.contains(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath())));
    }
    // Clears the hook so that later printing does not go to the target.
    p->RunPrintDialog = nullptr;
    EXPECT_EQ(FileBytes(report), reportBytes);
    // The settings file must still start with its old first line and must not have become a PDF.
    EXPECT_TRUE(FileBytes(settings).startsWith(settingsBytes.left(settingsBytes.indexOf('\n'))));
    EXPECT_FALSE(FileBytes(settings).startsWith("%PDF"));
    p->findChild<QPushButton*>(QStringLiteral("BitBtn8"))->click(); // the picture's Cancel
    Closed(PlotGeometrie3D);
}

namespace {

std::vector<TLook> LookingRoad::ThreeDimensionalLooks()
{
    // BitBtn7 lies in ScrollBox1 and is scrolled into view before the click; the helper then waits
    // for GeneratieCategorien.
    const auto openGenerator = [](TGeometrie3D* g) {
        g->ScrollBox1->ensureWidgetVisible(g->BitBtn7);
        g->BitBtn7->click();
        return Opened(GeneratieCategorien);
    };
    return {
        {"open, save", [](LookingRoad&) {}},
        {"description, OK",
         [](LookingRoad& r) {
             r.Command(QStringLiteral("Beschrijvingprobleem1"));
             ASSERT_TRUE(LookingRoad::Opened(Form3));
             Form3->OKButton->click();
             LookingRoad::Closed(Form3);
         }},
        {"control quantities, OK",
         [](LookingRoad& r) {
             TStuurgrootheden* w = r.OpenControlQuantities();
             ASSERT_TRUE(w);
             w->OKButton->click();
             LookingRoad::Closed(Stuurgrootheden);
         },
         true},
        {"geometry window, every tab, OK",
         [](LookingRoad& r) {
             // Unlike the layer form in one dimension, this window's OK is expected to leave
             // JobModified false.
             TGeometrie3D* g = r.OpenGeometry();
             ASSERT_TRUE(g);
             LookingRoad::ClickEveryTab(g->TabControl2);
             LookingRoad::ClickEveryTab(g->TabControl1);
             SaveShot(Screen(), QStringLiteral("looking-geometry"));
             g->BitBtn1->click();
             LookingRoad::Closed(Geometrie3D);
         }},
        {"geometry window, Cancel",
         [](LookingRoad& r) {
             TGeometrie3D* g = r.OpenGeometry();
             ASSERT_TRUE(g);
             LookingRoad::ClickEveryTab(g->TabControl1);
             g->BitBtn2->click();
             LookingRoad::Closed(Geometrie3D);
         }},
        {"geometry window with its concrete window closed, OK",
         [](LookingRoad& r) {
             TGeometrie3D* g = r.OpenGeometry();
             ASSERT_TRUE(g);
             g->BitBtn14->click();
             ASSERT_TRUE(LookingRoad::Opened(VolgensEurocode3D));
             VolgensEurocode3D->BitBtn2->click();
             LookingRoad::Closed(VolgensEurocode3D);
             g->BitBtn1->click();
             LookingRoad::Closed(Geometrie3D);
         }},
        {"category generator, OK",
         [openGenerator](LookingRoad& r) {
             TGeometrie3D* g = r.OpenGeometry();
             ASSERT_TRUE(g);
             TGeneratieCategorien* c = openGenerator(g);
             ASSERT_TRUE(c);
             SaveShot(Screen(), QStringLiteral("looking-generator"));
             c->BitBtn1->click();
             LookingRoad::Closed(GeneratieCategorien);
             // The geometry window may already be gone after the generator's OK, so it is only
             // clicked when its instance is still set.
             if (Geometrie3D) {
                 Geometrie3D->BitBtn1->click();
                 LookingRoad::Closed(Geometrie3D);
             }
         }},
        {"category generator, Cancel",
         [openGenerator](LookingRoad& r) {
             TGeometrie3D* g = r.OpenGeometry();
             ASSERT_TRUE(g);
             TGeneratieCategorien* c = openGenerator(g);
             ASSERT_TRUE(c);
             c->BitBtn2->click();
             LookingRoad::Closed(GeneratieCategorien);
             if (Geometrie3D) {
                 Geometrie3D->BitBtn2->click();
                 LookingRoad::Closed(Geometrie3D);
             }
         }},
        {"boundary editor, every face, OK",
         [](LookingRoad& r) {
             TRandvoorwaarden* w = r.OpenBoundaryEditor();
             ASSERT_TRUE(w);
             LookingRoad::ClickEveryTab(w->TabControl1);
             SaveShot(Screen(), QStringLiteral("looking-faces"));
             w->BitBtn1->click();
             LookingRoad::Closed(Randvoorwaarden);
         },
         true},
        {"boundary editor, every face, Cancel",
         [](LookingRoad& r) {
             TRandvoorwaarden* w = r.OpenBoundaryEditor();
             ASSERT_TRUE(w);
             LookingRoad::ClickEveryTab(w->TabControl1);
             w->BitBtn2->click();
             LookingRoad::Closed(Randvoorwaarden);
         }},
        {"grid picture with its plot options, closed",
         [](LookingRoad& r) {
             TPlotGeometrie3D* p = r.OpenGridPicture();
             ASSERT_TRUE(p);
             p->SpeedButton7->click();
             ASSERT_TRUE(LookingRoad::Opened(CalidrexZichtBareKnopen));
             SaveShot(Screen(), QStringLiteral("looking-plot-options"));
             p->findChild<QPushButton*>(QStringLiteral("BitBtn8"))->click(); // the picture's Cancel
             LookingRoad::Closed(PlotGeometrie3D);
             // The plot options are not closed directly; the test waits until they are null or
             // hidden once the picture is gone.
             EXPECT_TRUE(WaitFor([] { return !CalidrexZichtBareKnopen || !CalidrexZichtBareKnopen->isVisible(); }));
         }},
        {"grid picture with its plot options, node category, OK",
         [](LookingRoad& r) {
             TPlotGeometrie3D* p = r.OpenGridPicture();
             ASSERT_TRUE(p);
             // The node's index selects its point in NodeValuePositions, and a double-click there
             // on Image1 opens CalidrexMateriaalCategorie. A negative index fails the look.
             const int k = PickableNode(*p);
             ASSERT_GE(k, 0);
             DoubleClick(p->findChild<QLabel*>(QStringLiteral("Image1")),
                         QPoint(NodeValuePositions.X[size_t(k)], NodeValuePositions.Y[size_t(k)]));
             ASSERT_TRUE(LookingRoad::Opened(CalidrexMateriaalCategorie));
             SaveShot(Screen(), QStringLiteral("looking-node-category"));
             CalidrexMateriaalCategorie->BitBtn1->click();
             LookingRoad::Closed(CalidrexMateriaalCategorie);
             // The picture is closed only when it is still open after the category window's OK.
             if (PlotGeometrie3D) {
                 PlotGeometrie3D->findChild<QPushButton*>(QStringLiteral("BitBtn8"))
                     ->click(); // the picture's Cancel
                 LookingRoad::Closed(PlotGeometrie3D);
             }
         }},
    };
}

void CloseThreeDimensionalWindows()
{
    // The generator is closed before the geometry window, and the picture last.
    for (QWidget* w : std::initializer_list<QWidget*>{GeneratieCategorien, Geometrie3D, Randvoorwaarden,
                                                      Stuurgrootheden, Form3, PlotGeometrie3D})
        if (w)
            w->close();
}

} // namespace

// Opened and saved at once, the column job is the same file.
TEST_F(LookingRoad, ThreeDimensionalJobSavedAtOnceIsTheSameFile)
{
    ASSERT_TRUE(Features3DEnabled);
    WriteDimensionSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    const QString column = TestDataFolder() + QStringLiteral("/report/column.Calidrex3D");
    ASSERT_TRUE(Open(column));
    // The column job saved under a new name must equal its source file byte for byte.
    EXPECT_EQ(Difference(SaveAs(), FileBytes(column)), "");
}

// Every window of the three-dimensional job, on one job a case.
class ThreeDimensionalLookingRoad : public LookingRoad, public testing::WithParamInterface<const char*> {};

TEST_P(ThreeDimensionalLookingRoad, WindowsLeaveTheJobAsItWasRead)
{
    ASSERT_TRUE(Features3DEnabled);
    WriteDimensionSetting(true);
    StartProgram();
    ASSERT_TRUE(Mode3D);
    WalkLooks(
        *this, DataJobs({GetParam()}), ThreeDimensionalLooks(),
        [this](const QString& job) {
            CloseThreeDimensionalWindows();
            // Settle runs after the closes, so the windows are gone before the next copy is
            // opened.
            Settle();
            return Open(job);
        },
        [this] { return SaveAs(); });
    CloseThreeDimensionalWindows();
    Settle();
}

// Three three-dimensional jobs, each named by JobCaseName.
INSTANTIATE_TEST_SUITE_P(Jobs, ThreeDimensionalLookingRoad,
                         testing::Values("report/column.Calidrex3D", "corpus/jobfile3d/older-labels.Calidrex3D",
                                         "corpus/jobfile3d/planes-in-reverse.Calidrex3D"),
                         JobCaseName);
