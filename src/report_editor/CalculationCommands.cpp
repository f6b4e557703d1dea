#include "report_editor/CalculationCommands.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/FileChooser.h"
#include "app/FormInstances.h"
#include "app/JobChecks.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/JobFileName.h"
#include "app/JobView3D.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexMain.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/FileCommands.h"
#include "app/gui/GraphWindowHooks.h"
#include "app/gui/MainCommands.h"
#include "charts/Calidrexgrafisch.h"
#include "report_editor/CalidrexEditor.h"
#include "report/CalidrexUitvoer.h"
#include "report/RunCalculation1D.h"
#include "model3d/Categories3D.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "platform/SaveFile.h"
#include "solver1d/Solver1D.h"
#include "solver3d/Run3DCalculation.h"
#include "solver3d/Solver3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "views3d/gui/CalidrexZichtKnopen.h"
#include "platform/ScopeGuards.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <new>

namespace {

// `tellNotes` false: a read again of the job opened, whose notes were said on Open.
bool ReadJob(const QString& name, bool tellNotes)
{
    JobReadFailed = false;
    const bool ok = Mode3D ? Read3DJobFile(name, tellNotes) : Read1DJobFile(name, tellNotes);
    return ok && !JobReadFailed;
}

// Closes an open graph window and opens a new one of GraphKind.
void ReopenGraphWindow()
{
    CloseGraphWindow();
    OpenGraphWindow(MDIAppForm);
}

// Every editor window, the newest last.
QList<QPointer<TEditForm>> Editors()
{
    QList<QPointer<TEditForm>> forms;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TEditForm*>(w))
            forms << f;
    return forms;
}

// Closes the editors that show `report` and the visible editor of EditForm,
// before the report is rewritten. False when one of them stays open.
bool CloseEditorsOf(const QString& report)
{
    const QString path = QFileInfo(report).absoluteFilePath();
    for (const QPointer<TEditForm>& f : Editors()) {
        if (!f)
            continue;
        const bool showsReport = QFileInfo(f->Filename).absoluteFilePath() == path;
        const bool current = f == EditForm && f->isVisible();
        if ((showsReport || current) && !CloseWindow(f))
            return false;
    }
    QApplication::processEvents();
    return true;
}

// Runs Save As before a calculation. A cancelled save does not stop the
// calculation: the job is calculated and reported under its existing name, and
// stays marked as changed, its file not having been written (`unsaved`). An
// untitled job has no name to report under: the command ends. False when the
// command is to end.
bool SaveAsBeforeCalculation(bool& unsaved)
{
    const QString before = JobFileName;
    const bool modified = JobModified;
    BewaarAls1Click();
    if (JobFileName != before || (modified && !JobModified))
        return true;
    unsaved = true;
    return !IsUntitledJobName(WithoutExtension(before));
}

// Saves the job before a calculation. False when the command is to end.
bool SaveJobBeforeCalculation(bool& unsaved)
{
    if (IsUntitledJobName(JobFileName) || JobModified) {
        if (!SaveAsBeforeCalculation(unsaved))
            return false;
    } else if (!SuppressAutoSave) {
        JobFileName = JobFileOf(JobFileName);
        Write1DJobFile(JobFileName);
    }
    return !JobFailed;
}

// The calculation with its report (the routine the test driver runs too). True
// when the calculation completed and the whole report was written.
bool CalculateAndReport()
{
    return RunCalculation1D() == TCalculationOutcome::Calculated;
}

void RecalculateForGraph()
{
    ResultsUpToDate = false;
    try {
        Calculate1D();
    } catch (const std::bad_alloc&) {
        StopRequested = true;
        LocalizedMessageDlg(LoadUIText(JobText::OutOfMemory), mtError, mbOK);
    }
    if (!StopRequested)
        ResultsUpToDate = true;
}

// Saves a three-dimensional job before its run: an untitled one (empty name or
// "Naamloos") or a changed one through the save dialog (cancelled as above);
// else the job file is written again.
bool SaveJob3DBeforeCalculation(bool& unsaved)
{
    const bool untitled = IsUntitledJobName(WithoutExtension(JobFileName));
    if (untitled || JobModified) {
        if (!SaveAsBeforeCalculation(unsaved))
            return false;
    } else if (!SuppressAutoSave) {
        JobFileName = JobFileOf(JobFileName);
        Write3DJobFile(JobFileName);
    }
    return !JobFailed;
}

QMdiSubWindow* FrameOf(QWidget* w)
{
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

// The picture's controls: its column of panels and its buttons.
QList<const QWidget*> PictureControls()
{
    QList<const QWidget*> controls;
    if (PlotGeometrie3D)
        for (const char* name : {"ColumnBox", "Panel7"})
            if (const auto* w = PlotGeometrie3D->findChild<QWidget*>(QString::fromLatin1(name)))
                controls << w;
    return controls;
}

// How far from a frame's right edge its buttons (the first of `names` found)
// begin; 0 when none is shown.
int ButtonsReach(QMdiSubWindow* frame, std::initializer_list<const char*> names)
{
    int reach = 0;
    if (!frame || !frame->widget())
        return 0;
    for (const char* name : names)
        if (const auto* b = frame->widget()->findChild<QWidget*>(QString::fromLatin1(name)); b && b->isVisible())
            reach = std::max(reach, frame->width() - b->mapTo(frame, QPoint(0, 0)).x());
    return reach;
}

// Too little room to set the three side by side: the picture in front on the
// left, at least `pictureLeast`; the plot options and the report behind it on
// the right, one above the other, their right edges on the workspace's edge,
// so that their title bars and their buttons stand in the strip right of the
// picture. False when the workspace is too small even for that.
bool StackBesidePicture3D(QMdiSubWindow* picture, QMdiSubWindow* options, QMdiSubWindow* report, QSize pictureLeast)
{
    if (!options || !report || options->isMaximized() || report->isMaximized())
        return false;
    const QRect room = picture->mdiArea()->viewport()->rect();
    const auto least = [](QMdiSubWindow* f) { return f->minimumSizeHint().expandedTo(f->minimumSize()); };
    // The strip holds the buttons of both and a part of their title bars to grab.
    constexpr int TitleBarGrip = 200;
    const int strip = std::max({ButtonsReach(options, {"BitBtn3", "BitBtn2"}), ButtonsReach(report, {"BitBtn3", "BitBtn1"}),
                                TitleBarGrip}) + 8;
    const int optionsHeight = std::max(least(options).height(), room.height() / 2);
    const int reportHeight = room.height() - optionsHeight;
    if (room.width() - strip < pictureLeast.width() || reportHeight < least(report).height())
        return false;
    const auto rightAligned = [&room](QMdiSubWindow* f, int top, int height) {
        const int width = std::min(room.width(), std::max(f->width(), f->minimumSizeHint().width()));
        f->setGeometry(room.right() + 1 - width, room.top() + top, width, height);
    };
    rightAligned(options, 0, optionsHeight);
    rightAligned(report, optionsHeight, reportHeight);
    picture->setGeometry(room.left(), room.top(), room.width() - strip, room.height());
    picture->mdiArea()->setActiveSubWindow(picture);
    return true;
}

// The picture of the results on the left, the plot options and the report on
// the right, one above the other, where the workspace holds them so; else the
// picture in front with the title bars and buttons of the others beside it.
void ArrangeResults3D()
{
    QMdiSubWindow* picture = FrameOf(PlotGeometrie3D);
    QMdiSubWindow* options = FrameOf(CalidrexZichtBareKnopen);
    QMdiSubWindow* report = FrameOf(EditForm);
    if (!picture || !picture->mdiArea() || picture->isMaximized())
        return;
    const QRect room = picture->mdiArea()->viewport()->rect();
    const auto least = [](QMdiSubWindow* f) { return f->minimumSizeHint().expandedTo(f->minimumSize()); };
    const int right = options ? std::max(options->width(), report ? least(report).width() : 0) : 0;
    const int reportHeight = report ? std::max(least(report).height(), room.height() / 3) : 0;
    // The picture keeps room for its controls and a picture of a fair size.
    const QSize pictureLeast = least(picture).expandedTo(QSize(600, 400));
    const bool tiled = options && report && !options->isMaximized() && !report->isMaximized() &&
                       room.width() - right >= pictureLeast.width() &&
                       room.height() - reportHeight >= least(options).height();
    if (!tiled) {
        if (StackBesidePicture3D(picture, options, report, pictureLeast))
            return;
        if (options)
            PlaceBeside(options, picture, {}, PictureControls(), QSize(std::min(options->width(), 500), 300));
        if (report)
            PlaceBeside(report, picture, {options}, PictureControls(), QSize(400, 250));
        return;
    }
    picture->setGeometry(room.left(), room.top(), room.width() - right, room.height());
    const int optionsHeight = std::min(options->height(), room.height() - reportHeight);
    options->setGeometry(room.right() + 1 - right, room.top(), right, optionsHeight);
    report->setGeometry(room.right() + 1 - right, room.top() + optionsHeight, right, room.height() - optionsHeight);
}

// The graph of the results beside the report where the workspace holds both;
// else it leaves the report's title bar, its tool bars (with Help, Close and
// the exports) and the scroll bars of its text in sight.
void ArrangeResults1D()
{
    QMdiSubWindow* graph = FrameOf(Form2);
    if (!graph || !EditForm || !FrameOf(EditForm))
        return;
    QList<const QWidget*> controls = {EditForm->SpeedBar, EditForm->FigureBar};
    if (EditForm->RichEdit1)
        controls << EditForm->RichEdit1->verticalScrollBar() << EditForm->RichEdit1->horizontalScrollBar();
    PlaceBeside(graph, EditForm, {}, controls, QSize(400, 300));
}

// The run and its report once the job is saved and its report's editors are closed.
void RunAndReport3D(const QString& job, bool unsaved)
{
    ResultsUpToDate = false;
    // A job the checks refuse leaves the report as it was; a report that could
    // not be saved is said before the calculation.
    if (!CheckReportTarget(job) || !CheckNodeCategoriesForRun3D() || !CheckJobBeforeCalculation3D())
        return;
    if (!WriteReportOutputHeader())
        return;
    JobFileName = job;
    if (!Run3DCalculation()) {
        // The report is closed under its own name, not the job's.
        JobFileName = ReportFileOf(job);
        WriteReportCalculationStopped();
        JobFileName = job;
        CalculationProgress().Close();
        return;
    }
    // A report step that cannot write has told the user; the half-written
    // report is not shown and the job keeps its state.
    bool written = true;
    for (int i = 1; written && i <= OutputTimeCount; ++i)
        written = WriteReportAtOutputTime(i);
    written = written && WriteReportTemperatureTables() && WriteReportEnd();
    if (!written) {
        JobFileName = job;
        ResultsUpToDate = false;
        CalculationProgress().Close();
        return;
    }
    ShowReport();
    // Once the windows have taken their own first places.
    const auto arrange = [] { QTimer::singleShot(0, qApp, [] { ArrangeResults3D(); }); };
    if (PlotGeometrie3D) {
        if (PlotGeometrie3D->Opened())
            arrange();
        else
            PlotGeometrie3D->AfterFirstPicture = arrange;
    }
    JobFileName = job;
    ResultsUpToDate = true;
    JobModified = unsaved;
    CalculationProgress().Close();
}

// The three-dimensional calculation with its report, the job saved first so the
// report is written under its final name.
void Calculate3DWithReport()
{
    JobFailed = false;
    CloseInstance(PlotGeometrie3D);
    bool unsaved = false;
    if (!CheckReportName(JobFileName) || !SaveJob3DBeforeCalculation(unsaved) || !CheckReportName(JobFileName))
        return;
    const QString job = JobFileName;
    if (!CloseEditorsOf(ReportFileOf(JobFileName)))
        return;
    const TProtectedFromSaves keepJob(job);
    const TCalculationRunning running;
    try {
        RunAndReport3D(job, unsaved);
    } catch (const std::bad_alloc&) {
        // The report keeps what it had; the job stays as it is.
        StopRequested = true;
        DiscardPartialReport();
        JobFileName = job;
        ResultsUpToDate = false;
        CalculationProgress().Close();
        LocalizedMessageDlg(LoadUIText(JobText::OutOfMemory), mtError, mbOK);
    }
}

} // namespace

bool Run3DCalculation()
{
    if (Calculation3DRunning())
        return false;
    PlotTemperatures3D = true;
    if (!ResultsUpToDate) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TOnScopeExit restoreCursor([] { QApplication::restoreOverrideCursor(); });
        const bool complete = RunCalculation3D();
        restoreCursor.RunNow();
        if (!complete || StopRequested) {
            PlotTemperatures3D = false;
            CalculationProgress().Close();
            return false;
        }
        PlotTemperatures3D = true;
    }
    if (!Prepare3DGrid())
        return false;
    Model3D.VlakNrContourlijnen = 6;
    ShowEveryCategory3D(); // not the categories chosen for an earlier picture
    OpenPlotGeometrie3D();
    QApplication::processEvents();
    if (!CalidrexZichtBareKnopen && PlotOptionsHooks3D().Open)
        PlotOptionsHooks3D().Open();
    return true;
}

void GridPictureCommand3D()
{
    if (Calculation3DRunning())
        return;
    // The picture names the job's file, also after the echo named the report.
    JobFileName = JobFileOf(JobFileName);
    PlotTemperatures3D = false;
    if (!Prepare3DGrid())
        return;
    ShowEveryCategory3D();
    Model3D.KeuzePlotVlak = -1;
    Model3D.SelectieKnopen = false;
    OpenPlotGeometrie3D();
    QApplication::processEvents();
}

void ShowReport()
{
    ResultsUpToDate = !(MDIAppForm && MDIAppForm->EchoInvoergegevens);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TOnScopeExit restoreCursor([] { QApplication::restoreOverrideCursor(); });
    auto* form = new TEditForm;
    EditForm = form;
    QObject::connect(form, &QObject::destroyed, [form] {
        if (EditForm == form)
            EditForm = nullptr;
    });
    form->RichEdit1->document()->setModified(false);
    form->RichEdit1->setFont(QFont(QStringLiteral("Courier New"), 10));
    // A report the editor cannot show stays on disk as it is; the user has
    // been told why.
    if (form->Open(JobFileName))
        ShowWindow(form, TWindowKind::MdiChild);
    else
        delete form;
}

void Berekening1Click()
{
    // A second calculation would save over the job being calculated and write
    // into its report.
    if (RefusedWhileCalculating())
        return;
    if (Mode3D) {
        Calculate3DWithReport();
        return;
    }
    JobFailed = false;
    bool unsaved = false;
    if (!CheckReportName(JobFileName) || !SaveJobBeforeCalculation(unsaved))
        return;
    if (!CloseEditorsOf(ReportFileOf(JobFileName)))
        return;
    if (!CalculateAndReport()) {
        CalculationProgress().Close();
        return;
    }
    ShowReport();
    ResultsUpToDate = true;
    // The graph of these results, without a second save question.
    JobModified = false;
    SpeedButton8Click();
    JobModified = unsaved;
    // Once the windows have taken their own first places.
    QTimer::singleShot(0, qApp, [] { ArrangeResults1D(); });
}

void Echoinvoergegevens1Click()
{
    // A job without a file name has no folder for its echo.
    if (IsUntitledJobName(WithoutExtension(JobFileName))) {
        PlainMessageDlg(LoadUIText(723), mtWarning, mbOK);
        return;
    }
    if (!CloseEditorsOf(ReportFileOf(JobFileName)))
        return;
    // The echo routine has told the user when it could not write.
    if (!WriteReportInputEcho(false))
        return;
    if (MDIAppForm)
        MDIAppForm->EchoInvoergegevens = true;
    ShowReport();
    if (MDIAppForm)
        MDIAppForm->EchoInvoergegevens = false;
    if (!MDIAppForm)
        ResultsUpToDate = false;
}

namespace {

// The report shows the job in its file as it is: it is not older than the job
// file. (A save after the report, such as that of the graph command, which
// calculates without a report, leaves the report behind the job.)
bool ReportOfJobAsItIs(const QString& report, const QString& job)
{
    const QFileInfo r(report);
    const QFileInfo j(job);
    return r.isFile() && j.isFile() && r.lastModified() >= j.lastModified();
}

// The numerical output of a job the user chooses, the job in memory being
// untitled or changed: a changed job goes only with the user's word. The chosen
// job takes its place; its report is shown or, when it has none, the job is
// calculated, as a named job is.
void NumericalOutputOfChosenJob()
{
    if (!MayDiscardJob(DiscardQuestion::OtherJob))
        return;
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::OpenExisting;
    request.NameFilters = {QStringLiteral("Calidrex (*%1)").arg(JobExtension())};
    const TFileChoice choice = ChooseFile(request);
    // A job that does not read leaves the current one and its name as they were.
    if (!choice.Accepted || !ReplaceJob([&choice] { return ReadJob(choice.FileName, true); }))
        return;
    JobFileName = choice.FileName;
    JobModified = false;
    ResultsUpToDate = false;
    SuppressAutoSave = false;
    if (MDIAppForm)
        MDIAppForm->setWindowTitle(JobCaption(JobFileName));
    const QString report = ReportFileOf(JobFileName);
    if (ReportOfJobAsItIs(report, JobFileName)) {
        JobFileName = report;
        ShowReport();
    } else {
        Berekening1Click();
    }
}

} // namespace

void Numeriek1Click()
{
    if (JobFileName.isEmpty()) {
        PlainMessageDlg(LoadUIText(723), mtWarning, mbOK);
        return;
    }
    const QString full = JobFileName;
    // The report is shown only while it is that of the unchanged job in its
    // file; otherwise the job is calculated, as one without a report is.
    if (IsUntitledJobName(WithoutExtension(full)) || JobModified) {
        NumericalOutputOfChosenJob();
    } else if (const QString report = ReportFileOf(full); ReportOfJobAsItIs(report, JobFileOf(full))) {
        JobFileName = report;
        ShowReport();
    } else {
        JobFileName = JobFileOf(full);
        if (ReadJob(JobFileName, false))
            Berekening1Click();
    }
    JobFileName = JobFileOf(JobFileName);
}

void GrafischeWeergaveRekenresultatenClick()
{
    if (Mode3D) {
        // The picture names the job's file, also after the echo named the report.
        JobFileName = JobFileOf(JobFileName);
        Run3DCalculation();
        return;
    }
    if (JobFileName.isEmpty()) {
        PlainMessageDlg(LoadUIText(723), mtWarning, mbOK);
        return;
    }
    GraphKind = 1;
    GraphShowsInput = false;
    GraphOfResults = true;
    if (SuppressAutoSave) {
        if (!ResultsUpToDate) {
            Calculate1D();
            if (StopRequested)
                return;
            ResultsUpToDate = true;
        }
        ReopenGraphWindow();
        return;
    }
    const QString full = JobFileName;
    JobFileName = WithoutExtension(JobFileName);
    if (IsUntitledJobName(JobFileName) || JobModified) {
        JobFileName = full;
        const QString before = JobFileName;
        const bool modified = JobModified;
        BewaarAls1Click();
        if (JobFileName == before && !(modified && !JobModified)) {
            JobFileName = full;
            return;
        }
        if (MDIAppForm)
            MDIAppForm->setWindowTitle(JobCaption(JobFileName));
        RecalculateForGraph();
        if (ResultsUpToDate)
            ReopenGraphWindow();
        return;
    }
    if (!ResultsUpToDate) {
        JobFileName = full;
        if (!ReadJob(JobFileOf(full), false))
            return;
        Calculate1D();
        if (StopRequested)
            return;
        ResultsUpToDate = true;
    }
    JobFileName = full;
    ReopenGraphWindow();
}

void SpeedButton8Click()
{
    GrafischeWeergaveRekenresultatenClick();
    CalculationProgress().Close();
}

void RegisterCalculationCommands()
{
    // A calculation takes the job as confirmed, not what an open window may still take back.
    RegisterMainCommand(QStringLiteral("Berekening1Click"), [](int) {
        if (JobChangesConfirmed())
            Berekening1Click();
    });
    // The echo and the numerical output show the job as confirmed, or ask first.
    RegisterMainCommand(QStringLiteral("Echoinvoergegevens1Click"), [](int) {
        if (JobChangesConfirmed())
            Echoinvoergegevens1Click();
    });
    RegisterMainCommand(QStringLiteral("Numeriek1Click"), [](int) {
        if (JobChangesConfirmed())
            Numeriek1Click();
    });
    RegisterMainCommand(QStringLiteral("GrafischeWeergaveRekenresultatenClick"), [](int) {
        if (JobChangesConfirmed())
            GrafischeWeergaveRekenresultatenClick();
    });
    RegisterMainCommand(QString::fromLatin1(CommandId::GridPicture), [](int) {
        if (StoreTypedInputOfWindows())
            GridPictureCommand3D();
    });
    RegisterPlotGeometrie3D();
    Geometry3DHooks().CalculationRunning = [] { return Calculation3DRunning(); };
    SetPictureWindowCloser3D([] { CloseInstance(PlotGeometrie3D); });
    RegisterMainCommand(QStringLiteral("SpeedButton8Click"), [](int) {
        if (JobChangesConfirmed())
            SpeedButton8Click();
    });
}
