// The main window's construction and life cycle: start-up, the job of the
// command line, activation, closing, and the events it watches. Its menus and
// bars are made in CalidrexMainMenus.cpp, its commands are in
// CalidrexMainCommands.cpp, its texts in CalidrexMainLanguage.cpp, its workspace
// and on-screen keyboard in CalidrexMainWorkspace.cpp.

#include "app/gui/CalidrexMain.h"

#include "app/CalculationProgress.h"
#include "app/CaughtException.h"
#include "app/CalidrexDecla.h"
#include "app/gui/ChildWindows.h"
#include "app/FormInstances.h"
#include "app/gui/HelpContext.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/JobFileCommon.h"
#include "app/gui/MainCommands.h"
#include "app/gui/MenuItemHint.h"
#include "app/gui/ProgramIcon.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/ShippedExamples.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"
#include "app/gui/TouchKeyboard.h"

#include "controls/RealSpin.h"
#include "platform/RegistryIni.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusTipEvent>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <cmath>
#include <utility>

#include <unistd.h>

namespace {

// A settings file found unusable at the start: the program starts with its
// defaults.
void TellSettingsFileAtStart(const QString& file, const QString& why)
{
    LocalizedMessageDlg(LoadUIText(3985).arg(file) + why, mtWarning, mbOK);
}

// A settings file that turns unusable while the program runs: its write is
// refused, the settings stay in memory. Told on the main thread.
void TellSettingsFileWhileRunning(const QString& file, const QString& why)
{
    const auto tell = [file, why] { LocalizedMessageDlg(LoadUIText(3996).arg(file) + why, mtWarning, mbOK); };
    if (qApp && QThread::currentThread() != qApp->thread())
        QMetaObject::invokeMethod(qApp, tell, Qt::QueuedConnection);
    else
        tell();
}

// The time format of the clock: the locale's long format without the time zone.
QString ClockFormat()
{
    QString f = QLocale::system().timeFormat(QLocale::LongFormat);
    f.remove(QLatin1Char('t'));
    return f.trimmed();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

TMDIAppForm::TMDIAppForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
    , fArguments(arguments)
{
    setObjectName(QStringLiteral("MDIAppForm"));
    MDIAppForm = this;
    InstallServices();
    // What the settings store finds wrong with its file is told once the
    // window's texts are set (FormCreate).
    TRegistryIni::HoldFileNotices();
    // Every window of the program shows the program icon.
    InstallProgramIcon();

    CreateMenus();
    CreateSpeedPanel();
    CreateWorkspace();
    CreateStatusbar();
    CreateOverlays();
    ConnectCommands();
    InstallShellHooks();
    SetNumberFormatDisplay([this] { TonenDecimaalScheidingsTeken(); });
    // The job-file dialogs as the window starts out.
    OpenDialogSetup = {QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex|Calidrex3D(*.Calidrex3D)|*.Calidrex3D"),
                       QStringLiteral("Calidrex")};
    SaveDialogSetup = {QStringLiteral("Calidrex Files (*.Calidrex)|*.Calidrex"), QStringLiteral("Calidrex")};

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TMDIAppForm::Timer1Timer);
    Timer1->start();

    FormCreate();
    Timer1Timer();
}

TMDIAppForm::~TMDIAppForm()
{
    // FormDestroy
    try {
        SetHelpHandler(nullptr);
        // No window left to tell a settings file's trouble in.
        TRegistryIni::HoldFileNotices();
        if (miHint) {
            miHint->HideMenuHint();
            delete miHint;
            miHint = nullptr;
        }
        RecentFiles.clear();
        SetNumberFormatDisplay(nullptr);
        ShellHooks().SetDimensionCaption = nullptr;
        ShellHooks().SetMeshButtonVisible = nullptr;
        ShellHooks().MenuItemPath = nullptr;
    } catch (...) {
        LogCaughtException("TMDIAppForm::~TMDIAppForm");
    }
    if (MDIAppForm == this)
        MDIAppForm = nullptr;
    WithdrawServices();
}

void TMDIAppForm::InstallShellHooks()
{
    TShellHooks& hooks = ShellHooks();
    hooks.SetBusyCursor = [](bool busy) {
        if (busy) {
            if (!QApplication::overrideCursor())
                QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        }
    };
    hooks.SetDimensionCaption = [this](const QString& text) { Label5->setText(text); };
    hooks.SetMeshButtonVisible = [this](bool visible) { SetMeshButtonVisible(visible); };
    hooks.Beep = [](TBeepKind) { QApplication::beep(); };
    hooks.MenuItemPath = [this](const QString& objectName) {
        const auto* item = findChild<QAction*>(objectName);
        if (!item)
            return QString();
        for (const QObject* o : item->associatedObjects())
            if (const auto* menu = qobject_cast<const QMenu*>(o)) {
                QString path = menu->title() + QStringLiteral(" > ") + item->text();
                return path.remove(QLatin1Char('&'));
            }
        QString text = item->text();
        return text.remove(QLatin1Char('&'));
    };
}

void TMDIAppForm::InstallServices()
{
    MainWindowServices() = {this, this, this};
}

void TMDIAppForm::WithdrawServices()
{
    TMainWindowServices& services = MainWindowServices();
    if (services.ChildWindows == this)
        services.ChildWindows = nullptr;
    if (services.RecentFiles == this)
        services.RecentFiles = nullptr;
    if (services.Caption == this)
        services.Caption = nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle

void TMDIAppForm::FormCreate()
{
    ReadScreenDpiState();
    Mode3D = false;
    if (const QSize screen = ScreenSize(); screen.isValid())
        resize(screen);

    ZoomFactorKeyBoard = 1.0;
    WidthKeyBoard = 550;
    HeightKeyBoard = 180;
    EchoInvoergegevens = false;
    const TKeyboardSettings keyboard = LoadKeyboardSettings();
    ZoomFactorKeyBoard = keyboard.ZoomFactorKeyBoard;
    TouchKeyBoardVisible = keyboard.TouchKeyBoardVisible;
    if (TouchKeyBoardVisible) {
        TouchKeyboard1->show();
        SpinButton1->show();
        SizeKeyboard();
        PlaceKeyboard();
    }

    StartDirectory = ProgramStartDirectory();
    ApplyLanguage();

    SetHelpHandler([this](int command, int data) { return HelpHandler(command, data); });
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(0, 255, 255));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);

    if (FontNaamMain.isEmpty())
        FontNaamMain = QStringLiteral("Arial");

    DutchTexts = ReadLanguageSetting();
    ApplyLanguage();

    // A build without the three-dimensional side never starts in it.
    Mode3D = ReadDimensionSetting() && Features3DEnabled;
    SetMeshButtonVisible(Mode3D);
    Label5->setText(DimensionLabelText());

    // Settings that cannot be kept are said so once, at the start.
    TRegistryIni::SetFileNotice(TellSettingsFileAtStart);
    TRegistryIni::SetFileNotice(TellSettingsFileWhileRunning);

    JobFromCommandLine();

    XRoosterPt = YRoosterPt = ZRoosterPt = 0;
    MarkerRastPt = 1;
    if (!ScreenInfo.HDPI_Aware)
        ReadScreenRatioSettings();
    if (!Features3DEnabled)
        Panel2->hide();

    RecentFiles = ReadRecentFiles();
    while (RecentFiles.size() <= RecentFilesMaxIndex)
        RecentFiles += QString();
    MRUGDisplay();

    // The silent update check runs once the window shows (AfterFirstShow), so
    // that closing for an update closes a window that exists; the check from
    // the menu is never silent.
    OpGestart = true;

    if (!Features3DEnabled)
        OpenDialogSetup.Filter = QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex");
    ExampleFolderSetting = ReadExampleDirectory();
    AanpassenFontMenu(MainMenuMDI);
    SystemDecimalSeparator = SystemLocaleDecimalSeparator();
    ReadAndShowNumberFormat();

    miHint = new TMenuItemHint(this);
    miHint->Watch(MainMenuMDI);
    LoadWorkspaceBackground();
    ScaleControlsForDpi(this);
}

void TMDIAppForm::JobFromCommandLine()
{
    // The path as given (the rest of the command line).
    const QString given = fArguments.mid(1).join(QLatin1Char(' '));
    if (given.isEmpty()) {
        JobFileName = given;
        return;
    }
    // A shipped example is opened from the user's copy.
    const QString path = UserCopyOfShippedJob(given);
    JobFileName = path;
    bool loaded = false;
    const bool oneDimensional = path.endsWith(QStringLiteral(".Calidrex"), Qt::CaseInsensitive);
    const bool threeDimensional = path.endsWith(QStringLiteral(".Calidrex3D"), Qt::CaseInsensitive);
    if (oneDimensional || threeDimensional) {
        // A regular file that opens, at once (its bytes as given).
        QString reason;
        bool missing = false;
        if (const int fd = OpenJobFileForReading(path, reason, missing); fd >= 0) {
            ::close(fd);
            // Without the 3D side the reader says that this program reads
            // one-dimensional jobs only.
            loaded = oneDimensional ? Read1DJobFile(path) : Read3DJobFile(path);
        }
    }
    if (!loaded) {
        // Not a job that was read: no name to save the new job under.
        JobFileName.clear();
        return;
    }
    SetMeshButtonVisible(Mode3D);
    Label5->setText(DimensionLabelText());
    setWindowTitle(JobCaption(path));
    StartupAboutDone = true;
    fLoadedAtStart = path;
}

// The message about the command-line job shows over the main window.
void TMDIAppForm::TellJobLoadedAtStart()
{
    if (fLoadedAtStart.isEmpty())
        return;
    const QString path = std::exchange(fLoadedAtStart, QString());
    PlainMessageDlg(LoadUIText(60) + path, mtInformation, mbOK);
}

// Once the main window is shown: the message about the command-line job, then
// the silent update check. Agreeing there to close for an update closes the
// shown window through Exit, which ends the program.
void TMDIAppForm::AfterFirstShow()
{
    if (fClosed)
        return;
    TellJobLoadedAtStart();
    if (fClosed)
        return;
    OpGestart = false;
    if (!ReadVersionFileAddress().isEmpty())
        Controlevoornieuwereversie1Click();
    OpGestart = true;
}

void TMDIAppForm::FormActivate()
{
    try {
        if (!StartupAboutDone) {
            StartupAboutDone = true;
            RunMainCommand(CommandId::About);
        }
        if (Features3DEnabled) {
            EenofDriedimensionaal1->setVisible(true);
            EenofDriedimensionaal1->setText(LoadUIText(737));
            SetJobFileFilters();
        } else {
            EenofDriedimensionaal1->setVisible(false);
            Mode3D = false;
        }
        ShowDimensionItems();
    } catch (...) {
        LogCaughtException("TMDIAppForm::FormActivate");
    }
}

void TMDIAppForm::FormClose()
{
    try {
        WriteDimensionSetting(Mode3D);
        InitializeJobData();
        WriteRecentFiles(RecentFiles);
        StoreKeyboardSettings({ZoomFactorKeyBoard, TouchKeyBoardVisible});
    } catch (...) {
        LogCaughtException("TMDIAppForm::FormClose");
    }
    if (MDIAppForm == this)
        MDIAppForm = nullptr;
    WithdrawServices();
}

void TMDIAppForm::closeEvent(QCloseEvent* event)
{
    if (fClosed) {
        event->accept();
        return;
    }
    // Closing resets the job under the running calculation: it ends first.
    if (RefusedWhileCalculating()) {
        event->ignore();
        return;
    }
    const bool agreed = std::exchange(fWindowsAgreed, false);
    // A changed job goes only with the user's word, the question of Exit.
    if (!agreed && JobModified && LocalizedMessageDlg(LoadUIText(61), mtWarning, mbYes | mbNo, mbNo) != mrYes) {
        event->ignore();
        return;
    }
    // A window's typed values not yet confirmed by its OK go only with the user's
    // word; then each window with unsaved work asks its own question; one kept
    // open keeps the program.
    if (!agreed && (!MayCloseWithUnconfirmedChanges() || !QueryCloseWindows())) {
        event->ignore();
        return;
    }
    event->accept();
    fClosed = true;
    if (miHint)
        miHint->HideMenuHint();
    FormClose();
    emit Closed();
}

void TMDIAppForm::FormResize()
{
    try {
        PlaceKeyboard();
    } catch (...) {
        LogCaughtException("TMDIAppForm::FormResize");
    }
}

void TMDIAppForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMDIAppForm::Timer1Timer()
{
    try {
        Label1->setText(QLocale::system().toString(QTime::currentTime(), ClockFormat()));
    } catch (...) {
        LogCaughtException("TMDIAppForm::Timer1Timer");
    }
}

bool TMDIAppForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    case QEvent::WindowActivate: {
        const bool handled = QMainWindow::event(event);
        FormActivate();
        return handled;
    }
    case QEvent::Show:
        if (std::exchange(fFirstShowPending, false))
            QTimer::singleShot(0, this, [this] { AfterFirstShow(); });
        if (QWindow* w = windowHandle(); w && !w->property("CalidrexDpiWatch").toBool()) {
            w->setProperty("CalidrexDpiWatch", true);
            connect(w, &QWindow::screenChanged, this, [this](QScreen* screen) {
                if (screen)
                    FormAfterMonitorDpiChanged(int(std::lround(screen->logicalDotsPerInch())));
            });
        }
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool TMDIAppForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StatusHint && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->size().width() != static_cast<QResizeEvent*>(event)->oldSize().width())
        FitStatusHint();
    if (watched == WerkBladAchtergrond) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            WerkBladAchtergrondMouseDown(static_cast<QMouseEvent*>(event)->button());
            break;
        case QEvent::MouseMove:
            WerkBladAchtergrondMouseMove(int(static_cast<QMouseEvent*>(event)->position().x()));
            break;
        case QEvent::Resize:
            StretchWorkspacePicture();
            break;
        default:
            break;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            if (w == Panel7)
                Aanpassenformaatschermen1Click();
            else if (w == Panel9 || w == Label3 || w == Label6 || w == Label5)
                RunWindowCommand(CommandId::NumberFormat);
            else if (w == Label2)
                Homepage1Click();
            else if (w == Image2)
                SpeedButton2Click();
            // The click is done; the panel under a label does not get it again.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMDIAppForm::FormAfterMonitorDpiChanged(int NewDPI)
{
    ScreenInfo.CurrentScaleFactor = NewDPI;
    ScreenInfo.DPIGewijzigd = true;
    ScaleControlsForDpi(this);
}
