#include "app/gui/CalidrexMain.h"

#include "app/CalculationProgress.h"
#include "app/CaughtException.h"
#include "app/gui/ButtonGlyphs.h"
#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexHelp.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/FileCommands.h"
#include "app/FormInstances.h"
#include "app/gui/HelpContext.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/JobFileCommon.h"
#include "app/JobFileName.h"
#include "app/gui/MainCommands.h"
#include "app/gui/MenuItemHint.h"
#include "app/gui/ProgramIcon.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/ShippedExamples.h"
#include "app/Settings.h"
#include "app/gui/ShellCommands.h"
#include "app/ShellHooks.h"
#include "app/gui/TouchKeyboard.h"
#include "app/gui/UpdateCheck.h"
#include "app/gui/Wallpaper.h"

#include "controls/PDJRotoLabel.h"
#include "controls/RealSpin.h"
#include "controls/ktMBevel.h"
#include "platform/RegistryIni.h"


#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>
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

int KeyboardExtent(int base, double zoom)
{
    const double v = base * zoom;
    if (!std::isfinite(v))
        return base;
    return int(std::lround(qBound(1.0, v, 100000.0)));
}

QToolButton* NewSpeedButton(QWidget* parent, const char* name, TMainGlyph glyph)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(MainGlyphIcon(glyph));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setFixedSize(32, 32);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QAction* NewItem(QMenu* menu, const char* name)
{
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QMenu* NewMenu(QMenuBar* bar, const char* name)
{
    QMenu* m = bar->addMenu(QString());
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

TktMultiBevel* NewSeparator(QWidget* parent, const char* name)
{
    auto* bevel = new TktMultiBevel(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->SetColor(Qt::red);
    bevel->SetCaptionPosition(cpTopLeft);
    bevel->setFixedSize(2, 28);
    return bevel;
}

} // namespace

QString DefaultWorkspacePicturePath()
{
    // The current folder's picture first, else the one shipped with the program.
    const QString name = QStringLiteral("CalidrexBackGround.JPG");
    if (const QString here = QDir::current().absoluteFilePath(name); QFileInfo(here).isFile())
        return here;
    return QDir::cleanPath(ProgramStartDirectory() + QStringLiteral("/../share/calidrex/") + name);
}

QString MainCaptionPrefix()
{
    return LoadUIText(59) + LoadUIText(146) + ProgramVersion + QStringLiteral("--");
}

QString WordSizeText()
{
    return QStringLiteral(" (%1 bits)").arg(sizeof(void*) * 8);
}

QString DimensionLabelText()
{
    return (Mode3D ? QStringLiteral("3- ") : QStringLiteral("1- ")) + LoadUIText(738) + QStringLiteral("  ");
}

QString JobCaption(const QString& Path)
{
    // A job named relative to the working folder shows its whole path too.
    const QString path = Path.isEmpty() ? Path : QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    return MainCaptionPrefix() + DimensionLabelText() + WordSizeText() + QStringLiteral("  ") + path;
}

// ---------------------------------------------------------------------------
// Construction

TMDIAppForm::TMDIAppForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
    , fArguments(arguments)
{
    setObjectName(QStringLiteral("MDIAppForm"));
    MDIAppForm = this;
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
}

void TMDIAppForm::CreateMenus()
{
    MainMenuMDI = menuBar();
    MainMenuMDI->setObjectName(QStringLiteral("MainMenuMDI"));
    MainMenuMDI->setNativeMenuBar(false);

    FileMenu = NewMenu(MainMenuMDI, "FileMenu");
    Nieuwprobleem1 = NewItem(FileMenu, "Nieuwprobleem1");
    OpenItem = NewItem(FileMenu, "OpenItem");
    FileMenu->addSeparator();
    for (int k = 0; k < int(MRUG.size()); ++k) {
        MRUG[k] = NewItem(FileMenu, "MRUG");
        MRUG[k]->setObjectName(QStringLiteral("MRUG%1").arg(k + 1));
        MRUG[k]->setData(k); // the entry of RecentFiles it shows
        MRUG[k]->setVisible(false);
    }
    Wissenlijst1 = NewItem(FileMenu, "Wissenlijst1");
    Wissenlijst1->setVisible(false);
    FileMenu->addSeparator();
    SaveItem = NewItem(FileMenu, "SaveItem");
    BewaarAls1 = NewItem(FileMenu, "BewaarAls1");
    FileMenu->addSeparator();
    Berekening1 = NewItem(FileMenu, "Berekening1");
    FileMenu->addSeparator();
    ExitItem = NewItem(FileMenu, "ExitItem");
    InstallRecentFilesDrawing(this);

    InvoerControle1 = NewMenu(MainMenuMDI, "InvoerControle1");
    EenofDriedimensionaal1 = NewItem(InvoerControle1, "EenofDriedimensionaal1");
    EenofDriedimensionaal1->setVisible(Features3DEnabled); // only a build with the 3D side offers the choice
    Beschrijvingprobleem1 = NewItem(InvoerControle1, "Beschrijvingprobleem1");
    GroothedenLagen = NewItem(InvoerControle1, "GroothedenLagen");
    RandvoorwaardenLinkerzijde = NewItem(InvoerControle1, "RandvoorwaardenLinkerzijde");
    Stuurgrootheden1 = NewItem(InvoerControle1, "Stuurgrootheden1");
    InvoerControle1->addSeparator();
    Echoinvoergegevens1 = NewItem(InvoerControle1, "Echoinvoergegevens1");

    Uitvoer1 = NewMenu(MainMenuMDI, "Uitvoer1");
    Numeriek1 = NewItem(Uitvoer1, "Numeriek1");
    Grafischeweergaverooster1 = NewItem(Uitvoer1, "Grafischeweergaverooster1");
    GrafischeWeergaveRekenresultaten = NewItem(Uitvoer1, "GrafischeWeergaveRekenresultaten");

    Opties = NewMenu(MainMenuMDI, "Opties");
    UitvoerNEDERLANDS1 = NewItem(Opties, "UitvoerNEDERLANDS1");
    Calculator1 = NewItem(Opties, "Calculator1");
    Achtergrondwerkblad1 = NewItem(Opties, "Achtergrondwerkblad1");
    Aanpassenformaatschermen1 = NewItem(Opties, "Aanpassenformaatschermen1");
    Uitvoerwetenschappelijkformaat1 = NewItem(Opties, "Uitvoerwetenschappelijkformaat1");

    Help1 = NewMenu(MainMenuMDI, "Help1");
    Hulpindex1 = NewItem(Help1, "Hulpindex1");
    About1 = NewItem(Help1, "About1");
    Begrenzingen1 = NewItem(Help1, "Begrenzingen1");
    Help1->addSeparator();
    Email1 = NewItem(Help1, "Email1");
    Homepage1 = NewItem(Help1, "Homepage1");
    Controlevoornieuwereversie1 = NewItem(Help1, "Controlevoornieuwereversie1");
}

void TMDIAppForm::CreateSpeedPanel()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    SpeedPanel = new QFrame(central);
    SpeedPanel->setObjectName(QStringLiteral("SpeedPanel"));
    SpeedPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* row = new QHBoxLayout(SpeedPanel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(1);

    ExitBtn = NewSpeedButton(SpeedPanel, "ExitBtn", TMainGlyph::Exit);
    OpenBtn = NewSpeedButton(SpeedPanel, "OpenBtn", TMainGlyph::Open);
    SaveBtn = NewSpeedButton(SpeedPanel, "SaveBtn", TMainGlyph::Save);
    ktMultiBevel1 = NewSeparator(SpeedPanel, "ktMultiBevel1");
    SpeedButton6 = NewSpeedButton(SpeedPanel, "SpeedButton6", TMainGlyph::Description);
    SpeedButton4 = NewSpeedButton(SpeedPanel, "SpeedButton4", TMainGlyph::Layers);
    SpeedButton3 = NewSpeedButton(SpeedPanel, "SpeedButton3", TMainGlyph::BoundaryConditions);
    SpeedButton5 = NewSpeedButton(SpeedPanel, "SpeedButton5", TMainGlyph::ControlQuantities);
    SpeedButton1 = NewSpeedButton(SpeedPanel, "SpeedButton1", TMainGlyph::Calculation);
    ktMultiBevel2 = NewSeparator(SpeedPanel, "ktMultiBevel2");
    SpeedButton9 = NewSpeedButton(SpeedPanel, "SpeedButton9", TMainGlyph::NumericalOutput);
    SpeedButton10 = NewSpeedButton(SpeedPanel, "SpeedButton10", TMainGlyph::Grid3D);
    SpeedButton8 = NewSpeedButton(SpeedPanel, "SpeedButton8", TMainGlyph::Graphs);
    SpeedButton2 = NewSpeedButton(SpeedPanel, "SpeedButton2", TMainGlyph::Help);

    for (QWidget* w : {static_cast<QWidget*>(ExitBtn), static_cast<QWidget*>(OpenBtn),
                       static_cast<QWidget*>(SaveBtn)})
        row->addWidget(w);
    row->addSpacing(4);
    row->addWidget(ktMultiBevel1);
    row->addSpacing(4);
    for (QWidget* w : {SpeedButton6, SpeedButton4, SpeedButton3, SpeedButton5, SpeedButton1})
        row->addWidget(w);
    row->addSpacing(4);
    row->addWidget(ktMultiBevel2);
    row->addSpacing(4);
    for (QWidget* w : {SpeedButton9, SpeedButton10, SpeedButton8, SpeedButton2})
        row->addWidget(w);
    row->addStretch(1);

    Panel1 = new QFrame(SpeedPanel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* right = new QHBoxLayout(Panel1);
    right->setContentsMargins(8, 1, 4, 1);
    right->setSpacing(10);
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setStyleSheet(QStringLiteral("color: #1a4fc4; text-decoration: underline;"));
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont clock = Label1->font();
    clock.setBold(true);
    Label1->setFont(clock);
    Label1->setMinimumWidth(QFontMetrics(clock).horizontalAdvance(QStringLiteral("00:00:00 PM")));
    Label1->setAlignment(Qt::AlignCenter);
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(QPixmap::fromImage(DrawMainGlyph(TMainGlyph::Help, 22)));
    Image2->setCursor(Qt::WhatsThisCursor);
    RadioButton1 = new QRadioButton(Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton1->hide();
    RadioButton2->hide();
    right->addWidget(Label2);
    right->addWidget(Label1);
    right->addWidget(Image2);
    row->addWidget(Panel1);

    column->addWidget(SpeedPanel);
}

void TMDIAppForm::CreateWorkspace()
{
    Workspace = new QMdiArea(centralWidget());
    Workspace->setObjectName(QStringLiteral("Workspace"));
    WerkBladAchtergrond = Workspace->viewport();
    WerkBladAchtergrond->setObjectName(QStringLiteral("WerkBladAchtergrond"));
    WerkBladAchtergrond->setMouseTracking(true);
    WerkBladAchtergrond->installEventFilter(this);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(Workspace, 1);
}

void TMDIAppForm::CreateStatusbar()
{
    Statusbar = new QFrame(centralWidget());
    Statusbar->setObjectName(QStringLiteral("Statusbar"));
    Statusbar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* row = new QHBoxLayout(Statusbar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(4);

    SpeedButton11 = NewSpeedButton(Statusbar, "SpeedButton11", TMainGlyph::Keyboard);
    SpeedButton11->setFixedSize(26, 22);
    SpeedButton11->setIconSize(QSize(20, 20));
    row->addWidget(SpeedButton11);

    StatusHint = new QLabel(Statusbar);
    StatusHint->setObjectName(QStringLiteral("StatusHint"));
    StatusHint->setMinimumWidth(50);
    StatusHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A hint longer than its panel goes on next lines (FitStatusHint).
    StatusHint->setWordWrap(true);
    StatusHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StatusHint->installEventFilter(this);
    row->addWidget(StatusHint, 1);

    SpinButton1 = new TSpinButton(Statusbar);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton1->setFixedSize(16, 22);
    SpinButton1->hide();
    row->addWidget(SpinButton1);

    const auto sunken = [this](QFrame* f) {
        f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        f->setParent(Statusbar);
    };

    Panel7 = new QLabel;
    Panel7->setObjectName(QStringLiteral("Panel7"));
    sunken(Panel7);
    Panel7->setContentsMargins(6, 0, 6, 0);
    Panel7->installEventFilter(this);
    row->addWidget(Panel7);

    Panel9 = new QFrame;
    Panel9->setObjectName(QStringLiteral("Panel9"));
    sunken(Panel9);
    auto* numbers = new QHBoxLayout(Panel9);
    numbers->setContentsMargins(6, 0, 6, 0);
    numbers->setSpacing(0);
    Label4 = new QLabel(Panel9);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont big = Label4->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    Label4->setFont(big);
    Label4->setStyleSheet(QStringLiteral("color: #b00000;"));
    Label3 = new QLabel(Panel9);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label6 = new QLabel(Panel9);
    Label6->setObjectName(QStringLiteral("Label6"));
    numbers->addWidget(Label4);
    numbers->addWidget(Label3);
    numbers->addSpacing(12);
    numbers->addWidget(Label6);
    for (QWidget* w : {static_cast<QWidget*>(Panel9), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label6)}) {
        w->setCursor(Qt::PointingHandCursor);
        w->installEventFilter(this);
    }
    row->addWidget(Panel9);

    Panel2 = new QFrame;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    sunken(Panel2);
    auto* dimension = new QHBoxLayout(Panel2);
    dimension->setContentsMargins(6, 0, 6, 0);
    Label5 = new QLabel(Panel2);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->installEventFilter(this);
    dimension->addWidget(Label5);
    row->addWidget(Panel2);

    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(Statusbar);
}

void TMDIAppForm::CreateOverlays()
{
    TouchKeyboard1 = new TTouchKeyboard(this);
    TouchKeyboard1->hide();

    Panel18 = new QFrame(this);
    Panel18->setObjectName(QStringLiteral("Panel18"));
    Panel18->setAutoFillBackground(true);
    QPalette pal = Panel18->palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    Panel18->setPalette(pal);
    Panel18->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel18->resize(24, 92);
    PDJRotoLabel2 = new TPDJRotoLabel(Panel18);
    PDJRotoLabel2->setObjectName(QStringLiteral("PDJRotoLabel2"));
    PDJRotoLabel2->SetCaption(QStringLiteral("feedback"));
    PDJRotoLabel2->SetAngle(ag90);
    PDJRotoLabel2->SetColor(QColor(255, 0, 255));
    PDJRotoLabel2->SetFontColor(Qt::white);
    PDJRotoLabel2->setCursor(Qt::PointingHandCursor);
    PDJRotoLabel2->setGeometry(2, 2, 20, 88);
    Panel18->hide();
}

void TMDIAppForm::ConnectCommands()
{
    const auto on = [this](QAction* a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    const auto onButton = [this](QToolButton* b, auto handler) { connect(b, &QToolButton::clicked, this, handler); };
    // An action or button that runs a command carries the command's id.
    const auto bind = [on, onButton](auto* sender, const char* id, auto handler) {
        sender->setProperty(CommandIdProperty, QByteArray(id));
        if constexpr (std::is_base_of_v<QAction, std::remove_pointer_t<decltype(sender)>>)
            on(sender, handler);
        else
            onButton(sender, handler);
    };
    const auto command = [this, bind](auto* sender, const char* id) {
        bind(sender, id, [this, id] { RunCommand(QString::fromLatin1(id)); });
    };
    const auto window = [this, bind](auto* sender, const char* id) {
        bind(sender, id, [this, id] { RunWindowCommand(QString::fromLatin1(id)); });
    };

    command(Nieuwprobleem1, CommandId::NewJob);
    command(OpenItem, CommandId::Open);
    command(OpenBtn, CommandId::Open);
    for (QAction* a : MRUG)
        bind(a, CommandId::OpenRecent, [this, a] { RunCommand(CommandId::OpenRecent, a->data().toInt()); });
    window(Wissenlijst1, CommandId::ClearRecentFiles);
    command(SaveItem, CommandId::Save);
    command(SaveBtn, CommandId::Save);
    command(BewaarAls1, CommandId::SaveAs);
    command(Berekening1, CommandId::Calculate);
    command(SpeedButton1, CommandId::Calculate);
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

    on(Hulpindex1, [this] { SpeedButton2Click(); });
    onButton(SpeedButton2, [this] { SpeedButton2Click(); });
    window(About1, CommandId::About);
    window(Begrenzingen1, CommandId::Capabilities);
    on(Email1, [this] { Email1Click(); });
    on(Homepage1, [this] { Homepage1Click(); });
    on(Controlevoornieuwereversie1, [this] { Controlevoornieuwereversie1Click(); });

    onButton(SpeedButton11, [this] { SpeedButton11Click(); });
    SpinButton1->OnUpClick = [this](QObject*) { SpinButton1UpClick(); };
    SpinButton1->OnDownClick = [this](QObject*) { SpinButton1DownClick(); };
    PDJRotoLabel2->OnClick = [this](QObject*) { Email1Click(); };

    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Image2)})
        w->installEventFilter(this);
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

void TMDIAppForm::ShowHint(const QString& hint)
{
    StatusHint->setText(hint);
    FitStatusHint();
}

void TMDIAppForm::FitStatusHint()
{
    // A hint longer than its panel goes on a next line in a smaller font, as
    // large as lets it stand whole within the bar's own height: the workspace
    // keeps its height while hints change.
    constexpr qreal SmallestScale = 0.6;
    QFont font = Statusbar->font();
    const qreal normal = font.pointSizeF();
    const int room = StatusHint->contentsRect().height();
    for (qreal size = normal; size >= normal * SmallestScale; size -= 0.25) {
        font.setPointSizeF(size);
        StatusHint->setFont(font);
        if (StatusHint->heightForWidth(StatusHint->width()) <= room)
            break;
    }
}

QString TMDIAppForm::HintUnderCursor() const
{
    // The hint of the widget under the mouse, or of the nearest one around it
    // that has one, as hovering shows it.
    for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget()) {
        if (!w->statusTip().isEmpty())
            return w->statusTip();
        if (w->isWindow())
            break;
    }
    return QString();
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

void TMDIAppForm::WerkBladAchtergrondMouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton && Workspace->subWindowList().isEmpty())
        RunWindowCommand(CommandId::WorkspaceBackground);
}

void TMDIAppForm::WerkBladAchtergrondMouseMove(int X)
{
    Label5->setVisible(!Label5->text().trimmed().isEmpty());
    const int w = WerkBladAchtergrond->width();
    if (X >= int(std::lround(0.994 * w))) {
        const int top = WerkBladAchtergrond->mapTo(this, QPoint(0, 0)).y();
        Panel18->move(ClientWidth() - Panel18->width(),
                      top + int(std::lround(WerkBladAchtergrond->height() / 2.0)));
        Panel18->show();
        Panel18->raise();
    } else {
        Panel18->hide();
    }
}

void TMDIAppForm::FormAfterMonitorDpiChanged(int NewDPI)
{
    ScreenInfo.CurrentScaleFactor = NewDPI;
    ScreenInfo.DPIGewijzigd = true;
    ScaleControlsForDpi(this);
}

// ---------------------------------------------------------------------------
// Commands

void TMDIAppForm::RunCommand(const QString& name, int argument)
{
    try {
        RunMainCommand(name, argument);
    } catch (const std::exception& e) {
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()), true);
    } catch (...) {
        LogCaughtException("TMDIAppForm::RunCommand");
    }
}

void TMDIAppForm::RunWindowCommand(const QString& name)
{
    try {
        RunMainCommand(name);
    } catch (...) {
        LogCaughtException("TMDIAppForm::RunWindowCommand");
    }
}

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
    try {
        if (miHint)
            miHint->HideMenuHint();
        SetHelpHandler(nullptr);
        FreeJobArrays();
        fWindowsAgreed = true;
        close();
    } catch (...) {
        LogCaughtException("TMDIAppForm::ExitItemClick");
        QCoreApplication::exit(1);
    }
}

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

void TMDIAppForm::UitvoerNEDERLANDS1Click()
{
    // The report of a running calculation is written in one language.
    if (RefusedWhileCalculating())
        return;
    // The field being typed in stores its text now, not when the message takes the keyboard.
    if (!StoreTypedInputOfWindows())
        return;
    DutchTexts = !DutchTexts;
    LanguageOffset = DutchTexts ? 10000 : 20000;
    WriteLanguageSetting(DutchTexts);
    ApplyLanguage();
    // The caption keeps the job's path; open windows take the new language.
    if (!JobFileName.isEmpty() && !IsUntitledJobName(JobFileName))
        setWindowTitle(JobCaption(JobFileOf(JobFileName)));
    QEvent change(QEvent::LanguageChange);
    for (QWidget* w : QApplication::topLevelWidgets())
        QCoreApplication::sendEvent(w, &change);
    ShowHint(HintUnderCursor());
    LocalizedMessageDlg(LoadUIText(62), mtInformation, mbOK);
}

void TMDIAppForm::SpeedButton2Click()
{
    ShowHelpContents();
}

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
        if (!QDir().mkpath(ProgramFolder))
            return;
        const QString local = ProgramFolder + VersionCheckFileName;
        if (!DownloadToFile(address, local)) {
            if (OpGestart)
                PlainMessageDlg(LoadUIText(69), mtCustom, mbOK);
            return;
        }
        double newest = 0;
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
                    ClosingForUpdate = true;
                    ExitItemClick();
                    // The user kept the program open.
                    if (!fClosed)
                        ClosingForUpdate = false;
                } else {
                    ClosingForUpdate = false;
                }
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
    if (DutchTexts)
        url = url.resolved(QUrl(QStringLiteral("IndexDutch.html")));
    if (!OpenExternalUrl(url))
        LocalizedMessageDlg(LoadUIText(725), mtError, mbOK);
}

void TMDIAppForm::Email1Click()
{
    SetHint(Email1, LoadUIText(726));
    const QString subject = LoadUIText(727) + ProgramVersion + QStringLiteral(")");
    const QUrl url = QUrl::fromEncoded(QByteArrayLiteral("mailto:") + MakerContactAddress.toUtf8() +
                                           QByteArrayLiteral("?Subject=") + QUrl::toPercentEncoding(subject),
                                       QUrl::StrictMode);
    if (!OpenExternalUrl(url))
        LocalizedMessageDlg(LoadUIText(1352), mtError, mbOK);
}

void TMDIAppForm::Calculator1Click()
{
    const QString program = FindCalculatorProgram();
    if (program.isEmpty() || !StartProgram(program, {})) {
        MessageBeep(TBeepKind::Error);
        PlainMessageDlg(LoadUIText(70), mtWarning, mbOK);
    }
}

void TMDIAppForm::Aanpassenformaatschermen1Click()
{
    if (ScreenInfo.HDPI_Aware) {
        // The desktop's own display settings decide the scale.
        LocalizedMessageDlg(LoadUIText(1351), mtInformation, mbOK);
        return;
    }
    ScaleFormToDesign(this);
    ScaleControlsForDpi(this);
    QFont menuFont(QStringLiteral("Segoe UI"));
    menuFont.setPointSize(9);
    MainMenuMDI->setFont(menuFont);
    if (const QSize screen = ScreenSize(); screen.isValid())
        resize(screen);
    RunWindowCommand(CommandId::WindowSizeDialog);
}

// ---------------------------------------------------------------------------
// On-screen keyboard

void TMDIAppForm::SizeKeyboard()
{
    TouchKeyboard1->resize(KeyboardExtent(WidthKeyBoard, ZoomFactorKeyBoard),
                           KeyboardExtent(HeightKeyBoard, ZoomFactorKeyBoard));
}

void TMDIAppForm::PlaceKeyboard()
{
    TouchKeyboard1->move(ClientWidth() - TouchKeyboard1->width() - 10,
                         height() - TouchKeyboard1->height() - Statusbar->height() - 10);
    TouchKeyboard1->raise();
}

int TMDIAppForm::ClientWidth() const
{
    return width();
}

int TMDIAppForm::ClientHeight() const
{
    return height() - (MainMenuMDI->isVisible() ? MainMenuMDI->height() : 0);
}

void TMDIAppForm::SpeedButton11Click()
{
    try {
        TouchKeyBoardVisible = !TouchKeyBoardVisible;
        if (!TouchKeyBoardVisible) {
            TouchKeyboard1->hide();
            SpinButton1->hide();
        } else {
            TouchKeyboard1->show();
            SpinButton1->show();
            SizeKeyboard();
            PlaceKeyboard();
        }
    } catch (...) {
        LogCaughtException("TMDIAppForm::SpeedButton11Click");
    }
}

void TMDIAppForm::SpinButton1UpClick()
{
    try {
        ZoomFactorKeyBoard += 0.1;
        const int w = KeyboardExtent(WidthKeyBoard, ZoomFactorKeyBoard);
        const int h = KeyboardExtent(HeightKeyBoard, ZoomFactorKeyBoard);
        if (w < ClientWidth() && h < ClientHeight()) {
            TouchKeyboard1->resize(w, h);
            PlaceKeyboard();
        }
    } catch (...) {
        LogCaughtException("TMDIAppForm::SpinButton1UpClick");
    }
}

void TMDIAppForm::SpinButton1DownClick()
{
    try {
        ZoomFactorKeyBoard -= 0.1;
        if (ZoomFactorKeyBoard >= 1.0) {
            const int w = KeyboardExtent(WidthKeyBoard, ZoomFactorKeyBoard);
            const int h = KeyboardExtent(HeightKeyBoard, ZoomFactorKeyBoard);
            if (w < ClientWidth() && h < ClientHeight())
                TouchKeyboard1->resize(w, h);
        } else {
            ZoomFactorKeyBoard = 1.0;
            TouchKeyboard1->resize(WidthKeyBoard, HeightKeyBoard);
        }
        PlaceKeyboard();
    } catch (...) {
        LogCaughtException("TMDIAppForm::SpinButton1DownClick");
    }
}

// ---------------------------------------------------------------------------
// Services

void TMDIAppForm::SetHint(QObject* component, const QString& hint)
{
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        menu->menuAction()->setStatusTip(hint);
    } else if (auto* action = qobject_cast<QAction*>(component)) {
        action->setStatusTip(hint);
    } else if (auto* widget = qobject_cast<QWidget*>(component)) {
        widget->setToolTip(hint);
        widget->setStatusTip(hint);
    }
}

void TMDIAppForm::SetCaptionAndHint(QObject* component, const QString& caption, const QString& hint)
{
    if (auto* menu = qobject_cast<QMenu*>(component))
        menu->setTitle(caption);
    else if (auto* action = qobject_cast<QAction*>(component))
        action->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(component))
        label->setText(caption);
    SetHint(component, hint);
}

void TMDIAppForm::ApplyLanguage()
{
    // The help pages follow LanguageOffset (CalidrexHelp.h).
    LanguageOffset = DutchTexts ? 10000 : 20000;

    const auto t = [](int n) { return LoadUIText(n); };
    SetCaptionAndHint(FileMenu, QStringLiteral("|| ") + t(1), t(2));
    SetCaptionAndHint(Nieuwprobleem1, t(3), t(4));
    SetCaptionAndHint(OpenItem, t(5), t(6));
    SetCaptionAndHint(SaveItem, t(7), t(8));
    SetCaptionAndHint(BewaarAls1, t(9), t(10));
    SetCaptionAndHint(Berekening1, t(11), t(12));
    SetCaptionAndHint(ExitItem, t(13), t(14));
    SetCaptionAndHint(InvoerControle1, t(15), t(16));
    SetCaptionAndHint(Beschrijvingprobleem1, t(17), t(18));
    SetCaptionAndHint(Stuurgrootheden1, t(25), t(26));
    SetCaptionAndHint(Echoinvoergegevens1, t(27), t(28));
    SetCaptionAndHint(Numeriek1, t(29), t(30));
    SetCaptionAndHint(GrafischeWeergaveRekenresultaten, t(31), t(32));
    SetCaptionAndHint(Uitvoer1, t(42), QString());
    SetCaptionAndHint(Help1, t(33), t(1223));
    SetCaptionAndHint(Hulpindex1, t(34), QString());
    SetCaptionAndHint(About1, t(35), QString());
    SetCaptionAndHint(Opties, t(36), t(43));
    SetCaptionAndHint(UitvoerNEDERLANDS1, t(37), t(44));
    SetCaptionAndHint(Uitvoerwetenschappelijkformaat1, t(1110), QString());
    SetCaptionAndHint(Calculator1, t(46), t(47));
    SetCaptionAndHint(Achtergrondwerkblad1, t(48), t(49));
    SetCaptionAndHint(Email1, t(50), t(51));
    SetCaptionAndHint(Homepage1, t(52), t(53));
    SetCaptionAndHint(Controlevoornieuwereversie1, t(54), t(55));
    SetCaptionAndHint(Begrenzingen1, t(56), QString());
    SetCaptionAndHint(Aanpassenformaatschermen1, t(1004), t(1001));
    SetCaptionAndHint(Wissenlijst1, t(1107), QString());
    SetCaptionAndHint(EenofDriedimensionaal1, t(737), QString());
    const QString gridHint = t(863) + t(966);
    SetCaptionAndHint(Grafischeweergaverooster1, t(969), gridHint);

    SetHint(ExitBtn, t(14));
    SetHint(OpenBtn, t(6));
    SetHint(SaveBtn, t(8));
    SetHint(SpeedButton1, t(12));
    SetHint(SpeedButton5, t(26));
    SetHint(SpeedButton6, t(18));
    SetHint(SpeedButton8, t(32));
    SetHint(SpeedButton9, t(30));
    SetHint(SpeedButton2, t(39));
    SetHint(Image2, t(39));
    SetHint(SpeedButton10, gridHint);
    SetHint(SpeedButton11, t(1026));
    SetHint(Statusbar, t(45));
    SetHint(WerkBladAchtergrond, t(58));
    if (ScreenInfo.HDPI_Aware)
        SetCaptionAndHint(Panel7, t(1169), t(1170));
    else
        SetCaptionAndHint(Panel7, t(998), t(1004));
    SetHint(PDJRotoLabel2, t(1173) + QStringLiteral(" (") + MakerContactAddress + QStringLiteral(")"));
    SetHint(Label2, t(53));
    Label2->setText(QUrl(ReadHomePageAddress()).host());

    setWindowTitle(MainCaptionPrefix() + WordSizeText());
    RadioButton1->hide();
    RadioButton2->hide();
    Label5->setText(DimensionLabelText());
    ShowDimensionItems();
    Panel7->setCursor(Qt::PointingHandCursor);
    TonenDecimaalScheidingsTeken();
    MRUGDisplay();
}

void TMDIAppForm::TonenDecimaalScheidingsTeken()
{
    if (ClosingForUpdate)
        return;
    const TNumberFormatTexts texts = NumberFormatStatusTexts();
    Label4->setText(texts.SeparatorCharacter);
    Label3->setText(texts.SeparatorCaption);
    Label6->setText(texts.FormatCaption);
    SetHint(Panel9, texts.Hint);
    SetHint(Label3, texts.Hint);
}

void TMDIAppForm::MRUGDisplay()
{
    try {
        if (RecentFiles.isEmpty())
            return;
        int number = 0;
        for (int k = 0; k < int(MRUG.size()); ++k) {
            const QString entry = RecentFiles.value(k);
            MRUG[k]->setVisible(!entry.isEmpty());
            if (entry.isEmpty())
                continue;
            ++number;
            QString shown = entry;
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            MRUG[k]->setText(QStringLiteral("&%1 ").arg(number) + shown);
            MRUG[k]->setStatusTip(QFileInfo(entry).isFile() ? LoadUIText(1187) : LoadUIText(1188));
            MRUG[k]->setToolTip(entry);
        }
        Wissenlijst1->setVisible(number > 0);
    } catch (...) {
        LogCaughtException("TMDIAppForm::MRUGDisplay");
    }
}

void TMDIAppForm::SetMeshButtonVisible(bool visible)
{
    SpeedButton10->setVisible(visible);
    SpeedButton10->setEnabled(visible);
    Grafischeweergaverooster1->setEnabled(visible);
    ShowDimensionItems();
}

void TMDIAppForm::ShowDimensionItems()
{
    const bool threeDimensional = Features3DEnabled && Mode3D;
    const QString layersHint = threeDimensional ? LoadUIText(740) : LoadUIText(20);
    SetCaptionAndHint(GroothedenLagen, threeDimensional ? LoadUIText(740) : LoadUIText(19), layersHint);
    SetHint(SpeedButton4, layersHint);
    const QString boundaryHint = threeDimensional ? LoadUIText(918) : LoadUIText(22);
    SetCaptionAndHint(RandvoorwaardenLinkerzijde, threeDimensional ? LoadUIText(917) : LoadUIText(21), boundaryHint);
    SetHint(SpeedButton3, boundaryHint);
}

void TMDIAppForm::VectorformaatcopierenKLEMbordSchrijven(bool Aangevinkt)
{
    ClipboardAsMetafile = Aangevinkt;
    WriteGraphicSettings();
}

QMdiSubWindow* TMDIAppForm::AddChildWindow(QWidget* form)
{
    QMdiSubWindow* frame = Workspace->addSubWindow(form);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // A window that frees itself takes its frame along.
    connect(form, &QObject::destroyed, frame, &QObject::deleteLater);
    return frame;
}

// ---------------------------------------------------------------------------
// Workspace background

void TMDIAppForm::LoadWorkspaceBackground()
{
    try {
        KeuzePlaatjeAchtergrond = 3;
        QString path = WerkbladPicturePath;
        ReadWorkspaceSettings(path, KeuzePlaatjeAchtergrond, DirectoryWerkblad);
        if (!path.isEmpty()) {
            switch (KeuzePlaatjeAchtergrond) {
            case 0:
                path.clear();
                break;
            case 1:
                path = DefaultWorkspacePicturePath();
                if (!QFileInfo(path).isFile())
                    path.clear();
                break;
            case 3:
                WindowsWallpaperPicture(path, false);
                break;
            default:
                break;
            }
        }
        if (const QSize screen = ScreenSize(); screen.isValid())
            resize(screen);
        WerkbladPicturePath = path;
        QImage picture;
        if (!path.isEmpty() && QFileInfo(path).isFile())
            picture.load(path); // a picture that does not load leaves the workspace plain
        SetWorkspacePicture(picture);
    } catch (const std::exception& e) {
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()));
    }
}

void TMDIAppForm::SetWorkspacePicture(const QImage& picture)
{
    fWorkspacePicture = picture;
    StretchWorkspacePicture();
}

void TMDIAppForm::StretchWorkspacePicture()
{
    const QSize size = WerkBladAchtergrond->size();
    if (fWorkspacePicture.isNull() || size.isEmpty()) {
        Workspace->setBackground(palette().brush(QPalette::Dark));
        return;
    }
    Workspace->setBackground(QPixmap::fromImage(
        fWorkspacePicture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}
