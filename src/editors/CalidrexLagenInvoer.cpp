// The layer form: components, layout and texts.
#include "editors/CalidrexLagenInvoer.h"

#include "app/ResourceLocalizer.h"
#include "app/gui/HelpContext.h"
#include "app/gui/JobTextMemo.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/SpinEdit.h"
#include "controls/LBLEFFCT.h"
#include "app/gui/GraphWindowHooks.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// Builds the two-page layer form and keeps the one open instance in Form4. The constructor creates
// the tab widget and its two pages, fills each page with widgets from the small factories below,
// then places them in box and grid layouts. Order matters: BuildPageOne creates Panel3 through
// BuildRadiationPanel before LayOutPageOne puts it in the field grid, and ConnectHandlers runs
// only once every widget exists. SetTexts and SetHints load captions, tooltips and status tips by
// text number, and SetTexts ends by calling SetHints. The destructor cuts every callback and
// connection before the children are destroyed, then clears Form4 if it still points here.
TForm4* Form4 = nullptr;

namespace {

// Each factory gives the widget an object name equal to the member it is stored in, parents it to
// the given widget and returns it, so the caller only keeps the pointer.
QLabel* NewLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, int width)
{
    // Callers pass 36 px together with a two-character limit for the copy-from-layer fields.
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(width);
    return e;
}

TRealEdit* NewRealEdit(QWidget* parent, const char* name)
{
    // Unlike the other factories, TRealEdit takes its name in its constructor; every real-number
    // field gets the same 90 px width.
    auto* e = new TRealEdit(parent, name);
    e->setFixedWidth(90);
    return e;
}

TSpinEdit* NewSpinEdit(QWidget* parent, const char* name, int maxValue)
{
    // The lower bound of 1 keeps each layer count and table point count at one or more; the upper
    // bound is MaxLayers or MaxTablePoints, as the caller passes.
    auto* s = new TSpinEdit(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->MinValue = 1;
    s->MaxValue = maxValue;
    s->setFixedWidth(64);
    return s;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QTabBar* NewTabRow(QWidget* parent, const char* name)
{
    // Tabs keep their natural width instead of filling the row, and scroll buttons appear when
    // there are more tabs than the row can show.
    auto* t = new QTabBar(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setExpanding(false);
    t->setUsesScrollButtons(true);
    t->setDrawBase(true);
    return t;
}

QFrame* NewPanel(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return f;
}

// A table column: title, point count, grid, picture and concrete buttons.
QVBoxLayout* TableColumn(QLabel* title, QLabel* countLabel, TSpinEdit* count, TPropertyGrid* grid,
                         std::initializer_list<QWidget*> buttons)
{
    // The grid gets stretch 1, so it takes the column's spare height. The count row and the button
    // row each end in a stretch, which keeps their widgets at the left. The returned layout has no
    // parent until the caller adds it with addLayout.
    auto* column = new QVBoxLayout;
    column->addWidget(title);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(countLabel);
    countRow->addWidget(count);
    countRow->addStretch(1);
    column->addLayout(countRow);
    column->addWidget(grid, 1);
    auto* buttonRow = new QHBoxLayout;
    for (QWidget* b : buttons)
        buttonRow->addWidget(b);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    return column;
}

} // namespace

TForm4::TForm4(QWidget* parent)
    : TCalidrexForm(QStringLiteral("Form4"), parent)
{
    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    // The pages are created without a parent; addTab reparents them to the tab widget.
    Page1 = new QWidget;
    Page1->setObjectName(QStringLiteral("Page1"));
    Page2 = new QWidget;
    Page2->setObjectName(QStringLiteral("Page2"));
    // Tab titles stay empty here and are filled by SetTexts.
    TabbedNotebook1->addTab(Page1, QString());
    TabbedNotebook1->addTab(Page2, QString());
    BuildPageOne();
    BuildPageTwo();

    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn3 = NewHelpButton(this, "BitBtn3");
    BitBtn1 = NewButton(this, "BitBtn1");
    auto* form = new QVBoxLayout(this);
    // With stretch 1 the notebook takes all spare height, and the button row stays at its natural
    // height below it.
    form->addWidget(TabbedNotebook1, 1);
    form->addLayout(RightAlignedButtons({BitBtn2, BitBtn3, BitBtn1}));

    // Runs after both pages and the three buttons exist, because it connects all of them.
    ConnectHandlers();
    SetHelpContext(this, 110);
    resize(935, 575);
    ScaleFormToScreen(this);
    GuardClosing();
    // The page-one copy field starts at "1".
    MaskEdit6->setText(QStringLiteral("1"));
    TabbedNotebook1->setCurrentIndex(0);
    // Called last, once every widget, handler and the first page are in place.
    FormActivate();
}

TForm4::~TForm4()
{
    // The fields lose their focus while they are destroyed: nothing stores any more.
    fFilling = true;
    // OnExit and OnChange are plain callback members, not Qt connections, so disconnect below
    // would not clear them. A field that loses focus while it is destroyed therefore finds no
    // handler.
    for (TRealEdit* e : findChildren<TRealEdit*>())
        e->OnExit = nullptr;
    for (TSpinEdit* s : findChildren<TSpinEdit*>())
        s->OnChange = s->OnExit = nullptr;
    // Breaks every remaining signal connection from a child to this form, so no slot runs on a
    // half-destroyed form.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    LayerDescriptionsBackup.clear();
    CloseGraphWindow();
    // Only the instance that Form4 points to clears it; destroying any other instance leaves the
    // global alone.
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::BuildPageOne()
{
    // Every widget is parented to Page1, except those of the radiation panel, which live inside
    // Panel3.
    QWidget* p = Page1;
    Label7 = NewLabel(p, "Label7");
    SpinEdit1 = NewSpinEdit(p, "SpinEdit1", MaxLayers);
    Label6 = NewLabel(p, "Label6");
    // A bold copy of the label's own font, so only the weight changes.
    QFont bold = Label6->font();
    bold.setBold(true);
    Label6->setFont(bold);
    TabControl1 = NewTabRow(p, "TabControl1");

    Label5 = NewLabel(p, "Label5");
    MaskEdit4 = NewRealEdit(p, "MaskEdit4");
    Label8 = NewLabel(p, "Label8");
    MaskEdit3 = NewRealEdit(p, "MaskEdit3");
    Label9 = NewLabel(p, "Label9");
    MaskEdit5 = NewRealEdit(p, "MaskEdit5");
    Label19 = NewLabel(p, "Label19");
    Label20 = NewLabel(p, "Label20");
    CheckBox1 = NewCheckBox(p, "CheckBox1");
    CheckBox2 = NewCheckBox(p, "CheckBox2");

    // Must run before LayOutPageOne, which places Panel3 as a row of the field grid.
    BuildRadiationPanel(p);

    Label10 = NewLabel(p, "Label10");
    Label11 = NewLabel(p, "Label11");
    MaskEdit6 = NewEdit(p, "MaskEdit6", 36);
    MaskEdit6->setMaxLength(2);
    Label12 = NewLabel(p, "Label12");
    Button2 = NewButton(p, "Button2");

    Label1 = NewLabel(p, "Label1");
    Label3 = NewLabel(p, "Label3");
    SpinEdit2 = NewSpinEdit(p, "SpinEdit2", MaxTablePoints);
    HyperGrid1 = new TPropertyGrid(p, "HyperGrid1", 3);
    BitBtn4 = NewButton(p, "BitBtn4");
    BitBtn14 = NewButton(p, "BitBtn14");
    Label2 = NewLabel(p, "Label2");
    Label4 = NewLabel(p, "Label4");
    SpinEdit3 = NewSpinEdit(p, "SpinEdit3", MaxTablePoints);
    HyperGrid2 = new TPropertyGrid(p, "HyperGrid2", 3);
    BitBtn5 = NewButton(p, "BitBtn5");
    BitBtn15 = NewButton(p, "BitBtn15");

    Label17 = NewLabel(p, "Label17");
    Label18 = NewLabel(p, "Label18");
    Memo1 = new TJobTextMemo(p);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(72);
    BitBtn16 = NewButton(p, "BitBtn16");
    BitBtn17 = NewButton(p, "BitBtn17");

    // Placement is separate from creation; page two instead creates and places its widgets in one
    // method.
    LayOutPageOne();
}

void TForm4::BuildPageTwo()
{
    // Creation follows the same pattern as page one, but the layout is built at the end of this
    // method.
    QWidget* p = Page2;
    LabelEffect1 = NewHeadline(p, "LabelEffect1");
    Label25 = NewLabel(p, "Label25");
    QFont bold = Label25->font();
    bold.setBold(true);
    Label25->setFont(bold);
    TabControl2 = NewTabRow(p, "TabControl2");

    Label21 = NewLabel(p, "Label21");
    Label26 = NewLabel(p, "Label26");
    SpinEdit4 = NewSpinEdit(p, "SpinEdit4", MaxTablePoints);
    HyperGrid3 = new TPropertyGrid(p, "HyperGrid3", 2);
    BitBtn6 = NewButton(p, "BitBtn6");
    BitBtn8 = NewButton(p, "BitBtn8");
    Label32 = NewLabel(p, "Label32");
    Label43 = NewLabel(p, "Label43");
    SpinEdit7 = NewSpinEdit(p, "SpinEdit7", MaxTablePoints);
    HyperGrid6 = new TPropertyGrid(p, "HyperGrid6", 3);
    BitBtn9 = NewButton(p, "BitBtn9");
    BitBtn12 = NewButton(p, "BitBtn12");
    Label36 = NewLabel(p, "Label36");
    Label33 = NewLabel(p, "Label33");
    SpinEdit5 = NewSpinEdit(p, "SpinEdit5", MaxTablePoints);
    StringGrid1 = new TPropertyGrid(p, "StringGrid1", 3);
    BitBtn7 = NewButton(p, "BitBtn7");
    BitBtn13 = NewButton(p, "BitBtn13");

    CheckBox5 = NewCheckBox(p, "CheckBox5");
    Label27 = NewLabel(p, "Label27");
    Edit1 = NewRealEdit(p, "Edit1");
    Label28 = NewLabel(p, "Label28");
    Label34 = NewLabel(p, "Label34");
    Label23 = NewLabel(p, "Label23");
    Label24 = NewLabel(p, "Label24");
    Label39 = NewLabel(p, "Label39");
    Edit2 = NewRealEdit(p, "Edit2");
    Label46 = NewLabel(p, "Label46");
    Label38 = NewLabel(p, "Label38");
    Edit3 = NewRealEdit(p, "Edit3");
    Label47 = NewLabel(p, "Label47");
    Label29 = NewLabel(p, "Label29");
    Label30 = NewLabel(p, "Label30");
    MaskEdit7 = NewEdit(p, "MaskEdit7", 36);
    MaskEdit7->setMaxLength(2);
    Label31 = NewLabel(p, "Label31");
    Button1 = NewButton(p, "Button1");
    BitBtn18 = NewButton(p, "BitBtn18");
    BitBtn19 = NewButton(p, "BitBtn19");
    BitBtn11 = NewHelpButton(p, "BitBtn11");

    auto* top = new QHBoxLayout;
    top->addWidget(LabelEffect1);
    top->addSpacing(30);
    top->addWidget(Label25);
    top->addStretch(1);

    // The construction column is added without stretch and keeps its natural width, while each of
    // the three table columns gets stretch 1 and shares the rest.
    QGridLayout* construction = ConstructionColumn();
    auto* tables = new QHBoxLayout;
    tables->addLayout(construction);
    tables->addLayout(TableColumn(Label21, Label26, SpinEdit4, HyperGrid3, {BitBtn6, BitBtn8}), 1);
    tables->addLayout(TableColumn(Label32, Label43, SpinEdit7, HyperGrid6, {BitBtn9, BitBtn12}), 1);
    tables->addLayout(TableColumn(Label36, Label33, SpinEdit5, StringGrid1, {BitBtn7, BitBtn13}), 1);

    // Installing the layout on p makes it the page's layout; the tables take the page's spare
    // height.
    auto* page = new QVBoxLayout(p);
    page->addLayout(top);
    page->addWidget(TabControl2);
    page->addLayout(tables, 1);
}

void TForm4::LayOutPageOne()
{
    auto* top = new QHBoxLayout;
    top->addWidget(Label7);
    top->addWidget(SpinEdit1);
    top->addSpacing(30);
    top->addWidget(Label6);
    top->addStretch(1);

    auto* fields = new QGridLayout;
    int row = 0;
    // Each pair takes one row, with the caption in column 0 and the field in column 1. Label20 is
    // a label standing in the field column. Rows 0–3 hold the pairs, rows 4 and 5 the check boxes,
    // row 6 Panel3 and row 7 the copy grid.
    for (auto [label, edit] : {std::pair<QLabel*, QWidget*>{Label5, MaskEdit4}, {Label8, MaskEdit3}, {Label9, MaskEdit5},
                               {Label19, Label20}}) {
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row++, 1);
    }
    fields->addWidget(CheckBox1, row++, 0, 1, 2);
    fields->addWidget(CheckBox2, row++, 0, 1, 2);
    fields->addWidget(Panel3, row++, 0, 1, 2);
    auto* copy = new QGridLayout;
    copy->addWidget(Label10, 0, 0, 1, 4);
    copy->addWidget(Label11, 1, 0);
    copy->addWidget(MaskEdit6, 1, 1);
    copy->addWidget(Label12, 1, 2);
    copy->addWidget(Button2, 1, 3);
    fields->addLayout(copy, row++, 0, 1, 2);
    // After the loop and the four increments, row is 8; stretching that empty row pushes the
    // fields to the top.
    fields->setRowStretch(row, 1);

    auto* tables = new QHBoxLayout;
    tables->addLayout(fields);
    tables->addLayout(TableColumn(Label1, Label3, SpinEdit2, HyperGrid1, {BitBtn4, BitBtn14}), 1);
    tables->addLayout(TableColumn(Label2, Label4, SpinEdit3, HyperGrid2, {BitBtn5, BitBtn15}), 1);

    auto* description = new QGridLayout;
    description->addWidget(Label17, 0, 0);
    description->addWidget(Label18, 1, 0);
    // Memo1 spans three rows of column 1, the only stretching column, so it takes the width
    // between the captions and the buttons.
    description->addWidget(Memo1, 0, 1, 3, 1);
    description->addWidget(BitBtn16, 0, 2);
    description->addWidget(BitBtn17, 1, 2);
    description->setColumnStretch(1, 1);

    auto* page = new QVBoxLayout(Page1);
    page->addLayout(top);
    page->addWidget(TabControl1);
    page->addLayout(tables, 1);
    page->addLayout(description);
}

// Emission coefficients of the surfaces and cavity faces.
void TForm4::BuildRadiationPanel(QWidget* p)
{
    // Starts from the page's font, so the two headings differ from the page only in weight.
    QFont bold = p->font();
    bold.setBold(true);
    Panel3 = NewPanel(p, "Panel3");
    Label22 = NewLabel(Panel3, "Label22");
    Label22->setFont(bold);
    Label15 = NewLabel(Panel3, "Label15");
    Label16 = NewLabel(Panel3, "Label16");
    MaskEdit1 = NewRealEdit(Panel3, "MaskEdit1");
    Label49 = NewLabel(Panel3, "Label49");
    Label49->setFont(bold);
    Label13 = NewLabel(Panel3, "Label13");
    Label14 = NewLabel(Panel3, "Label14");
    MaskEdit2 = NewRealEdit(Panel3, "MaskEdit2");
    CheckBox3 = NewCheckBox(Panel3, "CheckBox3");
    Label48 = NewLabel(Panel3, "Label48");
    // Rows: heading, left coefficient with its unit, heading, right coefficient with its unit,
    // then check box and note. Vertical spacing 2 keeps the panel short.
    auto* radiation = new QGridLayout(Panel3);
    radiation->setVerticalSpacing(2);
    radiation->addWidget(Label22, 0, 0, 1, 3);
    radiation->addWidget(Label15, 1, 0);
    radiation->addWidget(MaskEdit1, 1, 1);
    radiation->addWidget(Label16, 1, 2);
    radiation->addWidget(Label49, 2, 0, 1, 3);
    radiation->addWidget(Label13, 3, 0);
    radiation->addWidget(MaskEdit2, 3, 1);
    radiation->addWidget(Label14, 3, 2);
    radiation->addWidget(CheckBox3, 4, 0);
    radiation->addWidget(Label48, 4, 1, 1, 2);

}

// The construction's data of page two: equivalent load, reference point, forces, copy and files.
QGridLayout* TForm4::ConstructionColumn()
{
    // Row trace: CheckBox5 at 0, the four pairs at 1–4, Label46 at 5, Label38 with Edit3 at 6,
    // Label47 at 7, copy grid at 8, file buttons at 9, stretch on empty row 10. The caller takes
    // ownership of the returned layout.
    auto* construction = new QGridLayout;
    int row = 0;
    construction->addWidget(CheckBox5, row++, 0, 1, 2);
    for (auto [label, field] : {std::pair<QLabel*, QWidget*>{Label27, Edit1}, {Label28, Label34}, {Label23, Label24},
                                {Label39, Edit2}}) {
        construction->addWidget(label, row, 0);
        construction->addWidget(field, row++, 1);
    }
    construction->addWidget(Label46, row++, 0, 1, 2);
    construction->addWidget(Label38, row, 0);
    construction->addWidget(Edit3, row++, 1);
    construction->addWidget(Label47, row++, 0, 1, 2);
    auto* copy = new QGridLayout;
    copy->addWidget(Label29, 0, 0, 1, 4);
    copy->addWidget(Label30, 1, 0);
    copy->addWidget(MaskEdit7, 1, 1);
    copy->addWidget(Label31, 1, 2);
    // Unlike page one, the copy button sits on its own third row at the left; column 3 stretches
    // to keep the other columns narrow.
    copy->addWidget(Button1, 2, 0, Qt::AlignLeft);
    copy->setColumnStretch(3, 1);
    construction->addLayout(copy, row++, 0, 1, 2);
    auto* files = new QHBoxLayout;
    files->addWidget(BitBtn18);
    files->addWidget(BitBtn19);
    // The stretch pushes the help button to the right end, apart from the two file buttons.
    files->addStretch(1);
    files->addWidget(BitBtn11);
    construction->addLayout(files, row++, 0, 1, 2);
    construction->setRowStretch(row, 1);

    return construction;
}

void TForm4::SetTexts()
{
    // Captions come from numbered UI texts; the units are appended as fixed strings, so they stay
    // the same in every language.
    const auto t = [](int n) { return LoadUIText(n); };
    const QString celsius = QStringLiteral(" [°C]");
    setWindowTitle(t(258));
    TabbedNotebook1->setTabText(0, t(302));
    TabbedNotebook1->setTabText(1, t(303));
    Label3->setText(t(247));
    Label4->setText(t(247));
    Label1->setText(t(262) + QStringLiteral(" [W/(m°C)]"));
    Label2->setText(t(168) + QStringLiteral(" [J/(kg°C)]"));
    // The four picture buttons each get a caption and a hint; BitBtn7, the fifth, gets only the
    // caption.
    for (QPushButton* b : {BitBtn4, BitBtn5, BitBtn6, BitBtn9})
        SetButtonTexts(b, t(260), t(261));
    SetButtonTexts(BitBtn7, t(260));
    SetButtonTexts(Button2, t(206), t(266));
    Label11->setText(t(267));
    Label12->setText(t(268));
    Label10->setText(t(271));
    CheckBox2->setText(t(273));
    CheckBox1->setText(t(275));
    Label13->setText(t(277) + QStringLiteral(" (0 - 1)"));
    Label14->setText(t(279));
    Label15->setText(t(277) + QStringLiteral(" (0 - 1)"));
    Label16->setText(t(281));
    Label9->setText(t(282) + celsius);
    Label5->setText(t(284) + QStringLiteral(" [m]"));
    Label8->setText(t(286) + QStringLiteral(" [kg/m3]"));
    Label7->setText(t(288));
    SetButtonTexts(BitBtn2, t(290));
    Label6->setText(t(291));
    Label25->setText(t(291));
    Label17->setText(t(294) + QStringLiteral(" -->"));
    Label18->setText(t(295));
    Label19->setText(t(296));
    Label28->setText(t(296));
    Label23->setText(t(297));
    CheckBox3->setText(t(299));
    SetButtonTexts(BitBtn3, t(33), t(1223));
    SetButtonTexts(BitBtn11, t(33));
    SetButtonTexts(BitBtn1, t(1179));

    // Page two
    for (QLabel* l : {Label26, Label43, Label33})
        l->setText(t(247));
    Label21->setText(t(169) + QStringLiteral(" [N/mm2]"));
    Label32->setText(t(172) + QStringLiteral(" [-] (* 1e-5)"));
    Label36->setText(t(170) + QStringLiteral(" [N/mm2]"));
    SetButtonTexts(Button1, t(304));
    CheckBox5->setText(t(305));
    Label27->setText(t(306) + QStringLiteral(" [m]"));
    Label39->setText(t(684) + QStringLiteral(" [kN]"));
    Label38->setText(t(685) + QStringLiteral(" [kN.m]"));
    Label46->setText(t(686));
    Label47->setText(t(687));
    Label29->setText(t(271));
    Label30->setText(t(267));
    Label31->setText(t(268));
    LabelEffect1->SetCaption(t(245));
    // Because hints are set here too, a retranslation that calls SetTexts refreshes the tooltips
    // as well.
    SetHints();
}

void TForm4::SetHints()
{
    // One text serves as both tooltip and status tip, loaded twice for each widget.
    const auto hint = [](QWidget* w, int n) {
        w->setToolTip(LoadUIText(n));
        w->setStatusTip(LoadUIText(n));
    };
    // The casts give the initializer list one element type; a caption and its field share a hint,
    // so hovering over either shows it.
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(SpinEdit2)})
        hint(w, 259);
    for (QWidget* w : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(SpinEdit3)})
        hint(w, 264);
    hint(Label1, 263);
    hint(Label2, 265);
    hint(Label10, 266);
    hint(HyperGrid1, 269);
    hint(HyperGrid2, 270);
    hint(Page1, 272);
    hint(CheckBox2, 274);
    hint(CheckBox1, 276);
    for (QWidget* w : {static_cast<QWidget*>(Label13), static_cast<QWidget*>(MaskEdit2), static_cast<QWidget*>(Label14)})
        hint(w, 278);
    for (QWidget* w : {static_cast<QWidget*>(Label15), static_cast<QWidget*>(MaskEdit1), static_cast<QWidget*>(Label16)})
        hint(w, 280);
    for (QWidget* w : {static_cast<QWidget*>(Label9), static_cast<QWidget*>(MaskEdit5)})
        hint(w, 283);
    for (QWidget* w : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(MaskEdit4)})
        hint(w, 285);
    for (QWidget* w : {static_cast<QWidget*>(Label8), static_cast<QWidget*>(MaskEdit3)})
        hint(w, 287);
    for (QWidget* w : {static_cast<QWidget*>(Label7), static_cast<QWidget*>(SpinEdit1)})
        hint(w, 289);
    hint(Label6, 292);
    hint(TabControl1, 293);
    hint(Panel3, 301);
    // The concrete-table hint is the loaded text followed by the standard's name; all five
    // concrete buttons show "EC".
    const QString concreteHint = LoadUIText(715) + QStringLiteral("Eurocode EN 1992-1-2");
    for (QPushButton* b : {BitBtn14, BitBtn15, BitBtn8, BitBtn12, BitBtn13})
        SetButtonTexts(b, QStringLiteral("EC"), concreteHint);
    // The load and save buttons of both pages share one caption and differ only in their hint.
    for (QPushButton* b : {BitBtn16, BitBtn18})
        SetButtonTexts(b, LoadUIText(721), LoadUIText(716));
    for (QPushButton* b : {BitBtn17, BitBtn19})
        SetButtonTexts(b, LoadUIText(721), LoadUIText(717));
}
