/*
 * Builds and runs the text editor window that shows reports and other text files. The constructor
 * creates the menu bar, the tool bar, the figure bar, the ruler and the rich-text control, and
 * connects the menu items and tool buttons to the handlers. Open measures a file before and after
 * reading it, reads it into a separate document, indents every first line and swaps that document
 * in. WriteFile saves as plain text or switches to rich text, depending on what plain text can
 * hold. Closing, replacing the text and busy periods go through CloseQuery and the TEditorBusy
 * counter, which disables the commands while work runs. Each activation reloads the print header,
 * frame-line and page-number settings from the stored settings, so these follow changes made in
 * another window.
 */
#include "report_editor/CalidrexEditor.h"

#include "app/CalidrexDecla.h"
#include "app/FileChooser.h"
#include "app/FormInstances.h"
#include "app/JobFileCommon.h"
#include "app/JobFileGuard.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/MainWindowServices.h"
#include "app/gui/ScreenScaling.h"
#include "platform/SaveFile.h"
#include "report_editor/Calidrexsrch.h"
#include "report_editor/EditorRuler.h"
#include "report_editor/EditorTextLimit.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

// Global for every editor window. FormActivate reloads it from the settings, and
// Paginasnummeren1Click flips and stores it, so another open editor picks up a change at its next
// activation.
bool PrintPageNumbers = true;

namespace {

int Rnd(double x)
{
    return int(std::lrint(x));
}

// Keeps only the last path component, so "/jobs/a/report.TMU" gives "report.TMU". The window
// titles use it.
QString NameWithoutFolder(const QString& path)
{
    return QFileInfo(path).fileName();
}

// One value per hand-drawn icon; DrawGlyph picks its drawing by this value.
enum class TGlyph { Print, Preview, PageSetup, Copy, Paste, Cut };

// Small line drawings for the tool-bar buttons the style has no icon for.
QIcon DrawGlyph(TGlyph glyph)
{
    // The icons are 20×20 pixels on a transparent background. The .5 coordinates put the centre of
    // each 1.2-wide outline on a pixel row or column.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    switch (glyph) {
    case TGlyph::Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 9, 6));
        p.setBrush(QColor(150, 150, 160));
        p.drawRoundedRect(QRectF(2.5, 8.5, 15, 6), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 12.5, 9, 5));
        break;
    case TGlyph::Preview:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 2.5, 10, 14));
        p.setBrush(QColor(200, 225, 255));
        p.drawEllipse(QPointF(12, 11), 4, 4);
        p.drawLine(QPointF(15, 14), QPointF(18.5, 17.5));
        break;
    case TGlyph::PageSetup:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 2.5, 11, 15));
        p.setPen(QPen(QColor(60, 110, 200), 1, Qt::DotLine));
        p.drawRect(QRectF(6.5, 4.5, 7, 11));
        break;
    case TGlyph::Copy:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 2.5, 9, 11));
        p.drawRect(QRectF(7.5, 6.5, 9, 11));
        break;
    case TGlyph::Paste:
        p.setBrush(QColor(190, 150, 90));
        p.drawRoundedRect(QRectF(3.5, 3.5, 12, 14), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8.5, 7.5, 8, 10));
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(7.5, 2.5, 4, 3));
        break;
    case TGlyph::Cut:
        p.drawEllipse(QPointF(6, 15), 2.5, 2.5);
        p.drawEllipse(QPointF(14, 15), 2.5, 2.5);
        p.drawLine(QPointF(7.5, 13), QPointF(14, 2.5));
        p.drawLine(QPointF(12.5, 13), QPointF(6, 2.5));
        break;
    }
    return QIcon(pixmap);
}

// The caption is left empty because SetTexts fills it, and a language change fills it again. The
// shortcut fires only while the focus is inside this editor, so several open editors can carry the
// same keys. This works because CreateMenus adds the actions to the form.
QAction* NewItem(QMenu* menu, const char* name, QKeySequence key = {})
{
    auto* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return a;
}

// SP_CustomBase is the marker for "no standard icon": the button then shows its text instead.
// Callers that pass an empty text set a drawn icon afterwards.
QToolButton* NewToolButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& text,
                           QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    else
        b->setText(text);
    row->addWidget(b);
    return b;
}

// A hint number of 0 leaves the status tip unset, as for the frame-line and font-style items.
void SetCaptionAndHint(QAction* a, int caption, int hint)
{
    a->setText(LoadUIText(caption));
    if (hint)
        a->setStatusTip(LoadUIText(hint));
}

} // namespace

// Nested guards share the form's counter. Only the step from 0 to 1 disables the form, and only
// the step from 1 back to 0 enables it again. Two nested busy sections therefore keep the editor
// disabled until both have ended. A null form makes the guard do nothing.
TEditorBusy::TEditorBusy(TEditForm* form) : form_(form)
{
    if (form_ && form_->fBusy++ == 0)
        form_->SetBusy(true);
}

// Decrements before comparing, so the guard destroyed last is the one that re-enables the form.
TEditorBusy::~TEditorBusy()
{
    if (form_ && --form_->fBusy == 0)
        form_->SetBusy(false);
}

// The steps run in a fixed order. The control must exist before the ruler that follows it. The
// menus and bars must exist before SetTexts names them and before the layout adds them. The
// callbacks are attached last, after the first SelectionChange and UpdateEditCommands calls have
// run on the finished widgets.
TEditForm::TEditForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditForm"));
    // A closed editor deletes itself, and its destructor then clears EditForm when it points here.
    setAttribute(Qt::WA_DeleteOnClose);
    RichEdit1 = new TRichEdit(this);
    RichEdit1->setReadOnly(false);
    RichEdit1->setAcceptRichText(true);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    // Nieuwtekstbestand1Click clears this text. Open given a name with no file behind it keeps
    // whatever text is shown and only indents it.
    RichEdit1->setPlainText(QStringLiteral("RichEdit1"));
    BewerkingGeheleTekst = true;
    Ruler = new TEditorRuler(this, RichEdit1);
    CreateMenus();
    CreateSpeedBar();
    CreatePrinter();
    CreateFigureBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(SpeedBar);
    layout->addWidget(FigureBar);
    layout->addWidget(Ruler);
    layout->addWidget(RichEdit1, 1);

    ScaleFormToScreen(this);
    SetTexts();
    GetFontNames();
    SelectionChange();
    Ruler->DrawRulerTicks();
    PlaceWindow();
    UpdateEditCommands();
    ReadFigureScale();
    StoppenAfbeeldingen = false;
    // Depends on the figure scale read on the line before.
    ReportJob = JobOfFigures();
    // The button's state comes from ResultsUpToDate once, when the editor is created.
    SpeedButton8->setEnabled(ResultsUpToDate);

    // Dragging an indent handle refreshes the tool bar's state for the current paragraph.
    Ruler->OnIndentsChanged = [this] { SelectionChange(); };
    // Clicks and key presses move the selection, so the enabled state of the edit commands is
    // refreshed after each one.
    RichEdit1->OnMouseOrKeyUp = [this] { UpdateEditCommands(); };
    // The commands are refreshed before the context menu opens, so it shows the current state.
    RichEdit1->OnRightButton = [this](QPoint global) {
        UpdateEditCommands();
        PopupMenu1->popup(global);
    };
    // The Edit menu likewise refreshes its items each time it opens.
    connect(Edit1, &QMenu::aboutToShow, this, &TEditForm::UpdateEditCommands);
    // The frame-line setting is shared with the paper-settings window.
    connect(Printer1, &QMenu::aboutToShow, this, [this] { Kaderlijnenrondom1->setChecked(PrintFrameLines); });
}

// EditForm names the most recently created editor. It is cleared only when that editor goes, so an
// older editor closing leaves it alone.
TEditForm::~TEditForm()
{
    if (EditForm == this)
        EditForm = nullptr;
}

// Builds the menus with empty captions; SetTexts gives every item its text.
void TEditForm::CreateMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Bestanden1 = MainMenu1->addMenu(QString());
    Bestanden1->setObjectName(QStringLiteral("Bestanden1"));
    Nieuwtekstbestand1 = NewItem(Bestanden1, "Nieuwtekstbestand1");
    Inlezentekstbestand1 = NewItem(Bestanden1, "Inlezentekstbestand1");
    Schrijventekstbestand1 = NewItem(Bestanden1, "Schrijventekstbestand1");
    SchrijventekstbestandAls1 = NewItem(Bestanden1, "SchrijventekstbestandAls1");
    Bestanden1->addSeparator();
    Eindeteksteditor1 = NewItem(Bestanden1, "Eindeteksteditor1");

    Printer1 = MainMenu1->addMenu(QString());
    Printer1->setObjectName(QStringLiteral("Printer1"));
    Afdrukkentekstfile1 = NewItem(Printer1, "Afdrukkentekstfile1", QKeySequence(Qt::CTRL | Qt::Key_P));
    Instellenprinter1 = NewItem(Printer1, "Instellenprinter1");
    Kopbovenuitvoeroppapier1 = NewItem(Printer1, "Kopbovenuitvoeroppapier1");
    BitmapLogobovenelkepagina1 = NewItem(Printer1, "BitmapLogobovenelkepagina1");
    Kaderlijnenrondom1 = NewItem(Printer1, "Kaderlijnenrondom1");
    Kaderlijnenrondom1->setCheckable(true);
    Printpreview1 = NewItem(Printer1, "Printpreview1");
    Paginasnummeren1 = NewItem(Printer1, "Paginasnummeren1");
    Paginasnummeren1->setCheckable(true);
    // Starts ticked like PrintPageNumbers; FormActivate later sets both from the settings.
    Paginasnummeren1->setChecked(true);

    Edit1 = MainMenu1->addMenu(QString());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Herstel1 = NewItem(Edit1, "Herstel1");
    Zoeken1 = NewItem(Edit1, "Zoeken1", QKeySequence(Qt::CTRL | Qt::Key_F));
    ZoekVolgende1 = NewItem(Edit1, "ZoekVolgende1", QKeySequence(Qt::CTRL | Qt::Key_N));
    ZoekVolgende1->setEnabled(false); // until the first Find
    Vervangen1 = NewItem(Edit1, "Vervangen1", QKeySequence(Qt::CTRL | Qt::Key_R));
    Edit1->addSeparator();
    Cut1 = NewItem(Edit1, "Cut1", QKeySequence(Qt::CTRL | Qt::Key_T));
    Copy1 = NewItem(Edit1, "Copy1", QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1 = NewItem(Edit1, "Paste1", QKeySequence(Qt::CTRL | Qt::Key_V));
    Delete1 = NewItem(Edit1, "Delete1", QKeySequence(Qt::CTRL | Qt::Key_D));
    Tekstschermschoon1 = NewItem(Edit1, "Tekstschermschoon1");
    SelectAll1 = NewItem(Edit1, "SelectAll1");

    Karakters1 = MainMenu1->addMenu(QString());
    Karakters1->setObjectName(QStringLiteral("Karakters1"));
    Left1 = NewItem(Karakters1, "Left1");
    Right1 = NewItem(Karakters1, "Right1");
    Center1 = NewItem(Karakters1, "Center1");
    Wordwrap1 = NewItem(Karakters1, "Wordwrap1");
    Wordwrap1->setCheckable(true);
    Fonts1 = NewItem(Karakters1, "Fonts1");
    Vet1 = NewItem(Karakters1, "Vet1", QKeySequence(Qt::CTRL | Qt::Key_B));
    Schuin1 = NewItem(Karakters1, "Schuin1", QKeySequence(Qt::CTRL | Qt::Key_I));
    Onderstreept1 = NewItem(Karakters1, "Onderstreept1", QKeySequence(Qt::CTRL | Qt::Key_U));

    // The context-menu captions are fixed here; SetTexts gives these items only status tips.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Cut2 = NewItem(PopupMenu1, "Cut2");
    Cut2->setText(QStringLiteral("C&ut"));
    Copy2 = NewItem(PopupMenu1, "Copy2");
    Copy2->setText(QStringLiteral("&Copy"));
    Paste2 = NewItem(PopupMenu1, "Paste2");
    Paste2->setText(QStringLiteral("&Paste"));
    Allesselecteren1 = NewItem(PopupMenu1, "Allesselecteren1");
    Allesselecteren1->setText(QStringLiteral("&Select All"));
    Printen1 = NewItem(PopupMenu1, "Printen1");
    Printen1->setText(QStringLiteral("P&rint text"));

    ConnectMenus();
    // Adding the actions to the form makes their shortcuts work anywhere inside the editor. It
    // also lets SetBusy reach them through actions().
    addActions(MainMenu1->actions());
    for (QMenu* m : {Bestanden1, Printer1, Edit1, Karakters1})
        addActions(m->actions());
}

// Several actions share one handler: printing, cut, copy, paste and select-all each come from both
// the menu bar and the context menu. The quit item runs close(), which passes through closeEvent
// and CloseQuery.
void TEditForm::ConnectMenus()
{
    connect(Nieuwtekstbestand1, &QAction::triggered, this, &TEditForm::Nieuwtekstbestand1Click);
    connect(Inlezentekstbestand1, &QAction::triggered, this, &TEditForm::Inlezentekstbestand1Click);
    connect(Schrijventekstbestand1, &QAction::triggered, this, &TEditForm::Schrijventekstbestand1Click);
    connect(SchrijventekstbestandAls1, &QAction::triggered, this, &TEditForm::SchrijventekstbestandAls1Click);
    connect(Eindeteksteditor1, &QAction::triggered, this, &QWidget::close);
    connect(Afdrukkentekstfile1, &QAction::triggered, this, &TEditForm::Afdrukkentekstfile1Click);
    connect(Printen1, &QAction::triggered, this, &TEditForm::Afdrukkentekstfile1Click);
    // Page set-up and the paper-settings window come with the printer.
    connect(Instellenprinter1, &QAction::triggered, this, &TEditForm::Instellenprinter1Click);
    connect(Printpreview1, &QAction::triggered, this, &TEditForm::Printpreview1Click);
    connect(Kopbovenuitvoeroppapier1, &QAction::triggered, this, &TEditForm::Kopbovenuitvoeroppapier1Click);
    connect(BitmapLogobovenelkepagina1, &QAction::triggered, this, &TEditForm::BitmapLogobovenelkepagina1Click);
    connect(Kaderlijnenrondom1, &QAction::triggered, this, &TEditForm::Kaderlijnenrondom1Click);
    connect(Paginasnummeren1, &QAction::triggered, this, &TEditForm::Paginasnummeren1Click);
    connect(Herstel1, &QAction::triggered, this, &TEditForm::Herstel1Click);
    connect(Zoeken1, &QAction::triggered, this, &TEditForm::Zoeken1Click);
    connect(ZoekVolgende1, &QAction::triggered, this, &TEditForm::ZoekVolgende1Click);
    connect(Vervangen1, &QAction::triggered, this, &TEditForm::Vervangen1Click);
    for (QAction* a : {Cut1, Cut2})
        connect(a, &QAction::triggered, this, &TEditForm::Cut1Click);
    for (QAction* a : {Copy1, Copy2})
        connect(a, &QAction::triggered, this, &TEditForm::Copy1Click);
    for (QAction* a : {Paste1, Paste2})
        connect(a, &QAction::triggered, this, &TEditForm::Paste1Click);
    connect(Delete1, &QAction::triggered, this, &TEditForm::Delete1Click);
    connect(Tekstschermschoon1, &QAction::triggered, this, &TEditForm::Tekstschermschoon1Click);
    for (QAction* a : {SelectAll1, Allesselecteren1})
        connect(a, &QAction::triggered, this, &TEditForm::SelectAll1Click);
    connect(Left1, &QAction::triggered, this, [this] { AlignClick(Qt::AlignLeft); });
    connect(Right1, &QAction::triggered, this, [this] { AlignClick(Qt::AlignRight); });
    connect(Center1, &QAction::triggered, this, [this] { AlignClick(Qt::AlignHCenter); });
    connect(Wordwrap1, &QAction::triggered, this, &TEditForm::Wordwrap1Click);
    connect(Fonts1, &QAction::triggered, this, &TEditForm::Fonts1Click);
    // The menu items flip their button and run its handler.
    connect(Vet1, &QAction::triggered, this, [this] { BoldButton->toggle(); BoldButtonClick(); });
    connect(Schuin1, &QAction::triggered, this, [this] { ItalicButton->toggle(); ItalicButtonClick(); });
    connect(Onderstreept1, &QAction::triggered, this, [this] {
        UnderlineButton->toggle();
        UnderlineButtonClick();
    });
}

// Tool bar: file and print buttons, edit buttons, the font fields, the style and alignment
// toggles, the checkbox, and a help and a close button at the right end.
void TEditForm::CreateSpeedBar()
{
    SpeedBar = new QWidget(this);
    SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    auto* row = new QHBoxLayout(SpeedBar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    OpenButton = NewToolButton(SpeedBar, row, "OpenButton", {}, QStyle::SP_DialogOpenButton);
    SaveButton = NewToolButton(SpeedBar, row, "SaveButton", {}, QStyle::SP_DialogSaveButton);
    PrintButton = NewToolButton(SpeedBar, row, "PrintButton", {});
    PrintButton->setIcon(DrawGlyph(TGlyph::Print));
    SpeedButton2 = NewToolButton(SpeedBar, row, "SpeedButton2", {});
    SpeedButton2->setIcon(DrawGlyph(TGlyph::Preview));
    SpeedButton1 = NewToolButton(SpeedBar, row, "SpeedButton1", {});
    SpeedButton1->setIcon(DrawGlyph(TGlyph::PageSetup));
    row->addSpacing(6);
    UndoButton = NewToolButton(SpeedBar, row, "UndoButton", QStringLiteral("\u21B6"));
    CutButton = NewToolButton(SpeedBar, row, "CutButton", {});
    CutButton->setIcon(DrawGlyph(TGlyph::Cut));
    CopyButton = NewToolButton(SpeedBar, row, "CopyButton", {});
    CopyButton->setIcon(DrawGlyph(TGlyph::Copy));
    PasteButton = NewToolButton(SpeedBar, row, "PasteButton", {});
    PasteButton->setIcon(DrawGlyph(TGlyph::Paste));
    row->addSpacing(6);
    FontName = new QComboBox(SpeedBar);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(true);
    FontName->setInsertPolicy(QComboBox::NoInsert);
    FontName->setMinimumWidth(160);
    row->addWidget(FontName);
    // The size field and the spin box both show the font size. They start at 10 to match the 10 pt
    // Courier New that new and opened texts get.
    FontSize = new QLineEdit(QStringLiteral("10"), SpeedBar);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setFixedWidth(36);
    row->addWidget(FontSize);
    UpDown1 = new QSpinBox(SpeedBar);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // Typing in the field is not limited by this range; only the spin box is.
    UpDown1->setRange(MinEditorFontSize, MaxEditorFontSize);
    UpDown1->setValue(10);
    UpDown1->setFixedWidth(18);
    row->addWidget(UpDown1);
    row->addSpacing(6);
    BoldButton = NewToolButton(SpeedBar, row, "BoldButton", QStringLiteral("B"));
    ItalicButton = NewToolButton(SpeedBar, row, "ItalicButton", QStringLiteral("I"));
    UnderlineButton = NewToolButton(SpeedBar, row, "UnderlineButton", QStringLiteral("U"));
    QFont f = BoldButton->font();
    f.setBold(true);
    BoldButton->setFont(f);
    f.setBold(false);
    f.setItalic(true);
    ItalicButton->setFont(f);
    f.setItalic(false);
    f.setUnderline(true);
    UnderlineButton->setFont(f);
    row->addSpacing(6);
    LeftAlign = NewToolButton(SpeedBar, row, "LeftAlign", QStringLiteral("\u2263L"));
    CenterAlign = NewToolButton(SpeedBar, row, "CenterAlign", QStringLiteral("\u2263C"));
    RightAlign = NewToolButton(SpeedBar, row, "RightAlign", QStringLiteral("\u2263R"));
    for (QToolButton* b : {BoldButton, ItalicButton, UnderlineButton, LeftAlign, CenterAlign, RightAlign})
        b->setCheckable(true);
    // Starts checked, matching BewerkingGeheleTekst = true in the constructor, so the two agree
    // from the start.
    CheckBox1 = new QCheckBox(SpeedBar);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    row->addWidget(CheckBox1);
    row->addStretch(1);
    BitBtn3 = NewToolButton(SpeedBar, row, "BitBtn3", QString());
    BitBtn1 = NewToolButton(SpeedBar, row, "BitBtn1", QString());
    SetHelpContext(this, 150);

    ConnectSpeedBar();
}

void TEditForm::ConnectSpeedBar()
{
    connect(OpenButton, &QToolButton::clicked, this, &TEditForm::Inlezentekstbestand1Click);
    // The save button runs Save As, so it always asks for a name, unlike the Save menu item.
    connect(SaveButton, &QToolButton::clicked, this, &TEditForm::SchrijventekstbestandAls1Click);
    connect(PrintButton, &QToolButton::clicked, this, &TEditForm::Afdrukkentekstfile1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TEditForm::Printpreview1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TEditForm::SpeedButton1Click);
    connect(UndoButton, &QToolButton::clicked, this, &TEditForm::Herstel1Click);
    connect(CutButton, &QToolButton::clicked, this, &TEditForm::Cut1Click);
    connect(CopyButton, &QToolButton::clicked, this, &TEditForm::Copy1Click);
    connect(PasteButton, &QToolButton::clicked, this, &TEditForm::Paste1Click);
    connect(BoldButton, &QToolButton::clicked, this, &TEditForm::BoldButtonClick);
    connect(ItalicButton, &QToolButton::clicked, this, &TEditForm::ItalicButtonClick);
    connect(UnderlineButton, &QToolButton::clicked, this, &TEditForm::UnderlineButtonClick);
    connect(LeftAlign, &QToolButton::clicked, this, [this] { AlignClick(Qt::AlignLeft); });
    connect(CenterAlign, &QToolButton::clicked, this, [this] { AlignClick(Qt::AlignHCenter); });
    connect(RightAlign, &QToolButton::clicked, this, [this] { AlignClick(Qt::AlignRight); });
    // textActivated is raised only by a user's choice, so refilling the list in GetFontNames
    // changes no font.
    connect(FontName, &QComboBox::textActivated, this, &TEditForm::FontNameChange);
    // textEdited fires only when the user types, not on setText.
    connect(FontSize, &QLineEdit::textEdited, this, &TEditForm::FontSizeChange);
    // Does nothing when the field already shows v. Otherwise the field takes v, and FontSizeChange
    // is called directly because setText raises no textEdited.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) {
        if (FontSize->text() != QString::number(v)) {
            FontSize->setText(QString::number(v));
            FontSizeChange();
        }
    });
    // The checkbox only records the choice here.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { BewerkingGeheleTekst = on; });
    // Closes through closeEvent, so a changed text still gets its question.
    connect(BitBtn1, &QToolButton::clicked, this, &QWidget::close);
    connect(BitBtn3, &QToolButton::clicked, this, [this] { RequestContextHelp(this); });
}

// Every caption, status tip and tool tip comes from LoadUIText by number. The constructor calls
// this, and it runs again on each LanguageChange, so the whole window follows a switch of
// language.
void TEditForm::SetTexts()
{
    Bestanden1->setTitle(LoadUIText(567));
    SetCaptionAndHint(Nieuwtekstbestand1, 568, 626);
    SetCaptionAndHint(Inlezentekstbestand1, 569, 618);
    SetCaptionAndHint(Schrijventekstbestand1, 570, 637);
    SetCaptionAndHint(SchrijventekstbestandAls1, 571, 636);
    SetCaptionAndHint(Eindeteksteditor1, 572, 613);
    Printer1->setTitle(LoadUIText(574));
    SetCaptionAndHint(Afdrukkentekstfile1, 575, 600);
    SetCaptionAndHint(Instellenprinter1, 576, 619);
    SetCaptionAndHint(Kopbovenuitvoeroppapier1, 577, 622);
    SetCaptionAndHint(BitmapLogobovenelkepagina1, 578, 602);
    SetCaptionAndHint(Kaderlijnenrondom1, 579, 0);
    SetCaptionAndHint(Printpreview1, 580, 580);
    SetCaptionAndHint(Paginasnummeren1, 646, 647);
    Edit1->setTitle(LoadUIText(1539));
    SetCaptionAndHint(Herstel1, 581, 617);
    SetCaptionAndHint(Zoeken1, 582, 643);
    SetCaptionAndHint(ZoekVolgende1, 583, 644);
    SetCaptionAndHint(Vervangen1, 584, 641);
    SetCaptionAndHint(Cut1, 585, 608);
    SetCaptionAndHint(Copy1, 586, 605);
    SetCaptionAndHint(Paste1, 587, 629);
    SetCaptionAndHint(Delete1, 588, 611);
    SetCaptionAndHint(Tekstschermschoon1, 589, 639);
    SetCaptionAndHint(SelectAll1, 590, 638);
    Karakters1->setTitle(LoadUIText(591));
    Karakters1->setToolTip(LoadUIText(621));
    SetCaptionAndHint(Left1, 592, 624);
    SetCaptionAndHint(Right1, 593, 635);
    SetCaptionAndHint(Center1, 594, 604);
    SetCaptionAndHint(Wordwrap1, 595, 642);
    SetCaptionAndHint(Fonts1, 596, 615);
    SetCaptionAndHint(Vet1, 597, 0);
    SetCaptionAndHint(Schuin1, 598, 0);
    SetCaptionAndHint(Onderstreept1, 599, 0);
    Cut2->setStatusTip(LoadUIText(609));
    Copy2->setStatusTip(LoadUIText(606));
    Paste2->setStatusTip(LoadUIText(630));
    Allesselecteren1->setStatusTip(LoadUIText(601));
    Printen1->setStatusTip(LoadUIText(633));
    // Tool tips of the tool-bar widgets and the text control, as pairs of widget and text number.
    const std::pair<QWidget*, int> hints[] = {
        {OpenButton, 627}, {SaveButton, 636},  {PrintButton, 632},    {SpeedButton2, 580},  {SpeedButton1, 619},
        {UndoButton, 617}, {CutButton, 610},   {CopyButton, 607},     {PasteButton, 587},   {BoldButton, 603},
        {ItalicButton, 620}, {UnderlineButton, 640}, {LeftAlign, 624}, {CenterAlign, 604}, {RightAlign, 635},
        {FontName, 614},   {FontSize, 616},    {CheckBox1, 1172},     {BitBtn3, 1223},      {RichEdit1, 634}};
    for (const auto& [w, n] : hints)
        w->setToolTip(LoadUIText(n));
    setToolTip(LoadUIText(612));
    // The arrows on both sides of the checkbox caption are added around the loaded text.
    CheckBox1->setText(QStringLiteral("\u2191 ") + LoadUIText(1171) + QStringLiteral(" \u2191"));
    BitBtn1->setText(LoadUIText(329));
    // The ampersand marks a mnemonic in the loaded text; it is stripped for this button.
    BitBtn3->setText(LoadUIText(33).remove(QLatin1Char('&')));
    SetFigureBarTexts();
}

// Courier New is added when the system lacks it, because new and opened texts are given that
// family. It is added before sorting so it lands in order. The combo's signals are blocked while
// it is cleared and refilled.
void TEditForm::GetFontNames()
{
    QStringList names = QFontDatabase::families();
    if (!names.contains(QStringLiteral("Courier New")))
        names << QStringLiteral("Courier New");
    names.sort();
    const QSignalBlocker block(FontName);
    FontName->clear();
    FontName->addItems(names);
}

// Example with a scale of 1.5: the size is 1376×900 and the position is (8, 8). With a workspace
// background, the width is capped at the background's width. The height is replaced by the
// background's height minus 22, whatever it was. The height never goes below 200.
void TEditForm::PlaceWindow()
{
    const double s = GetScreenScaleFactor();
    int width = Rnd(917 * s), height = Rnd(600 * s);
    IChildWindowHost* host = MainWindowServices().ChildWindows;
    if (const QWidget* background = host ? host->ChildWorkspaceBackground() : nullptr) {
        width = std::min(width, background->width());
        height = background->height() - Rnd(15 * s);
    }
    resize(width, std::max(height, 200));
    move(Rnd(5 * s), Rnd(5 * s));
    // Kept for the first Show event, which gives this size and place to the workspace frame.
    fPlaced = geometry();
}

namespace {

// Every paragraph's first line `indent` pt from the margin.
void IndentFirstLines(QTextDocument& doc, double indent)
{
    // Undo is switched off while the indents are set, so they are not an undoable step. The
    // earlier setting is restored afterwards.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    QTextCursor all(&doc);
    all.beginEditBlock();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        // Only the first-line indent changes; the left and right indents of each paragraph are
        // kept.
        TParagraphIndents in = IndentsOf(f);
        in.FirstIndent = indent;
        SetIndents(f, in);
        QTextCursor c(b);
        c.setBlockFormat(f);
    }
    all.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

// A document for the editor with the settings of the one it shows.
QTextDocument* NewDocumentLike(const QTextDocument& shown, QObject* owner)
{
    // Only the defaults are copied (font, options, style sheet, margin, indent width, metrics),
    // not the text or the undo history. The owner deletes the document when a caller does not.
    auto* doc = new QTextDocument(owner);
    doc->setDefaultFont(shown.defaultFont());
    doc->setDefaultTextOption(shown.defaultTextOption());
    doc->setDefaultStyleSheet(shown.defaultStyleSheet());
    doc->setDocumentMargin(shown.documentMargin());
    doc->setIndentWidth(shown.indentWidth());
    doc->setUseDesignMetrics(shown.useDesignMetrics());
    return doc;
}

} // namespace

// Returns false and leaves the shown text, Filename and FileFormat as they were when the file is
// too tall or cannot be read. A partial rich-text read or dropped pictures only add a warning, and
// the text still opens.
bool TEditForm::Open(const QString& AFilename)
{
    QTextDocument* read = nullptr;
    const QPaintDevice* screen = RichEdit1->viewport();
    // Reports both the file's height and the limit as line counts for this screen. It always
    // returns false, so a caller can return its result directly.
    const auto tooLong = [&](double height) {
        LocalizedMessageDlg(LoadUIText(EditorText::FileTooLong)
                                .arg(AFilename)
                                .arg(EditorLines(height, screen))
                                .arg(EditorLines(MaxEditorTextHeight, screen)),
                            mtWarning, mbOK);
        return false;
    };
    if (QFileInfo::exists(AFilename)) {
        // A text far too tall is told at once: reading it into a document and
        // measuring that would hold every window still for many seconds.
        if (const double least = LeastFileTextHeight(AFilename, *RichEdit1->document(), screen);
            least > MaxEditorTextHeight)
            return tooLong(least);
        // The text is read and indented in a document of its own, which the
        // editor then lays out once. (Read into the document shown, a text
        // would be laid out while it is read, and again when it is indented.)
        read = NewDocumentLike(*RichEdit1->document(), this);
        // Reading happens before any state of the window changes, so a failure below needs to
        // delete only this document.
        const TTextFileLoad load = LoadTextFile(AFilename, *read);
        if (!load.Loaded) {
            delete read;
            LocalizedMessageDlg(LoadUIText(1531) + load.Error, mtWarning, mbOK);
            return false;
        }
        // A second check, now on the text as read, because the first one before reading only gives
        // a lower bound.
        const double height = EstimatedTextHeight(*read, screen);
        if (height > MaxEditorTextHeight) {
            delete read;
            return tooLong(height);
        }
        FileFormat = load.Format;
        if (load.Rtf.Status == TRtfReadResult::Partial)
            LocalizedMessageDlg(LoadUIText(1531) + load.Rtf.Problem, mtWarning, mbOK);
        if (load.Rtf.PicturesDropped > 0)
            LocalizedMessageDlg(LoadUIText(1538).arg(load.Rtf.PicturesDropped), mtWarning, mbOK);
        IndentFirstLines(*read, OpenedFirstIndent);
    } else {
        // A name with no file behind it becomes the text's name, with the format taken from the
        // name, ready for a first save.
        FileFormat = TextFileFormatForName(AFilename);
    }
    Filename = AFilename;
    // Undoes the read-only state in case a busy period left it set.
    RichEdit1->setReadOnly(false);
    setWindowTitle(QStringLiteral("Editor:  ") + NameWithoutFolder(AFilename));
    if (read)
        ShowDocument(read);
    else
        IndentFirstLines(*RichEdit1->document(), OpenedFirstIndent); // the text shown before
    QTextDocument* doc = RichEdit1->document();
    // The indentation and the document swap count as changes, so the change mark is cleared before
    // the undo history is wiped.
    doc->setModified(false);
    // characterCount counts the final paragraph separator, so a text "abc" gives 4 − 1 = 3.
    ToEndDocument = doc->characterCount() - 1;
    doc->clearUndoRedoStacks();
    QTextCursor start(doc);
    RichEdit1->setTextCursor(start);
    Ruler->ShowIndents(); // the handles show the opened text, not the one before
    // Cleared a second time after the cursor and ruler steps, so Open always ends with the text
    // marked as unchanged.
    doc->setModified(false);
    return true;
}

void TEditForm::ShowDocument(QTextDocument* doc)
{
    // A document read before is ours to delete; the editor's first one goes
    // with the editor's control when it is replaced. (Ours are children of the
    // window, which deletes them after the editor.)
    QTextDocument* shown = RichEdit1->document();
    const bool ours = shown->parent() == this;
    // Laid out for the editor's screen, as its first document is. The editor
    // lays the text out in steps while it is shown.
    doc->documentLayout()->setPaintDevice(RichEdit1->viewport());
    RichEdit1->setDocument(doc);
    // Deleted only after the control has taken the new document, so the control never points at a
    // deleted one.
    if (ours)
        delete shown;
}

bool TEditForm::WriteFile()
{
    // A plain-text file stays plain while plain text keeps all of the text;
    // pictures or formatting make it rich text.
    TTextFileFormat format = FileFormat;
    // An opened plain text with a word made bold is saved as rich text. FileFormat then switches,
    // so later saves stay rich text. The check is given the paragraph format that Open gives every
    // opened paragraph.
    if (format != TTextFileFormat::Rtf && !PlainTextKeeps(*RichEdit1->document(), OpenedParagraphFormat()))
        format = TTextFileFormat::Rtf;
    QString error;
    // On failure FileFormat and the change mark stay as they were, so the text still counts as
    // changed and CloseQuery asks again.
    if (!SaveTextFile(Filename, *RichEdit1->document(), format, &error)) {
        LocalizedMessageDlg(WriteFailureText(LoadUIText(1532), Filename, error), mtError, mbOK);
        return false;
    }
    FileFormat = format;
    RichEdit1->document()->setModified(false);
    return true;
}

// A default paragraph format whose only setting is the first-line indent that IndentFirstLines
// gives opened texts.
QTextBlockFormat TEditForm::OpenedParagraphFormat()
{
    QTextBlockFormat f;
    TParagraphIndents in = IndentsOf(f);
    in.FirstIndent = OpenedFirstIndent;
    SetIndents(f, in);
    return f;
}

bool TEditForm::Schrijventekstbestand1Click()
{
    // A text without a name, such as a new one, is saved through Save As.
    if (Filename.isEmpty())
        return SchrijventekstbestandAls1Click();
    // The title loses the "Editor:" prefix that Open and New give it.
    setWindowTitle(NameWithoutFolder(Filename));
    // The text's own file: the open job's report too, when the editor holds it.
    const TOwnFileSave ownFile(TOwnFile::Report);
    return WriteFile();
}

bool TEditForm::SchrijventekstbestandAls1Click()
{
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::Save;
    request.FileName = Filename;
    // The dialog starts in the folder of the current name.
    request.Folder = QFileInfo(Filename).absolutePath();
    const TFileChoice choice = ChooseFile(request);
    if (!choice.Accepted)
        return false;
    // The text takes the new name only once it is written there: a refused
    // or failed save leaves its name (and its file) as they were.
    const QString previousName = Filename;
    const TTextFileFormat previousFormat = FileFormat;
    const QString previousTitle = windowTitle();
    Filename = choice.FileName;
    FileFormat = TTextFileFormat::Rtf; // whatever the name: the figures and the formatting stay
    // Under its own name the text is saved as Save saves it; under another
    // one it may not replace the open job's report.
    std::optional<TOwnFileSave> ownFile;
    // The guard is made only for a save under the same file, and the optional keeps it alive until
    // WriteFile has returned.
    if (IsSameFile(choice.FileName, previousName))
        ownFile.emplace(TOwnFile::Report);
    if (WriteFile()) {
        setWindowTitle(NameWithoutFolder(Filename));
        return true;
    }
    // A failed write restores the name, the format and the title together.
    Filename = previousName;
    FileFormat = previousFormat;
    setWindowTitle(previousTitle);
    return false;
}

// Opens a second editor and leaves this one as it is. EditForm now names the new editor. The new
// text has no name, so its first Save goes to Save As.
void TEditForm::Nieuwtekstbestand1Click()
{
    // This text stays as it is; the new one gets its name at its first save.
    auto* form = new TEditForm;
    EditForm = form;
    // Same font and size as the size fields' start values.
    form->RichEdit1->setFont(QFont(QStringLiteral("Courier New"), 10));
    form->RichEdit1->clear();
    form->RichEdit1->document()->clearUndoRedoStacks();
    form->RichEdit1->document()->setModified(false);
    form->setWindowTitle(QStringLiteral("Editor:  ") + LoadUIText(431));
    ShowWindow(form, TWindowKind::MdiChild);
    BringToFront(form);
}

// CloseQuery returns false when the editor is busy or the user cancels. An answer of No drops the
// changes.
void TEditForm::Inlezentekstbestand1Click()
{
    // Another file in place of a changed text: the text's own question first.
    if (!CloseQuery())
        return;
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::OpenExisting;
    request.NameFilters = {LoadUIText(4415) + QStringLiteral(" (*)"), LoadUIText(4416) + QStringLiteral(" (*.RTF *.rtf)")};
    const TFileChoice choice = ChooseFile(request);
    if (!choice.Accepted)
        return;
    // Set before Open, because NewDocumentLike copies the shown document's default font, and that
    // font follows the control's font.
    RichEdit1->setFont(QFont(QStringLiteral("Courier New"), 10));
    // When Open fails, the old text, its name and its format stay.
    Open(choice.FileName);
    show();
}

// True only when the text has no unsaved changes.
bool TEditForm::CanQuery() const
{
    return !RichEdit1->document()->isModified();
}

// A busy editor always refuses. An unchanged text always allows. Otherwise the user is asked, and
// a blank title or a single space is replaced by the same text number New uses for an unnamed
// text. Example: choosing Yes and then cancelling Save As returns false, and the window stays.
bool TEditForm::CloseQuery()
{
    if (Busy())
        return false;
    if (CanQuery())
        return true;
    BringToFront(this);
    QString name = windowTitle();
    if (name.isEmpty() || name == QLatin1String(" "))
        name = LoadUIText(431);
    const int answer = PlainMessageDlg(QStringLiteral(" \"%1\"").arg(name) + LoadUIText(432), mtConfirmation,
                                       mbYes | mbNo | mbCancel);
    // Only a save that reached the disk lets the window go.
    return answer == mrNo || (answer == mrYes && Schrijventekstbestand1Click());
}

// Any open find or replace dialog is closed only when the close goes ahead.
void TEditForm::closeEvent(QCloseEvent* event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    for (QWidget* dialog : {static_cast<QWidget*>(FindDialog1), static_cast<QWidget*>(ReplaceDialog1)})
        if (dialog)
            dialog->close();
    event->accept();
}

// Besides its own cases, every event is passed on to QWidget.
bool TEditForm::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ParentChange:
        // In the workspace the window is activated through its frame; the main
        // window's own activation reaches every child and is not this window's.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && !fWatchingFrame) {
            // The flag stops a later change of parent from connecting the same frame a second
            // time.
            fWatchingFrame = true;
            connect(frame, &QMdiSubWindow::aboutToActivate, this, &TEditForm::FormActivate);
        }
        break;
    case QEvent::WindowActivate:
        // Only a top-level editor reacts here; inside the workspace the frame's aboutToActivate
        // does.
        if (isWindow())
            FormActivate();
        break;
    case QEvent::Show:
        // In the workspace the frame, title bar included, takes the size and place
        // the window was given (the workspace would size it to its contents).
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && fPlaced.isValid()) {
            // The stored size is applied once and then cleared, so later shows keep the frame's
            // current size. expandedTo keeps the frame no smaller than its minimum size hint.
            frame->resize(fPlaced.size().expandedTo(frame->minimumSizeHint()));
            frame->move(fPlaced.topLeft());
            fPlaced = QRect();
        }
        break;
    case QEvent::LanguageChange:
        SetTexts(); // the program's language was switched
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

// Runs on each activation, so changes stored by the paper-settings window or by another editor
// apply here. A stored direction of 1 gives portrait, and any other value gives landscape. A
// missing section leaves the direction unchanged.
void TEditForm::FormActivate()
{
    ApplyHeaderSettings();
    if (SettingExists(QStringLiteral("Marges"))) {
        PrintLayout.Portrait = ReadSettingInteger(QStringLiteral("Marges"), QStringLiteral("CodeDirection"), 1, 1) == 1;
        PrintFrameLines = ReadSettingBool(QStringLiteral("Marges"), QStringLiteral("Kaderlijnen"), true, true);
    } else {
        // As the paper-settings window reads a missing section: frame lines on.
        PrintFrameLines = true;
    }
    // Set again here because ApplyHeaderSettings copied the frame-line value before it was
    // re-read.
    PrintLayout.Borders = PrintFrameLines;
    // The tick shows what prints, also when the paper-settings window set it.
    Kaderlijnenrondom1->setChecked(PrintFrameLines);
    // The text takes the keyboard, unless a click on a field of the tool bar activated the window.
    FocusOnActivation(this, RichEdit1);
    PrintPageNumbers =
        ReadSettingBool(QStringLiteral("PaginasNummerenPrint"), QStringLiteral("PaginasNummeren"), true, true);
    Paginasnummeren1->setChecked(PrintPageNumbers);
    PrintLayout.Footer = PrintPageNumbers ? LoadUIText(649) : QString();
    ScaleControlsForDpi(this);
}

// Without the section, the header takes text 59 in 10 pt Courier New. With the section, a missing
// size gives 12 pt, clamped to 1–1638. Style 5 is bold italic, 1 to 4 add a single style, and any
// other value leaves the font plain.
void TEditForm::ApplyHeaderSettings()
{
    const QString section = QStringLiteral("PrinterKopTekst");
    QFont font(QStringLiteral("Courier New"), 10);
    if (SettingExists(section)) {
        PrintHeaderText = ReadSettingString(section, QStringLiteral("KopUitvoer"), {}, {});
        font.setFamily(ReadSettingString(section, QStringLiteral("NameFont"), QStringLiteral("Courier New"),
                                         QStringLiteral("Courier New")));
        font.setPointSize(std::clamp(ReadSettingInteger(section, QStringLiteral("SizeFont"), 12, 12), 1, 1638));
        switch (ReadSettingInteger(section, QStringLiteral("Style"), 0, 0)) {
        case 1: font.setBold(true); break;
        case 2: font.setItalic(true); break;
        case 3: font.setUnderline(true); break;
        case 4: font.setStrikeOut(true); break;
        case 5: font.setBold(true); font.setItalic(true); break;
        default: break;
        }
    } else {
        PrintHeaderText = LoadUIText(59);
    }
    PrintLayout.HeaderFont = font;
    PrintLayout.Title = PrintHeaderText;
    PrintLayout.Borders = PrintFrameLines;
    Kaderlijnenrondom1->setChecked(PrintFrameLines);
}

// Defaults are set first, so a missing section or key gives a 25×20 logo at 0,0 and no file.
// PrintNoLogo is assigned only when the section exists.
void TEditForm::ReadLogoSettings()
{
    TopLogo = LeftLogo = 0;
    WidthLogo = 25.0;
    HeightLogo = 20.0;
    LogoFileName.clear();
    const QString section = QStringLiteral("BedrijfsLogo");
    if (!SettingExists(section))
        return;
    TopLogo = ReadSettingFloat(section, QStringLiteral("TopLogo"), 0, 0);
    LeftLogo = ReadSettingFloat(section, QStringLiteral("LeftLogo"), 0, 0);
    WidthLogo = ReadSettingFloat(section, QStringLiteral("WidthLogo"), 25.0, 25.0);
    HeightLogo = ReadSettingFloat(section, QStringLiteral("HeightLogo"), 20.0, 20.0);
    LogoFileName = ReadSettingString(section, QStringLiteral("LogoFileName"), {}, {});
    PrintNoLogo = ReadSettingBool(section, QStringLiteral("GeenLogo"), false, false);
}

// Stored at once, so the paper-settings window and other editors read the new value when they are
// next used or activated.
void TEditForm::Kaderlijnenrondom1Click()
{
    PrintFrameLines = !PrintFrameLines;
    Kaderlijnenrondom1->setChecked(PrintFrameLines);
    WriteSettingBool(QStringLiteral("Marges"), QStringLiteral("Kaderlijnen"), PrintFrameLines);
}

void TEditForm::Paginasnummeren1Click()
{
    PrintPageNumbers = !PrintPageNumbers;
    // The message is shown before the tick and the footer change.
    LocalizedMessageDlg(LoadUIText(PrintPageNumbers ? 650 : 651), mtInformation, mbOK);
    Paginasnummeren1->setChecked(PrintPageNumbers);
    // Without page numbers the footer is empty.
    PrintLayout.Footer = PrintPageNumbers ? LoadUIText(649) : QString();
    WriteSettingBool(QStringLiteral("PaginasNummerenPrint"), QStringLiteral("PaginasNummeren"), PrintPageNumbers);
}

void TEditForm::resizeEvent(QResizeEvent* event)
{
    // At a scale of 1.25, any width under 500 pixels beeps; the resize still goes through.
    if (width() < Rnd(400 * GetScreenScaleFactor()))
        QApplication::beep();
    QWidget::resizeEvent(event);
}

// The text becomes read-only rather than disabled, while the menus, bars, ruler, actions and the
// context menu are disabled.
void TEditForm::SetBusy(bool busy)
{
    MainMenu1->setEnabled(!busy);
    SpeedBar->setEnabled(!busy);
    FigureBar->setEnabled(!busy);
    Ruler->setEnabled(!busy);
    RichEdit1->setReadOnly(busy);
    for (QAction* a : actions())
        a->setEnabled(!busy);
    for (QAction* a : PopupMenu1->actions())
        a->setEnabled(!busy);
    // Replace edits the text as typing would.
    for (QWidget* dialog : {static_cast<QWidget*>(FindDialog1), static_cast<QWidget*>(ReplaceDialog1)})
        if (dialog)
            dialog->setEnabled(!busy);
    // The loops above enable every action, so UpdateEditCommands then sets those whose state
    // depends on the text and the selection.
    if (!busy)
        UpdateEditCommands();
}
