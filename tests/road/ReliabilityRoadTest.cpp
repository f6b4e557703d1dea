// Damaged and unwritable files on the user's road: the real program's message
// boxes say what went wrong, and nothing the user had is lost.
#include "ClosedFolder.h"
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFileCommon.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexLagenInvoer.h"
#include "platform/SaveFile.h"
#include "report/CalidrexUitvoer.h"
#include "report_editor/CalidrexEditor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class ReliabilityRoad : public WallJobRoadTest {
protected:
    void SetUp() override
    {
        WallJobRoadTest::SetUp();
        report = dir.filePath(QStringLiteral("Wall.TMU"));
    }

    void TearDown() override
    {
        if (presenter) {
            presenter->OnShown = nullptr;
            SetMessagePresenter(before);
        }
        if (!messages)
            messages = std::make_unique<MessageRecorder>();
        RoadTest::TearDown();
    }

    // From here on the program's own message boxes show: each is photographed
    // (name-1, name-2, ...), its text kept, and closed with its first button.
    void ShowRealMessages(const QString& name)
    {
        messages.reset();
        before = MessagePresenter();
        presenter = &InstallGuiMessagePresenter();
        presenter->OnShown = [this, name](QMessageBox& box) {
            Settle();
            shown << box.text();
            SaveShot(Screen(), name + QLatin1Char('-') + QString::number(shown.size()));
            box.buttons().value(0)->click();
        };
    }

    QString report;
    QStringList shown;
    TGuiMessagePresenter* presenter = nullptr;
    IMessagePresenter* before = nullptr;
};

} // namespace

// A report with pictures the editor cannot keep opens with its text and one
// message that counts them.
TEST_F(ReliabilityRoad, ReportWithPicturesLeftOutSaysHowMany)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    picture.save(&buffer, "PNG");
    const QByteArray rtf = "{\\rtf1\\ansi Temperatures of the wall\\par{\\pict\\pngblip\\picw200000\\pich200000 " +
                           png.toHex() + "}\\par{\\pict\\pngblip 00ff00ff}\\par{\\pict\\pngblip " + png.toHex() +
                           "}\\par End of the report\\par}";
    ASSERT_TRUE(WriteFileBytes(report, rtf));
    StartProgram({job});
    ShowRealMessages(QStringLiteral("reliability-pictures-left-out"));
    Trigger(QStringLiteral("Numeriek1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && EditForm->isVisible(); }));
    Settle();
    EXPECT_EQ(shown, QStringList{LoadUIText(1538).arg(2)});
    const QString text = EditForm->RichEdit1->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Temperatures of the wall"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("End of the report"))) << text.toStdString();
    EXPECT_EQ(text.count(QChar::ObjectReplacementCharacter), 1);
    SaveShot(Screen(), QStringLiteral("reliability-pictures-report"));
    EXPECT_EQ(FileBytes(report), rtf);
}

// The job file with line `line` (from 1) replaced.
QByteArray WithLine(const QByteArray& bytes, int line, const QByteArray& text)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines[line - 1] = text + '\r';
    return lines.join('\n');
}

// A damaged job opened with File > Open: the message box says the line, the
// field and why; the job the program holds and the files on disk stay as they were.
TEST_F(ReliabilityRoad, DamagedJobSaysItsLineAndField)
{
    const QByteArray previous = "{\\rtf1 The previous report\\par}";
    ASSERT_TRUE(WriteFileBytes(report, previous));
    const QByteArray jobBytes = FileBytes(job);
    const struct {
        const char* name;
        QByteArray bytes;
        QString says; // after "Reading of the file went wrong"
    } cases[] = {
        // A control byte inside the number of layers.
        {"Damaged", WithLine(jobBytes, 3, "6\x01"),
         LoadUIText(JobText::Line).arg(3) + QStringLiteral(", ") + JobField(JobText::Layers).Name() +
             QStringLiteral(": ") + LoadUIText(JobText::NotAnInteger).arg(QStringLiteral("6\\x01"))},
        // Saved with the line ends of an old Macintosh.
        {"CarriageReturns", QByteArray(jobBytes).replace("\r\n", "\r"),
         LoadUIText(JobText::Line).arg(1) + QStringLiteral(": ") + LoadUIText(JobText::BareCarriageReturns)},
    };
    StartProgram({job});
    const TJobData before = Job;
    ShowRealMessages(QStringLiteral("reliability-damaged-job"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString damaged = dir.filePath(QLatin1String(c.name) + QStringLiteral(".Calidrex"));
        ASSERT_TRUE(WriteFileBytes(damaged, c.bytes));
        const qsizetype seen = shown.size();
        files.choices = {damaged};
        Trigger(QStringLiteral("OpenItem"));
        ASSERT_TRUE(WaitFor([this, seen] { return shown.size() > seen; }));
        EXPECT_EQ(shown.mid(seen), QStringList{LoadUIText(654) + QLatin1Char('\n') + c.says + QLatin1Char('\n') + damaged});
        EXPECT_TRUE(Job == before);
        EXPECT_EQ(FileBytes(damaged), c.bytes);
    }
    EXPECT_EQ(FileBytes(job), jobBytes);
    EXPECT_EQ(FileBytes(report), previous);
}

// A job that reads but cannot be calculated (no heat transfer from the fire):
// Calculate says why and leaves the previous report as it was.
TEST_F(ReliabilityRoad, ImpossibleJobKeepsThePreviousReport)
{
    const QByteArray previous = "{\\rtf1 The previous report\\par}";
    ASSERT_TRUE(WriteFileBytes(report, previous));
    // The transition coefficient of the left side, where the fire is, 0.
    const QByteArray impossible = WithLine(FileBytes(job), 37, " 0.00000000000000E+0000");
    ASSERT_TRUE(WriteFileBytes(job, impossible));
    StartProgram({job});
    ASSERT_EQ(BoundaryConditions[0].Alfa, 0.0);
    ShowRealMessages(QStringLiteral("reliability-impossible-job"));
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([this] { return !shown.isEmpty(); }, 60000));
    Settle();
    EXPECT_EQ(shown, QStringList{LoadUIText(1112) + QStringLiteral("1")});
    EXPECT_EQ(FileBytes(report), previous);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::AllEntries | QDir::Hidden), QStringList());
    EXPECT_EQ(FileBytes(job), impossible);
    EXPECT_EQ(EditForm, nullptr) << "no report was shown";
}

// A calculation whose report cannot be written says so with the system's reason
// and leaves the previous report as it was.
TEST_F(ReliabilityRoad, ReportThatCannotBeWrittenKeepsThePreviousOne)
{
    const QByteArray previous = "{\\rtf1 The previous report\\par}";
    ASSERT_TRUE(WriteFileBytes(report, previous));
    StartProgram({job});
    ShowRealMessages(QStringLiteral("reliability-report-not-written"));
    // The new report grows beside the old one; a folder put in its place
    // during the calculation stops it.
    QTimer takeName;
    QString taken;
    QObject::connect(&takeName, &QTimer::timeout, [&] {
        const QString part = PartialReportFileName();
        if (!part.isEmpty() && QFile::remove(part) && QDir().mkdir(part)) {
            taken = part;
            takeName.stop();
        }
    });
    takeName.start(5);
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([this] { return !shown.isEmpty(); }, 120000));
    Settle();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.front().startsWith(LoadUIText(1302) + report)) << shown.front().toStdString();
    EXPECT_GT(shown.front().indexOf(QLatin1Char('\n')), 0) << "no reason given";
    EXPECT_EQ(FileBytes(report), previous);
    EXPECT_FALSE(taken.isEmpty());
}

// The example wall in 24 time steps of 5 minutes: the first steps heat the
// fire side beyond the fire. Calculate says that a temperature left the range
// that the start, gas and prescribed temperatures allow, and asks for more
// time steps; no report opens, the results are not up to date, and the report
// says that it holds no results.
TEST_F(ReliabilityRoad, TooFewTimeStepsGiveNoResults)
{
    QByteArray fewSteps = FileBytes(job);
    ASSERT_TRUE(fewSteps.contains("\r\n30000 7 "));
    ASSERT_TRUE(WriteFileBytes(job, fewSteps.replace("\r\n30000 7 ", "\r\n24 7 ")));
    StartProgram({job});
    ASSERT_EQ(TimeStepCount, 24);
    ShowRealMessages(QStringLiteral("reliability-too-few-steps"));
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([this] { return !shown.isEmpty(); }, 120000));
    Settle();
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(LoadUIText(4902).section(QStringLiteral("%1"), 0, 0))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(LoadUIText(1008))) << shown[0].toStdString();
    EXPECT_EQ(EditForm, nullptr) << "no report was shown";
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_TRUE(FileBytes(report).contains(LoadUIText(1300).toLatin1()));
    SaveShot(Screen(), QStringLiteral("reliability-too-few-steps-after"));
}

// File > Save As onto a read-only file or a pipe: the message says why, the
// file stays what it was and the job keeps its name.
TEST_F(ReliabilityRoad, SaveAsOverAReadOnlyFileOrAPipeSaysWhy)
{
    const QString readOnly = dir.filePath(QStringLiteral("ReadOnly.Calidrex"));
    ASSERT_TRUE(WriteFileBytes(readOnly, "kept\r\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const QString pipe = dir.filePath(QStringLiteral("Pipe.Calidrex"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    StartProgram({job});
    ShowRealMessages(QStringLiteral("reliability-save-refused"));
    const struct {
        QString target;
        TSaveRefusal refusal;
    } cases[] = {{readOnly, TSaveRefusal::ReadOnly}, {pipe, TSaveRefusal::NotRegular}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const qsizetype before = shown.size();
        files.choices = {c.target};
        Trigger(QStringLiteral("BewaarAls1"));
        ASSERT_TRUE(WaitFor([this, before] { return shown.size() > before; }));
        Settle();
        EXPECT_EQ(shown.back(), LoadUIText(80) + QLatin1Char('\n') + SaveRefusalText(c.refusal));
        EXPECT_EQ(QFileInfo(JobFileName).fileName(), QStringLiteral("Wall.Calidrex"));
    }
    EXPECT_EQ(FileBytes(readOnly), QByteArray("kept\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(readOnly).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The job in a folder that cannot be written: File > Save, and File > Save As
// under a new name in that folder, each say that the folder cannot be written
// and to save the job elsewhere; Save As into another folder saves it there.
TEST_F(ReliabilityRoad, SaveInAFolderThatCannotBeWrittenSaysSaveElsewhere)
{
    const QString folder = dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString closedJob = folder + QStringLiteral("/Wall.Calidrex");
    ASSERT_TRUE(CopyExampleJob(closedJob));
    const QByteArray jobBytes = FileBytes(closedJob);
    const ClosedFolder closed(folder);
    if (!closed.Closed())
        GTEST_SKIP() << "this process writes into any folder (root on a file system without immutable folders)";
    const int why = ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? 0 : errno;
    ASSERT_NE(why, 0);
    const QString says = LoadUIText(JobText::FolderNotWritable)
                             .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(why)));
    StartProgram({closedJob});
    ShowRealMessages(QStringLiteral("reliability-folder-not-writable"));

    Trigger(QStringLiteral("SaveItem"));
    ASSERT_TRUE(WaitFor([this] { return shown.size() == 1; }));
    files.choices = {folder + QStringLiteral("/Other.Calidrex")};
    Trigger(QStringLiteral("BewaarAls1"));
    ASSERT_TRUE(WaitFor([this] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (QStringList{says, says}));
    EXPECT_EQ(JobFileName, closedJob);
    EXPECT_EQ(FileBytes(closedJob), jobBytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Wall.Calidrex")});

    const QString elsewhere = dir.filePath(QStringLiteral("Saved.Calidrex"));
    files.choices = {elsewhere};
    Trigger(QStringLiteral("BewaarAls1"));
    Settle();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(JobFileName, elsewhere);
    EXPECT_TRUE(FileBytes(elsewhere).startsWith("WindowsversieBeideZijden"));
}

// Layer form, page two: a reference point of 1e308 m is refused when its field
// is left, an external normal force of 1e308 kN at OK; the job keeps its values
// and the window stays open until the force is in its range.
TEST_F(ReliabilityRoad, EquivalentLoadOutOfRangeIsRefusedInTheLayerForm)
{
    StartProgram({job});
    ShowRealMessages(QStringLiteral("reliability-equivalent-load"));
    Trigger(QStringLiteral("GroothedenLagen"));
    auto* layers = Find<TForm4>();
    ASSERT_NE(layers, nullptr);
    layers->TabbedNotebook1->setCurrentIndex(1);
    Settle();
    const double point = ReferencePoint, force = ExternalNormalForce;
    TypeKeys(layers->Edit1, QStringLiteral("1e308"));
    Key(layers->Edit1, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([this] { return shown.size() == 1; }));
    EXPECT_TRUE(shown[0].startsWith(CapitalizedJobText(JobField(JobText::ReferencePointField).Name())))
        << shown[0].toStdString();
    EXPECT_EQ(ReferencePoint, point);

    if (!layers->CheckBox5->isChecked())
        layers->CheckBox5->click();
    TypeKeys(layers->Edit2, QStringLiteral("1e308"));
    layers->BitBtn1->click();
    ASSERT_TRUE(WaitFor([this] { return shown.size() == 2; }));
    EXPECT_TRUE(shown[1].startsWith(CapitalizedJobText(JobField(JobText::NormalForce).Name())))
        << shown[1].toStdString();
    EXPECT_EQ(ExternalNormalForce, force);
    EXPECT_NE(Form4, nullptr);

    TypeKeys(layers->Edit2, QStringLiteral("-250"));
    layers->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));
    EXPECT_EQ(ExternalNormalForce, -250.0);
    EXPECT_EQ(shown.size(), 2);
}

// The example job asks for no equivalent load and holds no compressive strength.
// Ticking the request on page two shows layer 1 with one strength point, which
// the job does not hold until a value is entered; Calculate then names layer 1,
// the first layer that holds none, and writes no report.
TEST_F(ReliabilityRoad, EquivalentLoadOfTheExampleNamesTheFirstLayerWithoutStrength)
{
    StartProgram({job});
    ASSERT_EQ(CompressiveStrengthPoints[1], 0);
    Trigger(QStringLiteral("GroothedenLagen"));
    auto* layers = Find<TForm4>();
    ASSERT_NE(layers, nullptr);
    ClickTab(layers->TabbedNotebook1->tabBar(), 1);
    Settle();
    ASSERT_EQ(layers->TabbedNotebook1->currentIndex(), 1);
    EXPECT_EQ(layers->SpinEdit5->Value(), 1);
    EXPECT_EQ(layers->StringGrid1->rowCount(), 1);
    EXPECT_EQ(CompressiveStrengthPoints[1], 0);
    layers->CheckBox5->click();
    ASSERT_TRUE(EquivalentLoadRequested);
    layers->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));

    ShowRealMessages(QStringLiteral("reliability-equivalent-example"));
    files.choices.clear(); // the save dialog before the calculation is cancelled
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([this] { return !shown.isEmpty(); }, 60000));
    Settle();
    EXPECT_EQ(shown, QStringList{LoadUIText(252) + QStringLiteral("1") + LoadUIText(1127)});
    EXPECT_FALSE(QFile::exists(report));
    EXPECT_EQ(EditForm, nullptr) << "a report was shown";
}
