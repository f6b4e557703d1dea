/*
 * Edits the job's control quantities in one dialog: the number of output times and their grid, the
 * number of time steps, the stability parameter, the place-step interval and the calculation
 * method. It also holds a generator of output times and a button that opens the time-step advice
 * window. Fields write straight into the job globals when changed or left; fFilling is set while
 * the code fills fields itself, so their handlers do not store back. A typed grid time is judged
 * per row and a refused one is reported through a zero-delay timer. Cancel restores the backup
 * taken after the first activation; OK checks all times together and marks the job modified.
 */
#include "app/gui/CalidrexStuurgrootheden.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexSchattingTijdstappen.h"
#include "app/gui/ChildWindows.h"
#include "app/ControlQuantities.h"
#include "app/gui/FieldExit.h"
#include "app/gui/HelpContext.h"
#include "controls/LBLEFFCT.h"
#include "app/JobChecks.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/ShellHooks.h"
#include "app/gui/SpinEdit.h"

#include <QAbstractItemDelegate>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

// The open dialog, if any; the destructor clears it only while it still points here.
TStuurgrootheden* Stuurgrootheden = nullptr;

namespace {

// The time a cell of the grid stands for: the grid shows it in the output
// format, and only a cell typed into takes the number of its text.
constexpr int OutputTimeRole = Qt::UserRole + 1;

QLabel* NewLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* NewEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

TSpinEdit* NewSpinEdit(QWidget* parent, const char* name, int minValue, int maxValue)
{
    auto* s = new TSpinEdit(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->MinValue = minValue;
    s->MaxValue = maxValue;
    return s;
}

// A small picture of a wand for the generator.
QPixmap WizardPicture()
{
    // Draws the wand at run time on a transparent 32 by 32 pixmap: a brown stick and a ten-point
    // yellow star near the top right corner.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(90, 60, 20), 3));
    g.drawLine(6, 27, 21, 12);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(250, 200, 0));
    const QPointF star[] = {{24, 2}, {26, 8}, {31, 9}, {27, 13}, {28, 19}, {24, 16}, {19, 19}, {20, 13}, {16, 9}, {22, 8}};
    g.drawPolygon(star, 10);
    return p;
}

} // namespace

TStuurgrootheden::TStuurgrootheden(QWidget* parent)
    : TCalidrexForm(QStringLiteral("Stuurgrootheden"), parent)
{
    LabelEffect1 = NewHeadline(this, "LabelEffect1");

    Label3 = NewLabel(this, "Label3");
    SpinEdit1 = NewSpinEdit(this, "SpinEdit1", MinOutputTimeCount, MaxOutputTimeCount);
    SpinEdit1->setFixedWidth(70);
    HyperGrid1 = new QTableWidget(this);
    HyperGrid1->setObjectName(QStringLiteral("HyperGrid1"));
    HyperGrid1->setColumnCount(2);
    HyperGrid1->verticalHeader()->hide();
    // Sets the row height from the font, six pixels taller than a line of text.
    HyperGrid1->verticalHeader()->setDefaultSectionSize(HyperGrid1->fontMetrics().height() + 6);
    HyperGrid1->horizontalHeader()->setStretchLastSection(true);
    HyperGrid1->setColumnWidth(0, 50);
    HyperGrid1->setMinimumWidth(220);

    // Time steps and stability parameter
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setFixedWidth(360);
    Label1 = NewLabel(Panel2, "Label1");
    MaskEdit1 = NewEdit(Panel2, "MaskEdit1");
    Label2 = NewLabel(Panel2, "Label2");
    SpinEdit2 = NewSpinEdit(Panel2, "SpinEdit2", MinTimeStepCount, MaxTimeStepCount);
    Button1 = NewButton(Panel2, "Button1");
    // The children of Panel2 are placed by absolute geometry, not by a layout, because
    // ArrangeStepPanel switches them between two fixed arrangements and resizes the panel to
    // match.
    Label1->setGeometry(8, 10, 220, 22);
    MaskEdit1->setGeometry(236, 10, 110, 22);
    Button1->setGeometry(8, 66, 140, 24);

    Label4 = NewLabel(this, "Label4");
    Label11 = NewLabel(this, "Label11");
    // The spin edit itself limits the place-step interval to 1 through 25.
    SpinEdit3 = NewSpinEdit(this, "SpinEdit3", 1, 25);
    SpinEdit3->setFixedWidth(70);

    // The group has three items; SetTexts names them and RadioGroup1Click maps the chosen index to
    // a method.
    RadioGroup1 = new TRadioGroup(this, "RadioGroup1", 3);
    Label10 = NewLabel(this, "Label10");
    QFont boldFont = Label10->font();
    boldFont.setBold(true);
    Label10->setFont(boldFont);
    Label10->setWordWrap(true);

    // Generator of output times
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label5 = NewLabel(Panel3, "Label5");
    Label5->setFont(boldFont);
    Label6 = NewLabel(Panel3, "Label6");
    Label7 = NewLabel(Panel3, "Label7");
    Label8 = NewLabel(Panel3, "Label8");
    Label9 = NewLabel(Panel3, "Label9");
    Edit1 = NewEdit(Panel3, "Edit1");
    Edit2 = NewEdit(Panel3, "Edit2");
    Edit1->setFixedWidth(80);
    Edit2->setFixedWidth(80);
    BitBtn4 = NewButton(Panel3, "BitBtn4");
    Image1 = NewLabel(Panel3, "Image1");
    Image1->setPixmap(WizardPicture());
    auto* generator = new QGridLayout(Panel3);
    generator->addWidget(Label5, 0, 0, 1, 3);
    generator->addWidget(Image1, 0, 3, 2, 1, Qt::AlignRight | Qt::AlignTop);
    generator->addWidget(Label6, 1, 0);
    generator->addWidget(Edit1, 1, 1);
    generator->addWidget(Label8, 1, 2);
    generator->addWidget(Label7, 2, 0);
    generator->addWidget(Edit2, 2, 1);
    generator->addWidget(Label9, 2, 2);
    generator->addWidget(BitBtn4, 3, 0, 1, 2, Qt::AlignLeft);
    generator->setColumnStretch(2, 1);

    CancelButton = NewButton(this, "CancelButton");
    HelpButton = NewHelpButton(this, "HelpButton");
    OKButton = NewButton(this, "OKButton");

    auto* left = new QVBoxLayout;
    left->addWidget(LabelEffect1);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(Label3);
    countRow->addWidget(SpinEdit1);
    countRow->addStretch(1);
    left->addLayout(countRow);
    left->addWidget(HyperGrid1, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(Panel2);
    auto* placeRow = new QGridLayout;
    placeRow->addWidget(Label4, 0, 0);
    placeRow->addWidget(SpinEdit3, 0, 1, 2, 1, Qt::AlignVCenter);
    placeRow->addWidget(Label11, 1, 0);
    placeRow->setColumnStretch(0, 1);
    right->addLayout(placeRow);
    right->addWidget(RadioGroup1);
    right->addWidget(Label10);
    right->addWidget(Panel3);
    right->addStretch(1);

    auto* buttons = RightAlignedButtons({CancelButton, HelpButton, OKButton});

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    // Only the count field stores on every change; the other spin edits store when they are left.
    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    SpinEdit1->OnExit = [this] { SpinEdit1Exit(); };
    SpinEdit2->OnExit = [this] { SpinEdit2Exit(); };
    SpinEdit3->OnExit = [this] { SpinEdit3Exit(); };
    // The stability field has no exit hook of its own, so eventFilter catches its focus loss and
    // runs MaskEdit1Exit through RunFieldExit.
    MaskEdit1->installEventFilter(this);
    // Each edit passes through FilterRealText; the text is written back only when filtering
    // changed it, so an edit that needed no filtering is left alone.
    connect(MaskEdit1, &QLineEdit::textEdited, this, [this](const QString& typed) {
        QString s = typed;
        FilterRealText(s);
        if (s != typed)
            MaskEdit1->setText(s);
    });
    // Reacts only to the time column and only to changes the code did not make itself. It filters
    // the text and stores the parsed number under fFilling, so the rewrite does not re-enter this
    // handler. An accepted row then copies every row into the job.
    connect(HyperGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (fFilling || item->column() != 1)
            return;
        QString s = item->text();
        FilterRealText(s);
        fFilling = true;
        if (s != item->text())
            item->setText(s);
        item->setData(OutputTimeRole, StrToReal(s));
        fFilling = false;
        if (OutputTimeTyped(item->row() + 1))
            HyperGrid1Exit();
    });
    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    connect(BitBtn4, &QPushButton::clicked, this, &TStuurgrootheden::BitBtn4Click);
    connect(Button1, &QPushButton::clicked, this, &TStuurgrootheden::Button1Click);
    connect(OKButton, &QPushButton::clicked, this, &TStuurgrootheden::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TStuurgrootheden::CancelButtonClick);
    SetDialogButtons(OKButton, CancelButton);

    SetHelpContext(this, 140);
    resize(680, 520);
    ScaleFormToScreen(this);
    GuardClosing();
    FormActivate();
    // After the window has shown the method it allows, which is no change of the user's.
    TakeBackup();
}

TStuurgrootheden::~TStuurgrootheden()
{
    // Closes an open advice window before this dialog goes.
    CloseInstance(SchattingTijdstappen);
    if (Stuurgrootheden == this)
        Stuurgrootheden = nullptr;
}

void TStuurgrootheden::closeEvent(QCloseEvent* event)
{
    // The user's own close (not OK, Cancel or the job being replaced) judges a
    // time still being typed; a refused one keeps the window open.
    if (EmergencyClose && !fClosing && !JudgeOpenCell()) {
        // Ignoring the event keeps the dialog open; JudgeOpenCell has already said the refusal.
        event->ignore();
        return;
    }
    TCalidrexForm::closeEvent(event);
}

bool TStuurgrootheden::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only on focus loss of the stability field; every event still goes on to the base
    // filter.
    if (watched == MaskEdit1 && event->type() == QEvent::FocusOut)
        RunFieldExit(MaskEdit1, [this] { MaskEdit1Exit(); });
    return TCalidrexForm::eventFilter(watched, event);
}

void TStuurgrootheden::RetranslateTexts()
{
    SetTexts();
    HyperGrid1->setHorizontalHeaderLabels({QStringLiteral("Nr."), LoadUIText(400) + QStringLiteral(" [min.]")});
    // When no method can be chosen, Label10 names the fixed method of the current mode; otherwise
    // the label is hidden and its text is not updated.
    if (!MethodChoiceEnabled)
        Label10->setText(LoadUIText(Mode3D ? 1197 : 1048));
}

void TStuurgrootheden::SetTexts()
{
    // A short name for the many LoadUIText lookups below.
    const auto t = [](int n) { return LoadUIText(n); };
    setWindowTitle(t(392));
    LabelEffect1->SetCaption(t(393));
    Label3->setText(t(394));
    // The lower bound is written into the label text itself and is not read from
    // MinStabilityParameter.
    Label1->setText(t(395) + QStringLiteral(" M ( >= 2.0)"));
    Label2->setText(t(396));
    Label4->setText(t(397));
    Label11->setText(t(1166));
    SetButtonTexts(CancelButton, t(290));
    SetButtonTexts(HelpButton, t(33), t(1223));
    SetButtonTexts(OKButton, t(1179));
    SetButtonTexts(Button1, t(398), t(399));
    RadioGroup1->setTitle(t(728));
    // The third item gets the three-dimensional text only when the 3D features are built in and 3D
    // mode is on.
    RadioGroup1->SetItems({t(729), t(730), Features3DEnabled && Mode3D ? t(1194) : t(736)});
    Label5->setText(t(930));
    Label6->setText(t(931));
    Label7->setText(t(932));
    Label8->setText(t(933));
    // Label8 and Label9 carry the same text, one after each generator field.
    Label9->setText(t(933));
    BitBtn4->setText(t(934));
    Image1->setToolTip(t(935));
}

QTableWidgetItem* TStuurgrootheden::Cell(int row, int column)
{
    // Creates a missing item on demand, so callers always get an item. Number cells in column 0
    // are made read-only; time cells stay editable.
    QTableWidgetItem* item = HyperGrid1->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        if (column == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        HyperGrid1->setItem(row, column, item);
    }
    return item;
}

void TStuurgrootheden::FillGrid()
{
    // Keeps and restores the caller's fFilling instead of clearing it, because FormActivate calls
    // this with the flag already set and needs it to stay set.
    const bool filling = fFilling;
    fFilling = true;
    HyperGrid1->setHorizontalHeaderLabels({QStringLiteral("Nr."), LoadUIText(400) + QStringLiteral(" [min.]")});
    // A job count outside the allowed range still gives a grid within it. For example, a count
    // below MinOutputTimeCount shows MinOutputTimeCount rows.
    const int rows = std::clamp(OutputTimeCount, MinOutputTimeCount, MaxOutputTimeCount);
    HyperGrid1->setRowCount(rows);
    for (int k = 1; k <= rows; ++k) {
        Cell(k - 1, 0)->setText(QString::number(k).rightJustified(3));
        // OutputTimes is 1-based: row k shows element k, and element 0 is never shown.
        ShowTime(k, OutputTimes[std::size_t(k)]);
    }
    fFilling = filling;
}

void TStuurgrootheden::ShowTime(int row, double time)
{
    QTableWidgetItem* cell = Cell(row - 1, 1);
    // The text is the formatted output form, while the role keeps the full double, so an untouched
    // cell copies back its exact time and not the rounded text.
    cell->setText(RealToStr(8, 8, 1, time));
    cell->setData(OutputTimeRole, time);
}

void TStuurgrootheden::FillCountField()
{
    const bool filling = fFilling;
    fFilling = true;
    // Right-justified to three places, like the numbers in the grid.
    SpinEdit1->SetText(QString::number(OutputTimeCount).rightJustified(3));
    fFilling = filling;
}

void TStuurgrootheden::FormActivate()
{
    SetTexts();
    // One fFilling span covers every field fill, so none of their handlers store into the job.
    fFilling = true;
    FillCountField();
    FillGrid();
    MaskEdit1->setText(RealToStr(8, 8, 1, StabilityParameter));
    SpinEdit2->SetText(QString::number(TimeStepCount).rightJustified(5));
    SpinEdit3->SetText(QString::number(PlaceStepInterval).rightJustified(3));
    fFilling = false;

    ShowMethodChoice();
    // Derives the method and the panel layout from the index ShowMethodChoice chose; in 3D mode
    // ShowMethodChoice does not do this itself.
    RadioGroup1Click();
    // A click on the window (on Generate, say) acts on the generator values it showed.
    if (!ActivatedByClickInside()) {
        // Otherwise the generator fields are reset to fixed defaults on each activation.
        Edit1->setText(QStringLiteral("120"));
        Edit2->setText(QStringLiteral("5"));
    }
}

// ---------------------------------------------------------------------------
// Fields

void TStuurgrootheden::SpinEdit1Change()
{
    if (fFilling)
        return;
    const std::optional<long long> typed = SpinEdit1->TypedValue();
    // Below one is no count yet; leaving the field says so.
    if (!typed || *typed < MinOutputTimeCount)
        return;
    SetOutputTimeCount(*typed, true);
}

void TStuurgrootheden::SetOutputTimeCount(long long count, bool typed)
{
    // The count is capped at one above the largest before it is checked, so a huge typed value is
    // checked as that value. Whatever fault is reported, the count becomes MaxOutputTimeCount. For
    // example, if the largest were 50, typing 75 would be checked as 51 and refused, and 50 rows
    // would be shown.
    if (const QString fault = OutputTimeCountFault(std::min<long long>(count, MaxOutputTimeCount + 1)); !fault.isEmpty()) {
        count = MaxOutputTimeCount;
        // Said once the key is handled (text 401 and the largest count); the
        // field then shows the count the grid and the job hold.
        const auto tell = [this, fault] {
            FillCountField();
            LocalizedMessageDlg(fault, mtError, mbOK);
        };
        // Only the message and the refilled field wait; the job count and the grid change at once
        // below.
        if (typed)
            RunAfterTyping(SpinEdit1->Edit(), tell);
        else
            tell();
    }
    // Stored before the grid is filled, because FillGrid reads OutputTimeCount.
    OutputTimeCount = int(count);
    FillGrid();
}

void TStuurgrootheden::SpinEdit1Exit()
{
    const std::optional<long long> typed = SpinEdit1->TypedValue();
    // An empty field or a count below the minimum gives the message with the minimum. Nothing is
    // stored here, since SpinEdit1Change already stored any valid count.
    if (!typed || *typed < MinOutputTimeCount)
        LocalizedMessageDlg(LoadUIText(1425) + QString::number(MinOutputTimeCount), mtError, mbOK);
    if (!typed || *typed != OutputTimeCount)
        FillCountField();
}

void TStuurgrootheden::SpinEdit2Exit()
{
    const std::optional<long long> typed = SpinEdit2->TypedValue();
    int count;
    // Out-of-range counts are clamped to the nearest bound and stored, and empty text counts as
    // too small. For example, an empty field becomes MinTimeStepCount, with the message.
    if (typed && *typed > MaxTimeStepCount) {
        LocalizedMessageDlg(TimeStepCountFault(*typed), mtError, mbOK); // text 402 and the largest count
        count = MaxTimeStepCount;
    } else if (!typed || *typed < MinTimeStepCount) {
        LocalizedMessageDlg(LoadUIText(1426) + QString::number(MinTimeStepCount), mtError, mbOK);
        count = MinTimeStepCount;
    } else {
        count = int(*typed);
    }
    TimeStepCount = count;
    // Rewrites the field only when its text does not already hold the stored count.
    if (!typed || *typed != count)
        SpinEdit2->SetValue(count);
}

void TStuurgrootheden::SpinEdit3Exit()
{
    // Stores whatever Value returns for the typed text, and shows it again whenever the typed
    // number differs or is missing.
    PlaceStepInterval = SpinEdit3->Value();
    const std::optional<long long> typed = SpinEdit3->TypedValue();
    if (!typed || *typed != PlaceStepInterval)
        SpinEdit3->SetValue(PlaceStepInterval);
}

void TStuurgrootheden::MaskEdit1Exit()
{
    double value = StrToReal(MaskEdit1->text());
    if (const QString fault = StabilityParameterFault(value); !fault.isEmpty()) {
        LocalizedMessageDlg(fault, mtError, mbOK); // text 391 below 2.0
        // On a fault both the job and the field get MinStabilityParameter.
        value = MinStabilityParameter;
        MaskEdit1->setText(RealToStr(8, 8, 3, value));
    }
    StabilityParameter = value;
}

bool TStuurgrootheden::OutputTimeTyped(int row)
{
    // Rows outside the current count are not part of the job and are accepted without a check.
    if (row < 1 || row > OutputTimeCount)
        return true;
    // Checks a copy of the job's times with only this row replaced, so a refused time never
    // reaches OutputTimes; the row check still sees the neighbouring times.
    std::array<double, MaxOutputTimes + 1> times = OutputTimes;
    times[std::size_t(row)] = Cell(row - 1, 1)->data(OutputTimeRole).toDouble();
    const QString reason = OutputTimeRowFault(times.data(), OutputTimeCount, row);
    if (reason.isEmpty())
        return true;
    fFilling = true;
    ShowTime(row, OutputTimes[std::size_t(row)]);
    fFilling = false;
    // Said once the grid has closed its editor; the keyboard then returns to
    // the row. OK or a close before then says it at once and stays open.
    fRefusedRow = row;
    fRefusal = TJobFault{JobField(JobText::OutputTime, row), reason}.Text();
    // A zero-delay timer runs the message after the grid has finished closing its editor.
    QTimer::singleShot(0, this, [this] { TellRefusedTime(); });
    return false;
}

bool TStuurgrootheden::TellRefusedTime()
{
    if (fRefusedRow == 0)
        return false;
    // Clears the pending state before the modal message, so a second call while the message is
    // open finds nothing and the refusal is said only once.
    const int row = std::exchange(fRefusedRow, 0);
    const QString message = std::exchange(fRefusal, QString());
    // The window may be closed while the message waits for its answer.
    const QPointer<TStuurgrootheden> self(this);
    LocalizedMessageDlg(message, mtError, mbOK);
    // The guard becomes null if the dialog was deleted while the message ran; the grid is then
    // left untouched, and true still reports that a message was said.
    if (!self)
        return true;
    HyperGrid1->setCurrentCell(row - 1, 1);
    HyperGrid1->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TStuurgrootheden::JudgeOpenCell()
{
    // Committing runs the itemChanged handler, which sets fRefusedRow when the typed time is
    // refused.
    CommitOpenEditor(HyperGrid1);
    if (fRefusedRow == 0)
        return true;
    // The editor that still shows the refused text goes; the cell shows the stored time.
    if (QWidget* editor = HyperGrid1->indexWidget(HyperGrid1->currentIndex()))
        QMetaObject::invokeMethod(HyperGrid1, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    // Says the refusal now; the timer call that comes later finds fRefusedRow at zero and does
    // nothing.
    TellRefusedTime();
    return false;
}

void TStuurgrootheden::HyperGrid1Exit()
{
    // Any grid exit marks the results out of date. It copies the full values from the role,
    // bounded by the grid's row count in case the stored count is larger.
    ResultsUpToDate = false;
    const int rows = std::min(OutputTimeCount, HyperGrid1->rowCount());
    for (int k = 1; k <= rows; ++k)
        OutputTimes[std::size_t(k)] = Cell(k - 1, 1)->data(OutputTimeRole).toDouble();
}

// ---------------------------------------------------------------------------
// Method

void TStuurgrootheden::ShowMethodChoice()
{
    if (MethodChoiceEnabled) {
        RadioGroup1->show();
        Label10->hide();
        if (Mode3D) {
            // Maps Method3D values 5, 2 and 1 to items 0, 1 and 2; any other value selects no item
            // (-1), and RadioGroup1Click then stores nothing.
            RadioGroup1->SetItemIndex(Method3D == 1 ? 2 : Method3D == 2 ? 1 : Method3D == 5 ? 0 : -1);
        } else {
            // In 1D, Crank-Nicolson selects item 2 and explicit selects item 0; otherwise item 1
            // is selected.
            RadioGroup1->SetItemIndex(CrankNicolson1D ? 2 : Explicit1D ? 0 : 1);
            RadioGroup1Click();
        }
        return;
    }
    RadioGroup1->hide();
    Label10->show();
    // Without a choice the panel is compact and the job gets the fixed method: Method3D 5, or both
    // 1D flags cleared.
    ArrangeStepPanel(true);
    if (Mode3D) {
        Method3D = 5;
        Label10->setText(LoadUIText(1197));
    } else {
        Explicit1D = false;
        CrankNicolson1D = false;
        Label10->setText(LoadUIText(1048));
    }
}

void TStuurgrootheden::RadioGroup1Click()
{
    const int item = RadioGroup1->ItemIndex();
    // An index of -1 means no item is selected, and the job is left unchanged.
    if (item < 0)
        return;
    if (Mode3D && Features3DEnabled) {
        // The inverse of the mapping in ShowMethodChoice: item 0 gives 5, item 1 gives 2 and item
        // 2 gives 1. In 3D mode without the 3D features, the 1D branch runs instead.
        static constexpr int methods[] = {5, 2, 1};
        Method3D = methods[item];
        ArrangeStepPanel(item != 0);
    } else {
        Explicit1D = item == 0;
        CrankNicolson1D = item == 2;
        ArrangeStepPanel(item != 0);
    }
}

void TStuurgrootheden::ArrangeStepPanel(bool Compact)
{
    // 3D mode is always compact. The full panel, with the stability parameter and the advice
    // button, appears only for item 0 outside 3D mode.
    if (Compact || Mode3D) {
        // The heights 38 and 97 fit the two geometries; the compact form moves Label2 and
        // SpinEdit2 up to the top row.
        Panel2->setFixedHeight(38);
        Label2->setGeometry(8, 10, 220, 22);
        SpinEdit2->setGeometry(236, 8, 110, 24);
        Label1->hide();
        MaskEdit1->hide();
        Button1->hide(); // lies outside the compact panel
    } else {
        Panel2->setFixedHeight(97);
        Label2->setGeometry(8, 40, 220, 22);
        SpinEdit2->setGeometry(236, 38, 110, 24);
        Label1->show();
        MaskEdit1->show();
        Button1->show();
    }
}

// ---------------------------------------------------------------------------
// Generator and advice

void TStuurgrootheden::BitBtn4Click()
{
    const TGeneratedOutputTimes generated = GenerateOutputTimes(StrToReal(Edit1->text()), StrToReal(Edit2->text()));
    // Each fault number is shown as its text, and any fault stops the generator before the job
    // changes.
    for (int fault : generated.Faults)
        LocalizedMessageDlg(LoadUIText(fault), mtError, mbOK);
    if (!generated.Faults.empty())
        return;
    // The count field's own checks apply; the field shows the count they leave.
    SetOutputTimeCount(generated.Count);
    FillCountField();
    fFilling = true;
    // Fills only as many rows as both the stored count and the generated list allow; Times is
    // 0-based while the rows are 1-based. For example, if the count was capped below the generated
    // count, the surplus times are dropped.
    for (int k = 1; k <= std::min<int>(OutputTimeCount, int(generated.Times.size())); ++k) {
        Cell(k - 1, 0)->setText(QString::number(k).rightJustified(3));
        ShowTime(k, generated.Times[std::size_t(k - 1)]);
    }
    fFilling = false;
    if (BeepOnMessages)
        MessageBeep(TBeepKind::Exclamation);
    // Copies the shown times into OutputTimes. The generator skips the per-row checks, but OK
    // still checks all times.
    HyperGrid1Exit();
}

void TStuurgrootheden::Button1Click()
{
    // An advice needs a first output time above zero.
    if (OutputTimes[1] > 0)
        EstimateTimeSteps();
    else
        LocalizedMessageDlg(LoadUIText(403), mtError, mbOK);
}

void TStuurgrootheden::EstimateTimeSteps()
{
    Fout = false;
    const TTimeStepAdvice advice = ::EstimateTimeSteps();
    // The advice is also recorded in the dialog's fields; the advice window receives its own copy.
    Fout = advice.Clipped;
    GeenAdvies = !advice.Available;
    NTotaalTijdstappenSchatting = advice.Count;
    // This dialog is passed as the owner, so the advice window closes when this dialog is
    // destroyed.
    ReplaceInstance(SchattingTijdstappen, [this, advice] { return new TSchattingTijdstappen(advice, *this); });
}

// ---------------------------------------------------------------------------
// OK and Cancel

void TStuurgrootheden::TakeBackup()
{
    fBackup.OutputTimeCount = OutputTimeCount;
    fBackup.OutputTimes = OutputTimes;
    fBackup.StabilityParameter = StabilityParameter;
    fBackup.PlaceStepInterval = PlaceStepInterval;
    fBackup.TimeStepCount = TimeStepCount;
    fBackup.Explicit1D = Explicit1D;
    fBackup.CrankNicolson1D = CrankNicolson1D;
    fBackup.Method3D = Method3D;
    fBackup.ResultsUpToDate = ResultsUpToDate;
}

bool TStuurgrootheden::HasUnconfirmedChanges() const
{
    // Once OK or Cancel has run, nothing counts as unconfirmed.
    if (fClosing)
        return false;
    const TBackup& b = fBackup;
    // ResultsUpToDate is backed up for Cancel but not compared, so a grid exit that only cleared
    // it is no change.
    return b.OutputTimeCount != OutputTimeCount || b.OutputTimes != OutputTimes
           || b.StabilityParameter != StabilityParameter || b.PlaceStepInterval != PlaceStepInterval
           || b.TimeStepCount != TimeStepCount || b.Explicit1D != Explicit1D || b.CrankNicolson1D != CrankNicolson1D
           || b.Method3D != Method3D;
}

void TStuurgrootheden::OKButtonClick()
{
    // A time typed but not yet judged counts first; a refused one keeps the window open.
    if (!JudgeOpenCell())
        return;
    // The output times as the calculation checks them: the window stays open
    // at the first row at fault.
    int row = 1;
    // row starts at 1; it is the row the message names and the row the grid returns to.
    if (const QString fault = OutputTimesFault(OutputTimes.data(), OutputTimeCount, TimeStepCount, row);
        !fault.isEmpty()) {
        LocalizedMessageDlg(TJobFault{JobField(JobText::OutputTime, row), fault}.Text(), mtError, mbOK);
        HyperGrid1->setCurrentCell(row - 1, 1);
        HyperGrid1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Set before closing, so that closeEvent and HasUnconfirmedChanges let the window go without
    // judging again.
    fClosing = true;
    SuppressAutoSave = false;
    JobModified = true;
    ResultsUpToDate = false;
    CloseInstance(SchattingTijdstappen);
    CloseChecked();
}

void TStuurgrootheden::CancelButtonClick()
{
    // No field stores any more, also not when the closing window takes its focus.
    fFilling = true;
    fClosing = true;
    fRefusedRow = 0; // everything typed is put back: no refusal is left to say
    // Handlers are cleared so that fields losing focus as the window closes cannot store anything.
    for (TSpinEdit* field : {SpinEdit1, SpinEdit2, SpinEdit3})
        field->OnChange = field->OnExit = nullptr;
    MaskEdit1->removeEventFilter(this);
    // Restores the job values the backup recorded, including ResultsUpToDate, which a grid exit
    // may have cleared.
    OutputTimeCount = fBackup.OutputTimeCount;
    OutputTimes = fBackup.OutputTimes;
    StabilityParameter = fBackup.StabilityParameter;
    PlaceStepInterval = fBackup.PlaceStepInterval;
    TimeStepCount = fBackup.TimeStepCount;
    Explicit1D = fBackup.Explicit1D;
    CrankNicolson1D = fBackup.CrankNicolson1D;
    Method3D = fBackup.Method3D;
    ResultsUpToDate = fBackup.ResultsUpToDate;
    CloseChecked();
}
