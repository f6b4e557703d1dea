// The main window's menus, speed panel, workspace, status bar and overlays, and
// what they show: the hint, the recent files and the job's dimension.

#include "app/gui/CalidrexMain.h"

#include "app/CaughtException.h"
#include "app/CalidrexDecla.h"
#include "app/gui/ButtonGlyphs.h"
#include "app/gui/FileCommands.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/TouchKeyboard.h"

#include "controls/PDJRotoLabel.h"
#include "controls/RealSpin.h"
#include "controls/ktMBevel.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* NewSpeedButton(QWidget* parent, const char* name, TMainGlyph glyph)
{
    // The button is 32×32 with a 24-pixel icon. NoFocus means a click does not take keyboard focus
    // from whichever field has it.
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
    // Items and menus start with empty text; ApplyLanguage gives them their captions.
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
    // The bevel is a thin red 2×28 mark that separates groups of speed buttons.
    auto* bevel = new TktMultiBevel(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->SetColor(Qt::red);
    bevel->SetCaptionPosition(cpTopLeft);
    bevel->setFixedSize(2, 28);
    return bevel;
}

} // namespace

// ---------------------------------------------------------------------------
// Menus, speed panel, workspace, status bar and overlays

void TMDIAppForm::CreateMenus()
{
    MainMenuMDI = menuBar();
    MainMenuMDI->setObjectName(QStringLiteral("MainMenuMDI"));
    // The menu bar stays inside the window, even on platforms that offer a global menu bar.
    MainMenuMDI->setNativeMenuBar(false);

    FileMenu = NewMenu(MainMenuMDI, "FileMenu");
    Nieuwprobleem1 = NewItem(FileMenu, "Nieuwprobleem1");
    OpenItem = NewItem(FileMenu, "OpenItem");
    FileMenu->addSeparator();
    for (int k = 0; k < int(MRUG.size()); ++k) {
        // Each of the RecentFileItemCount items is named MRUG1 to MRUG10, overwriting the plain
        // name. Each starts hidden and carries its RecentFiles index; MRUGDisplay shows those with
        // entries.
        MRUG[k] = NewItem(FileMenu, "MRUG");
        MRUG[k]->setObjectName(QStringLiteral("MRUG%1").arg(k + 1));
        MRUG[k]->setData(k); // the entry of RecentFiles it shows
        MRUG[k]->setVisible(false);
    }
    Wissenlijst1 = NewItem(FileMenu, "Wissenlijst1");
    // The clear-list item stays hidden until MRUGDisplay finds at least one entry.
    Wissenlijst1->setVisible(false);
    FileMenu->addSeparator();
    SaveItem = NewItem(FileMenu, "SaveItem");
    BewaarAls1 = NewItem(FileMenu, "BewaarAls1");
    FileMenu->addSeparator();
    Berekening1 = NewItem(FileMenu, "Berekening1");
    FileMenu->addSeparator();
    ExitItem = NewItem(FileMenu, "ExitItem");
    InstallRecentFilesDrawing(*this);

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
    // The central widget holds one vertical column. CreateWorkspace and CreateStatusbar later cast
    // centralWidget()->layout() to this QVBoxLayout. They must run after this method, and they
    // stack the column in call order: speed panel, workspace, status bar.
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
    // Three groups of buttons are separated by the two bevels, with 4 pixels on each side.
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
    // The stretch pushes Panel1 to the right end of the speed panel.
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
    // The minimum width is that of a wide time text in the bold font, so the label keeps its width
    // as its text changes.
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
    // The radio buttons exist but are never shown; ApplyLanguage hides them again.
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
    // The viewport serves as the workspace's background. Mouse tracking lets move events reach
    // eventFilter even with no button pressed.
    WerkBladAchtergrond = Workspace->viewport();
    WerkBladAchtergrond->setObjectName(QStringLiteral("WerkBladAchtergrond"));
    WerkBladAchtergrond->setMouseTracking(true);
    WerkBladAchtergrond->installEventFilter(this);
    // A stretch of 1 gives the workspace all spare height between the two bars.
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
    // The keyboard button is smaller than the speed buttons: 26×22 with a 20-pixel icon,
    // overriding NewSpeedButton's sizes.
    SpeedButton11->setFixedSize(26, 22);
    SpeedButton11->setIconSize(QSize(20, 20));
    row->addWidget(SpeedButton11);

    StatusHint = new QLabel(Statusbar);
    StatusHint->setObjectName(QStringLiteral("StatusHint"));
    StatusHint->setMinimumWidth(50);
    // An ignored horizontal policy keeps a long hint from widening the bar. The stretch of 1 below
    // gives the hint whatever width the other panels leave.
    StatusHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A hint longer than its panel goes on next lines (FitStatusHint).
    StatusHint->setWordWrap(true);
    StatusHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StatusHint->installEventFilter(this);
    row->addWidget(StatusHint, 1);

    SpinButton1 = new TSpinButton(Statusbar);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton1->setFixedSize(16, 22);
    // The spin button starts hidden.
    SpinButton1->hide();
    row->addWidget(SpinButton1);

    const auto sunken = [this](QFrame* f) {
        f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // These frames are created without a parent. This lambda gives each one the Statusbar as
        // parent along with a sunken frame.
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
    // The separator character is drawn bold at 1.4 times the label's font size: 9 points becomes
    // 12.6.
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
    // Panel9, Label3 and Label6 show a pointing cursor and pass their events to eventFilter.
    // Label4 does neither.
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

    // Added last, the status bar sits below the workspace.
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(Statusbar);
}

void TMDIAppForm::CreateOverlays()
{
    // The keyboard is a hidden child of the main window, not of the workspace.
    TouchKeyboard1 = new TTouchKeyboard(this);
    TouchKeyboard1->hide();

    Panel18 = new QFrame(this);
    Panel18->setObjectName(QStringLiteral("Panel18"));
    Panel18->setAutoFillBackground(true);
    QPalette pal = Panel18->palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    Panel18->setPalette(pal);
    Panel18->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The feedback tab is 24×92 in magenta, with its rotated label inset 2 pixels on each side
    // (20×88). It starts hidden.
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

// ---------------------------------------------------------------------------
// What the menus and bars show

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
    // The search starts from the Statusbar's font each time, so a hint that was shrunk before does
    // not keep the smaller size. A font sized in pixels has pointSizeF -1, and the loop then does
    // not run at all.
    QFont font = Statusbar->font();
    const qreal normal = font.pointSizeF();
    const int room = StatusHint->contentsRect().height();
    // The size steps down 0.25 points at a time to 60 percent. A 9-point font tries 9, 8.75 and so
    // on down to 5.5. If no size fits, the label keeps the last size tried.
    for (qreal size = normal; size >= normal * SmallestScale; size -= 0.25) {
        font.setPointSizeF(size);
        StatusHint->setFont(font);
        // With word wrap on, heightForWidth gives the height the wrapped text needs at the label's
        // current width.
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

void TMDIAppForm::MRUGDisplay()
{
    try {
        // An empty list returns at once, leaving the items as they were.
        if (RecentFiles.isEmpty())
            return;
        int number = 0;
        for (int k = 0; k < int(MRUG.size()); ++k) {
            // value() returns an empty string for an index past the list's end, so a list shorter
            // than ten hides the remaining items.
            const QString entry = RecentFiles.value(k);
            MRUG[k]->setVisible(!entry.isEmpty());
            if (entry.isEmpty())
                continue;
            // Only filled entries are counted, so the numbers shown stay consecutive. Entries 0
            // and 2 filled show as &1 and &2.
            ++number;
            QString shown = entry;
            // A literal & is doubled so Qt does not take it as a mnemonic marker.
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            MRUG[k]->setText(QStringLiteral("&%1 ").arg(number) + shown);
            // The status tip tells whether the path is still an existing file. The tool tip shows
            // the full path.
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
    // A hidden grid button is also disabled. The menu item stays visible but follows the same
    // enabled state.
    SpeedButton10->setEnabled(visible);
    Grafischeweergaverooster1->setEnabled(visible);
    ShowDimensionItems();
}

void TMDIAppForm::SetDimensionLabel(const QString& text)
{
    // ApplyLanguage later resets this label to DimensionLabelText.
    Label5->setText(text);
}
