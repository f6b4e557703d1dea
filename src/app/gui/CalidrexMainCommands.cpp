// The main window's commands: those it carries out itself (exit, help, the
// update check, the home page, mail, the calculator, the window sizes) and how
// its menu items and buttons run the commands registered by other parts.

#include "app/gui/CalidrexMain.h"

#include "app/CalculationProgress.h"
#include "app/CaughtException.h"
#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexHelp.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/MainCommands.h"
#include "app/gui/MenuItemHint.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/Settings.h"
#include "app/gui/ShellCommands.h"
#include "app/ShellHooks.h"
#include "app/gui/UpdateCheck.h"

#include "controls/PDJRotoLabel.h"
#include "controls/RealSpin.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QMenuBar>
#include <QToolButton>
#include <QUrl>

#include <exception>
#include <type_traits>

// Each menu item and button is wired in one of three ways. It can run a command registered
// elsewhere by its id through RunCommand, which shows errors. It can run one through
// RunWindowCommand, which only logs them. Or it can call a member handler directly. An item and a
// button given the same id run the same command.
void TMDIAppForm::ConnectCommands()
{
    // Passing this as the context object ties every connection to this window, so Qt drops the
    // connections when the window is destroyed.
    const auto on = [this](QAction* a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    const auto onButton = [this](QToolButton* b, auto handler) { connect(b, &QToolButton::clicked, this, handler); };
    // An action or button that runs a command carries the command's id.
    const auto bind = [on, onButton](auto* sender, const char* id, auto handler) {
        // The sender itself records which command id it runs, under CommandIdProperty, as a byte
        // array.
        sender->setProperty(CommandIdProperty, QByteArray(id));
        // The branch is chosen at compile time. Actions connect through triggered and tool buttons
        // through clicked. The branch not taken is not instantiated for that sender type.
        if constexpr (std::is_base_of_v<QAction, std::remove_pointer_t<decltype(sender)>>)
            on(sender, handler);
        else
            onButton(sender, handler);
    };
    const auto command = [this, bind](auto* sender, const char* id) {
        // The lambda keeps the id pointer, not a copy of its text, so the id must stay valid as
        // long as the connection does.
        bind(sender, id, [this, id] { RunCommand(QString::fromLatin1(id)); });
    };
    // Window commands differ from plain commands only in how failures end: logged, with no message
    // to the user.
    const auto window = [this, bind](auto* sender, const char* id) {
        bind(sender, id, [this, id] { RunWindowCommand(QString::fromLatin1(id)); });
    };

    command(Nieuwprobleem1, CommandId::NewJob);
    command(OpenItem, CommandId::Open);
    command(OpenBtn, CommandId::Open);
    // All ten recent-file items share the OpenRecent id. The argument is the item's data, set to
    // its index in CreateMenus and read when it fires. For example, MRUG3 carries 2 and runs
    // OpenRecent with argument 2, the third entry of RecentFiles.
    for (QAction* a : MRUG)
        bind(a, CommandId::OpenRecent, [this, a] { RunCommand(CommandId::OpenRecent, a->data().toInt()); });
    window(Wissenlijst1, CommandId::ClearRecentFiles);
    command(SaveItem, CommandId::Save);
    command(SaveBtn, CommandId::Save);
    command(BewaarAls1, CommandId::SaveAs);
    command(Berekening1, CommandId::Calculate);
    command(SpeedButton1, CommandId::Calculate);
    // Exit does not go through the command registry. ExitItemClick asks its own questions before
    // anything is torn down.
    on(ExitItem, [this] { ExitItemClick(); });
    onButton(ExitBtn, [this] { ExitItemClick(); });

    window(EenofDriedimensionaal1, CommandId::Dimension);
    window(Beschrijvingprobleem1, CommandId::ProblemDescription);
    window(SpeedButton6, CommandId::ProblemDescription);
    window(GroothedenLagen, CommandId::Layers);
    window(SpeedButton4, CommandId::Layers);
    window(RandvoorwaardenLinkerzijde, CommandId::BoundaryConditionEditor);
    window(SpeedButton3, CommandId::BoundaryConditionEditor);
    window(Stuurgrootheden1, CommandId::ControlQuantities);
    window(SpeedButton5, CommandId::ControlQuantities);
    command(Echoinvoergegevens1, CommandId::EchoInput);

    command(Numeriek1, CommandId::NumericalOutput);
    command(SpeedButton9, CommandId::NumericalOutput);
    command(Grafischeweergaverooster1, CommandId::GridPicture);
    command(SpeedButton10, CommandId::GridPicture);
    command(GrafischeWeergaveRekenresultaten, CommandId::ResultGraphs);
    command(SpeedButton8, CommandId::Graph);

    on(UitvoerNEDERLANDS1, [this] { UitvoerNEDERLANDS1Click(); });
    on(Calculator1, [this] { Calculator1Click(); });
    window(Achtergrondwerkblad1, CommandId::WorkspaceBackground);
    on(Aanpassenformaatschermen1, [this] { Aanpassenformaatschermen1Click(); });
    window(Uitvoerwetenschappelijkformaat1, CommandId::NumberFormat);

    // The Help index item and SpeedButton2 both open the help contents.
    on(Hulpindex1, [this] { SpeedButton2Click(); });
    onButton(SpeedButton2, [this] { SpeedButton2Click(); });
    window(About1, CommandId::About);
    window(Begrenzingen1, CommandId::Capabilities);
    on(Email1, [this] { Email1Click(); });
    on(Homepage1, [this] { Homepage1Click(); });
    on(Controlevoornieuwereversie1, [this] { Controlevoornieuwereversie1Click(); });

    onButton(SpeedButton11, [this] { SpeedButton11Click(); });
    // These controls take callback members instead of signals. Assigning one replaces any earlier
    // callback, and the sender argument is ignored.
    SpinButton1->OnUpClick = [this](QObject*) { SpinButton1UpClick(); };
    SpinButton1->OnDownClick = [this](QObject*) { SpinButton1DownClick(); };
    PDJRotoLabel2->OnClick = [this](QObject*) { Email1Click(); };

    // These two labels are not buttons. Installing the filter makes their mouse events pass
    // through this window's eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Image2)})
        w->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// Commands

void TMDIAppForm::RunCommand(const QString& name, int argument)
{
    // No exception leaves this slot into the event loop. A std::exception is shown to the user
    // with its class name and its what() text, decoded from the local 8-bit encoding. Anything
    // else is only logged.
    try {
        RunMainCommand(name, argument);
    } catch (const std::exception& e) {
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()), true);
    } catch (...) {
        LogCaughtException("TMDIAppForm::RunCommand");
    }
}

// It always runs the command with the default argument. Every failure is logged, and none is
// shown.
void TMDIAppForm::RunWindowCommand(const QString& name)
{
    try {
        RunMainCommand(name);
    } catch (...) {
        LogCaughtException("TMDIAppForm::RunWindowCommand");
    }
}

// The steps run in order: refuse during a calculation, confirm the exit, then each window's close
// question. Only after all of these agree does anything get torn down.
void TMDIAppForm::ExitItemClick()
{
    // Closing resets the job under the running calculation.
    if (RefusedWhileCalculating())
        return;
    // The job is never saved on the way out: Exit always asks.
    if (LocalizedMessageDlg(LoadUIText(61), mtWarning, mbYes | mbNo, mbNo) != mrYes)
        return;
    // Then the question of windows with unconfirmed changes and every window's
    // own question (a report's unsaved text); No or Cancel in one keeps the
    // program open with the job and the windows as they were.
    if (!MayCloseWithUnconfirmedChanges() || !QueryCloseWindows())
        return;
    // If the teardown throws, the program ends with exit code 1 instead of staying open with
    // half-freed job data.
    try {
        if (miHint)
            miHint->HideMenuHint();
        // The help handler is removed before the job arrays are freed.
        SetHelpHandler(nullptr);
        FreeJobArrays();
        // The flag is set just before close(), so the close handling knows the windows' questions
        // have already been asked and were answered yes.
        fWindowsAgreed = true;
        close();
    } catch (...) {
        LogCaughtException("TMDIAppForm::ExitItemClick");
        QCoreApplication::exit(1);
    }
}

// Every array of the shared Model3D listed here is emptied, together with BoundaryConditions.
// Scalar fields of the model are left as they are.
void TMDIAppForm::FreeJobArrays()
{
    TData3D& m = Model3D;
    m.RasterCoordinaten.clear();
    m.Points.clear();
    m.Labda.clear();
    m.SW.clear();
    m.SM.clear();
    m.StartTemp.clear();
    m.LabdaN.clear();
    m.SWN.clear();
    m.CategorieNummer.clear();
    m.CategorieBeschrijvingen.clear();
    m.CategorieKleuren.clear();
    m.PrismaVorm.clear();
    m.PrismaVormCategorie.clear();
    m.CilinderCategorie.clear();
    m.LagenVormCategorie.clear();
    m.TekenenKnopen.clear();
    m.TekenenCategorie.clear();
    m.RandKnoopXr.clear();
    m.RandKnoopYr.clear();
    m.RandKnoopZr.clear();
    BoundaryConditions.clear();
}

void TMDIAppForm::SpeedButton2Click()
{
    ShowHelpContents();
}

// A context request shows the help page numbered by Data. Contents, popup, popup-position and key
// requests are reported as handled (true) but do nothing. Any other command returns false: not
// handled.
bool TMDIAppForm::HelpHandler(int Command, int Data)
{
    switch (Command) {
    case HelpCommandContext:
        ShowHelpContext(Data);
        return true;
    case HelpCommandContents:
    case HelpCommandContextPopup:
    case HelpCommandSetPopupPos:
    case HelpCommandKey:
        return true;
    default:
        return false;
    }
}

// The update check reads the version-file address, accepts only an allowed web address, downloads
// the file into ProgramFolder and compares its version number with ProgramVersion. Every message
// along the way appears only when OpGestart is set. Otherwise each failure returns silently.
void TMDIAppForm::Controlevoornieuwereversie1Click()
{
    try {
        const QString address = ReadVersionFileAddress();
        if (address.isEmpty()) {
            if (OpGestart)
                LocalizedMessageDlg(LoadUIText(1350), mtInformation, mbOK);
            return;
        }
        if (!IsAllowedWebAddress(QUrl(address))) {
            if (OpGestart)
                LocalizedMessageDlg(LoadUIText(1353) + address, mtError, mbOK);
            return;
        }
        // If ProgramFolder cannot be created, the check ends without any message, even when
        // OpGestart is set.
        if (!QDir().mkpath(ProgramFolder))
            return;
        const QString local = ProgramFolder + VersionCheckFileName;
        if (!DownloadToFile(address, local)) {
            if (OpGestart)
                PlainMessageDlg(LoadUIText(69), mtCustom, mbOK);
            return;
        }
        double newest = 0;
        // A file that downloads but holds no readable number gets an error message and then the
        // home page.
        if (!ReadVersionNumber(local, newest)) {
            if (OpGestart) {
                LocalizedMessageDlg(LoadUIText(68), mtError, mbOK);
                Homepage1Click();
            }
            return;
        }
        if (IsNewerVersion(newest)) {
            const QString msg = LoadUIText(64) + ProgramVersion + QStringLiteral("--") + LoadUIText(65) +
                                VersionNumberText(newest) + LoadUIText(66);
            if (PlainMessageDlg(msg, mtInformation, mbYes | mbNo) == mrYes) {
                if (LocalizedMessageDlg(LoadUIText(67), mtInformation, mbOK) == mrOk) {
                    // The flag is raised before ExitItemClick. While it is set,
                    // TonenDecimaalScheidingsTeken leaves the status bar alone. If any exit
                    // question is answered No, the window stays open (fClosed is false) and the
                    // flag is lowered again.
                    ClosingForUpdate = true;
                    ExitItemClick();
                    // The user kept the program open.
                    if (!fClosed)
                        ClosingForUpdate = false;
                } else {
                    ClosingForUpdate = false;
                }
                // Once Yes was answered, the home page opens whether or not the program closed.
                Homepage1Click();
            }
        } else if (OpGestart) {
            LocalizedMessageDlg(LoadUIText(63), mtInformation, mbOK);
        }
    } catch (...) {
        LogCaughtException("TMDIAppForm::Controlevoornieuwereversie1Click");
    }
}

void TMDIAppForm::Homepage1Click()
{
    QUrl url(ReadHomePageAddress());
    // Resolving a relative name replaces the last path segment of the address. An address ending
    // in /dir/ gives /dir/IndexDutch.html, and so does one ending in /dir/index.html.
    if (DutchTexts)
        url = url.resolved(QUrl(QStringLiteral("IndexDutch.html")));
    if (!OpenExternalUrl(url))
        LocalizedMessageDlg(LoadUIText(725), mtError, mbOK);
}

void TMDIAppForm::Email1Click()
{
    // The mail item's hint is rewritten on every click, replacing the one ApplyLanguage gave it.
    SetHint(Email1, LoadUIText(726));
    const QString subject = LoadUIText(727) + ProgramVersion + QStringLiteral(")");
    // Only the subject is percent-encoded, so a space in it becomes %20. The URL is then parsed in
    // strict mode from the encoded bytes.
    const QUrl url = QUrl::fromEncoded(QByteArrayLiteral("mailto:") + MakerContactAddress.toUtf8() +
                                           QByteArrayLiteral("?Subject=") + QUrl::toPercentEncoding(subject),
                                       QUrl::StrictMode);
    if (!OpenExternalUrl(url))
        LocalizedMessageDlg(LoadUIText(1352), mtError, mbOK);
}

void TMDIAppForm::Calculator1Click()
{
    const QString program = FindCalculatorProgram();
    // An empty program path and a failed start end the same way: a beep and a warning.
    if (program.isEmpty() || !StartProgram(program, {})) {
        MessageBeep(TBeepKind::Error);
        PlainMessageDlg(LoadUIText(70), mtWarning, mbOK);
    }
}

void TMDIAppForm::Aanpassenformaatschermen1Click()
{
    // When the program is DPI-aware, it only tells the user and changes nothing.
    if (ScreenInfo.HDPI_Aware) {
        // The desktop's own display settings decide the scale.
        LocalizedMessageDlg(LoadUIText(1351), mtInformation, mbOK);
        return;
    }
    // The form and its controls are scaled back to their design size. The menu font is reset to 9
    // points, and the window takes the screen's size.
    ScaleFormToDesign(this);
    ScaleControlsForDpi(this);
    QFont menuFont(QStringLiteral("Segoe UI"));
    menuFont.setPointSize(9);
    MainMenuMDI->setFont(menuFont);
    // An invalid screen size leaves the window's size unchanged.
    if (const QSize screen = ScreenSize(); screen.isValid())
        resize(screen);
    // The window-size dialog opens last, after the main window has been rescaled.
    RunWindowCommand(CommandId::WindowSizeDialog);
}

void TMDIAppForm::VectorformaatcopierenKLEMbordSchrijven(bool Aangevinkt)
{
    // The setting is written at once, so the clipboard choice persists without any other save.
    ClipboardAsMetafile = Aangevinkt;
    WriteGraphicSettings();
}
