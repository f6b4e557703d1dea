#pragma once
// The main window: a multiple-document frame with the menus, the tool bar, the
// status bar, the workspace with its background picture, the on-screen keyboard
// and the feedback tab. Every other window of the program is a child in its
// workspace (ChildWindows.h) or a dialog owned by it.
//
// Commands carried out by other parts of the program are registered with
// RegisterMainCommand (MainCommands.h). What other windows and commands need of
// the main window they reach through its narrow services (MainWindowServices.h).
// Components carry their names as object names.

#include "app/gui/MainCaption.h"
#include "app/gui/MainWindowServices.h"

#include <QMainWindow>
#include <QImage>
#include <QStringList>

#include <array>
#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QPainter;
class QRadioButton;
class QTimer;
class QToolButton;
class TktMultiBevel;
class TMenuItemHint;
class TPDJRotoLabel;
class TSpinButton;
class TTouchKeyboard;

// The default workspace picture "CalidrexBackGround.JPG": the one in the current
// folder, else the one with the program's shared files.
QString DefaultWorkspacePicturePath();

// The maker's contact address of the mail command.
inline const QString MakerContactAddress = QStringLiteral("info@kovarent.nl");

class TMDIAppForm : public QMainWindow, public IChildWindowHost, public IRecentFilesMenu, public IMainCaption {
    Q_OBJECT
public:
    // `arguments`: the program's command line, the program first.
    explicit TMDIAppForm(const QStringList& arguments, QWidget* parent = nullptr);
    ~TMDIAppForm() override;

    // ---- Fields other parts read and write
    QString StartDirectory;
    bool OpGestart = false;
    bool EchoInvoergegevens = false;
    bool TouchKeyBoardVisible = false;
    int WidthKeyBoard = 550;
    int HeightKeyBoard = 180;
    double ZoomFactorKeyBoard = 1.0;
    TMenuItemHint* miHint = nullptr;
    QPainter* WaarMetaFile = nullptr; // drawing targets of the three-dimensional views
    QPainter* Waar = nullptr;
    bool EersteKeerAktief = false;
    bool OpNieuwSchalen = false;
    bool Zoemen = false;
    bool WeergaveRaster = false;
    double XRoosterPt = 0, YRoosterPt = 0, ZRoosterPt = 0;
    std::uint32_t MarkerRastPt = 1;
    QString DirectoryWerkblad;
    int KeuzePlaatjeAchtergrond = 3; // 0 none, 1 default picture, 2 own picture, 3 desktop wallpaper
    QString WerkbladPicturePath;     // the picture of the workspace background
    // Ten entries, index 0 the most recent; empty entries are free.
    QStringList RecentFiles;

    // ---- Components
    QMenuBar* MainMenuMDI;
    QMenu* FileMenu;
    QAction *Nieuwprobleem1, *OpenItem, *Wissenlijst1, *SaveItem, *BewaarAls1, *Berekening1, *ExitItem;
    std::array<QAction*, RecentFileItemCount> MRUG{}; // MRUG1 .. MRUG10
    QMenu* InvoerControle1;
    QAction *EenofDriedimensionaal1, *Beschrijvingprobleem1, *GroothedenLagen, *RandvoorwaardenLinkerzijde,
        *Stuurgrootheden1, *Echoinvoergegevens1;
    QMenu* Uitvoer1;
    QAction *Numeriek1, *Grafischeweergaverooster1, *GrafischeWeergaveRekenresultaten;
    QMenu* Opties;
    QAction *UitvoerNEDERLANDS1, *Calculator1, *Achtergrondwerkblad1, *Aanpassenformaatschermen1,
        *Uitvoerwetenschappelijkformaat1;
    QMenu* Help1;
    QAction *Hulpindex1, *About1, *Begrenzingen1, *Email1, *Homepage1, *Controlevoornieuwereversie1;

    QFrame* SpeedPanel;
    QToolButton *ExitBtn, *OpenBtn, *SaveBtn, *SpeedButton6, *SpeedButton4, *SpeedButton3, *SpeedButton5,
        *SpeedButton1, *SpeedButton9, *SpeedButton10, *SpeedButton8, *SpeedButton2;
    TktMultiBevel *ktMultiBevel1, *ktMultiBevel2;
    QFrame* Panel1;
    QLabel *Label1, *Label2, *Image2;
    QRadioButton *RadioButton1, *RadioButton2;

    QMdiArea* Workspace;
    QWidget* WerkBladAchtergrond; // the workspace's background (its viewport)

    QFrame* Statusbar;
    QLabel* StatusHint; // the current hint
    QToolButton* SpeedButton11;
    QLabel* Panel7;
    QFrame* Panel9;
    QLabel *Label3, *Label4, *Label6;
    QFrame* Panel2;
    QLabel* Label5;
    TSpinButton* SpinButton1;
    TTouchKeyboard* TouchKeyboard1;
    QFrame* Panel18;
    TPDJRotoLabel* PDJRotoLabel2;
    QTimer* Timer1;

    // ---- Life cycle (called by the window itself; public for tests)
    void FormCreate();
    void FormActivate();
    void FormClose();
    void FormResize();
    void Timer1Timer();
    void ShowHint(const QString& hint);
    // The hint shown whole in the status bar (see the definition).
    void FitStatusHint();
    // The hint that hovering shows where the mouse is now (empty: none).
    QString HintUnderCursor() const;
    void WerkBladAchtergrondMouseDown(Qt::MouseButton button);
    void WerkBladAchtergrondMouseMove(int X);
    void FormAfterMonitorDpiChanged(int NewDPI);

    // ---- Commands
    void ExitItemClick();
    void FreeJobArrays();
    void UitvoerNEDERLANDS1Click();
    void SpeedButton2Click();
    void Controlevoornieuwereversie1Click();
    void Homepage1Click();
    void Email1Click();
    void Calculator1Click();
    void Aanpassenformaatschermen1Click();
    void SpeedButton11Click();
    void SpinButton1UpClick();
    void SpinButton1DownClick();

    // ---- Services
    void ApplyLanguage();
    void TonenDecimaalScheidingsTeken();
    void MRUGDisplay() override;
    void LoadWorkspaceBackground();
    // The application's help handler (help command, data): true when handled.
    bool HelpHandler(int Command, int Data);
    void VectorformaatcopierenKLEMbordSchrijven(bool Aangevinkt);
    // The grid-picture button and item follow the dimension of the job, and so
    // do the names of the Input menu's layer and boundary items (ShowDimensionItems).
    void SetMeshButtonVisible(bool visible) override;
    // The layer and boundary items of the Input menu and their buttons as the
    // job's dimension (Mode3D) names them.
    void ShowDimensionItems();
    // Adds a window as a child of the workspace.
    QMdiSubWindow* AddChildWindow(QWidget* form) override;
    // The window's client area (below the menu bar).
    int ClientWidth() const;
    int ClientHeight() const;
    // The keyboard's size at the current zoom; places it at the bottom right.
    void SizeKeyboard();
    void PlaceKeyboard();
    // The workspace picture before it is stretched (null when there is none).
    QImage WorkspacePicture() const { return fWorkspacePicture; }
    // Shows a picture stretched over the workspace; a null picture leaves it plain.
    void SetWorkspacePicture(const QImage& picture);

    // ---- The narrow services (MainWindowServices.h)
    QWidget* MainWidget() override { return this; }
    QMdiArea* ChildWorkspace() override { return Workspace; }
    QWidget* ChildWorkspaceBackground() override { return WerkBladAchtergrond; }
    QStringList& RecentFileList() override { return RecentFiles; }
    QMenu* RecentFilesMenu() override { return FileMenu; }
    const std::array<QAction*, RecentFileItemCount>& RecentFileItems() override { return MRUG; }
    QAction* ClearListItem() override { return Wissenlijst1; }
    void SetMainCaption(const QString& caption) override { setWindowTitle(caption); }
    void SetDimensionLabel(const QString& text) override;

signals:
    // The window has closed: the program ends.
    void Closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateMenus();
    void CreateSpeedPanel();
    void CreateWorkspace();
    void CreateStatusbar();
    void CreateOverlays();
    void ConnectCommands();
    void InstallShellHooks();
    void JobFromCommandLine();
    void RunCommand(const QString& name, int argument = 0);
    void RunWindowCommand(const QString& name);
    void StretchWorkspacePicture();
    void SetHint(QObject* component, const QString& hint);
    void SetCaptionAndHint(QObject* component, const QString& caption, const QString& hint);

    // The window as the services of MainWindowServices(), while it is MDIAppForm.
    void InstallServices();
    void WithdrawServices();

    void TellJobLoadedAtStart();
    void AfterFirstShow();

    QStringList fArguments;
    QImage fWorkspacePicture;
    bool fClosed = false;
    bool fWindowsAgreed = false; // the windows' close questions were asked by Exit
    QString fLoadedAtStart; // the command-line job, told once the window is up
    bool fFirstShowPending = true; // the start-up messages and update check wait for it
};
