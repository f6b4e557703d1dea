/*
 * A dialog for the decimal separator (system, point or comma) and the output format of real
 * numbers (scientific, automatic or fixed), with example labels that follow each choice. The
 * choices go straight into globals: the separator through SetDecimalSeparator, NumberFormatCode in
 * RadioGroup2Click, AlignPrefix in the radio-button handlers. Radio items and format codes come in
 * different orders, so FormatCodeOfItem and ItemOfFormatCode translate between them. A one-second
 * timer reapplies the chosen separator and alternates the automatic example's value; OK copies
 * both choices into the stored globals, and closing stops the timer and calls
 * WriteAndShowNumberFormat.
 */
#include "app/gui/CalidrexNumeriekScheidingsteken.h"

#include "app/CaughtException.h"
#include "app/CalidrexDecla.h"
#include "app/gui/HelpContext.h"
#include "controls/LBLEFFCT.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <numbers>

// Single open instance; the destructor clears it only while it still points at that dialog.
TNumeriekFormaatSetUp* NumeriekFormaatSetUp = nullptr;

namespace {

constexpr double ExampleValue = 3141.5926535897934;
// One section for positive and one for negative values, the positive one led by a space.
const QString ScientificExamplePattern = QStringLiteral(" 0.000000E+00;-0.000000E+00");

// Format item (0 scientific, 1 automatic, 2 fixed) and format code (0 scientific, 1 fixed, 2 automatic).
int FormatCodeOfItem(int item)
{
    // Swaps 1 and 2 and keeps 0; any value outside 1..2 maps to 0. Item 1 (automatic) gives code
    // 2.
    return item == 1 ? 2 : item == 2 ? 1 : 0;
}

int ItemOfFormatCode(int code)
{
    // The same swap, so it undoes FormatCodeOfItem for 0..2: code 2 gives item 1.
    return code == 1 ? 2 : code == 2 ? 1 : 0;
}

QChar SeparatorOfItem(int item)
{
    // Item 1 gives a point, 2 a comma, and 0 or any other index, such as -1 with nothing chosen,
    // the system separator.
    return item == 1 ? QLatin1Char('.') : item == 2 ? QLatin1Char(',') : SystemDecimalSeparator;
}

// Value in the given format code, whatever format is chosen.
QString Formatted(int code, int width, int decimals, double value)
{
    // The global code is swapped in only for the RealToStr call and then put back, so an example
    // leaves the chosen format in force.
    const int saved = NumberFormatCode;
    NumberFormatCode = code;
    const QString s = RealToStr(8, width, decimals, value);
    NumberFormatCode = saved;
    return s;
}

void SetColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// A globe with the two separators.
QPixmap SeparatorPicture()
{
    // Drawn in code on a transparent 64x64 pixmap: a blue disc, two green patches and the two
    // separator signs in white.
    QPixmap p(64, 64);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(70, 130, 200));
    g.setPen(QPen(QColor(20, 50, 110), 2));
    g.drawEllipse(4, 4, 56, 56);
    g.setBrush(QColor(90, 170, 80));
    g.setPen(Qt::NoPen);
    g.drawEllipse(14, 14, 20, 14);
    g.drawEllipse(32, 34, 18, 16);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setBold(true);
    f.setPixelSize(26);
    g.setFont(f);
    g.drawText(QRect(4, 4, 56, 56), Qt::AlignCenter, QStringLiteral(". ,"));
    return p;
}

} // namespace

TNumeriekFormaatSetUp::TNumeriekFormaatSetUp(QWidget* parent)
    : TCalidrexForm(QStringLiteral("NumeriekFormaatSetUp"), parent)
{
    LabelEffect1 = NewHeadline(this, "LabelEffect1");
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));

    RadioGroup1 = new TRadioGroup(this, "RadioGroup1", 3);
    RadioGroup2 = new TRadioGroup(this, "RadioGroup2", 3);
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RadioButton1 = new QRadioButton(Panel2);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(Panel2);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* align = new QHBoxLayout(Panel2);
    align->addWidget(RadioButton1);
    align->addWidget(RadioButton2);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Label3 = new QLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(11);
    fixed.setBold(true);
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = new QLabel(Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* examples = new QVBoxLayout(Panel1);
    examples->addWidget(Label3);
    // The three examples use a bold fixed-width font so their digits line up, and plain text so
    // nothing in them is read as markup.
    for (QLabel* l : {Label2, Label4, Label1}) {
        l->setFont(fixed);
        l->setTextFormat(Qt::PlainText);
        examples->addWidget(l);
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(SeparatorPicture());
    Image1->setCursor(Qt::PointingHandCursor);
    // The filter hides the separator group and the examples while the picture is held down.
    Image1->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TNumeriekFormaatSetUp::Timer1Timer);

    HelpButton = NewHelpButton(this, "HelpButton");
    OKButton = NewButton(this, "OKButton");
    auto* buttons = RightAlignedButtons({HelpButton, OKButton});

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelEffect1, 0, 0, 1, 2);
    grid->addWidget(Label5, 1, 0, 1, 2);
    grid->addWidget(RadioGroup1, 2, 0);
    grid->addWidget(Image1, 2, 1, Qt::AlignCenter);
    grid->addWidget(RadioGroup2, 3, 0);
    grid->addWidget(Panel1, 3, 1);
    grid->addWidget(Panel2, 4, 0);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    RadioGroup2->OnClick = [this] { RadioGroup2Click(); };
    connect(RadioButton1, &QRadioButton::clicked, this, &TNumeriekFormaatSetUp::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TNumeriekFormaatSetUp::RadioButton2Click);
    connect(OKButton, &QPushButton::clicked, this, &TNumeriekFormaatSetUp::OKButtonClick);
    SetDialogButtons(OKButton, nullptr);
    SetHelpContext(this, 550);
    resize(660, 400);
    ScaleFormToScreen(this);

    // The stored format is read before the groups are set from it; the alignment choice in Panel2
    // shows only for codes other than scientific.
    ReadAndShowNumberFormat();
    RadioGroup1->SetItemIndex(DecimalSeparatorChoice);
    RadioGroup2->SetItemIndex(ItemOfFormatCode(NumberFormatCode));
    Panel2->setVisible(NumberFormatCode != 0);

    RetranslateTexts();

    TestVariableG = std::numbers::pi;
    TestVariableGBool = false;
    // The prefix '-' checks RadioButton1; anything else checks RadioButton2.
    if (AlignPrefix == QLatin1String("-"))
        RadioButton1->setChecked(true);
    else
        RadioButton2->setChecked(true);
    CloseAboutBox();
    // Examples are filled before the timer starts, so they show before its first tick a second
    // later.
    ShowExamples();
    Timer1->start();
}

void TNumeriekFormaatSetUp::RetranslateTexts()
{
    const auto t = [](int n) { return LoadUIText(n); };
    setWindowTitle(t(1108));
    SetButtonTexts(HelpButton, t(33), t(1223));
    SetButtonTexts(OKButton, t(1179));
    RadioGroup1->setTitle(t(1118));
    RadioGroup1->SetItems({t(1111), QStringLiteral("'.'") + t(1109), QStringLiteral("','") + t(1109)});
    RadioGroup2->setTitle(t(1113));
    RadioGroup2->SetItems({t(1114), t(1126), t(1115)});
    Label3->setText(t(1116));
    RadioButton1->setText(t(1120));
    RadioButton2->setText(t(1121));
    LabelEffect1->SetCaption(t(1123));
    Label5->setText(t(1124));
    Image1->setToolTip(t(1125));
}

TNumeriekFormaatSetUp::~TNumeriekFormaatSetUp()
{
    if (NumeriekFormaatSetUp == this)
        NumeriekFormaatSetUp = nullptr;
}

void TNumeriekFormaatSetUp::ApplyChosenSeparator()
{
    SetDecimalSeparator(SeparatorOfItem(RadioGroup1->ItemIndex()));
}

void TNumeriekFormaatSetUp::ShowExamples()
{
    // The examples in the separator chosen, whatever is in force.
    const QChar previous = DecimalSeparator;
    // The chosen separator goes into the global only while formatting and the previous one is
    // restored, so showing examples changes nothing in force.
    DecimalSeparator = SeparatorOfItem(RadioGroup1->ItemIndex());
    const int item = RadioGroup2->ItemIndex();
    // Red marks the chosen format: item 0 Label2 (scientific), item 1 Label4 (automatic), item 2
    // Label1 (fixed).
    SetColour(Label2, item == 0 ? Qt::red : Qt::black);
    SetColour(Label4, item == 1 ? Qt::red : Qt::black);
    SetColour(Label1, item == 2 ? Qt::red : Qt::black);
    // Label1 uses code 1 (fixed) and Label4 code 2 (automatic), each with width 8 and 3 decimals.
    Label1->setText(Formatted(1, 8, 3, ExampleValue));
    Label2->setText(FormatFloatPattern(ScientificExamplePattern, ExampleValue));
    Label4->setText(Formatted(2, 8, 3, TestVariableG));
    DecimalSeparator = previous;
}

void TNumeriekFormaatSetUp::RadioGroup1Click()
{
    try {
        // In force at once (the timer keeps it so), and shown in the status bar.
        ApplyChosenSeparator();
        ShowExamples();
    } catch (...) {
        LogCaughtException("TNumeriekFormaatSetUp::RadioGroup1Click");
    }
}

void TNumeriekFormaatSetUp::RadioGroup2Click()
{
    try {
        // Examples first, with the new item marked, before the global code changes.
        ShowExamples();
        NumberFormatCode = FormatCodeOfItem(RadioGroup2->ItemIndex());
        Panel2->setVisible(NumberFormatCode != 0);
        // Stored with the separator confirmed last, which that puts in force
        // again: the one chosen here stays in force while the dialog is open.
        WriteAndShowNumberFormat();
        ApplyChosenSeparator();
    } catch (...) {
        LogCaughtException("TNumeriekFormaatSetUp::RadioGroup2Click");
    }
}

void TNumeriekFormaatSetUp::RadioButton1Click()
{
    // Both handlers set the same prefix: '-' when RadioButton1 is checked, empty when RadioButton2
    // is.
    AlignPrefix = RadioButton1->isChecked() ? QStringLiteral("-") : QString();
}

void TNumeriekFormaatSetUp::RadioButton2Click()
{
    AlignPrefix = RadioButton2->isChecked() ? QString() : QStringLiteral("-");
}

void TNumeriekFormaatSetUp::Timer1Timer()
{
    ApplyChosenSeparator();
    // Each tick swaps the automatic example between ExampleValue and pi, so one format shows both
    // a large and a small number; the chosen separator is applied again every second.
    TestVariableGBool = !TestVariableGBool;
    TestVariableG = TestVariableGBool ? ExampleValue : std::numbers::pi;
    Label4->setText(Formatted(2, 8, 3, TestVariableG));
}

bool TNumeriekFormaatSetUp::StoreTypedInput()
{
    // The separator chosen holds before a report is written, not from the
    // timer's next tick, which may come in the middle of it.
    ApplyChosenSeparator();
    return true;
}

void TNumeriekFormaatSetUp::OKButtonClick()
{
    // An index of -1, nothing chosen, is stored as 0, the system separator.
    DecimalSeparatorChoice = std::max(0, RadioGroup1->ItemIndex());
    NumberFormatCode = FormatCodeOfItem(RadioGroup2->ItemIndex());
    CloseChecked();
}

void TNumeriekFormaatSetUp::closeEvent(QCloseEvent* event)
{
    // The timer stops before the stored format is written and shown, so no later tick puts the
    // chosen separator back in force.
    Timer1->stop();
    WriteAndShowNumberFormat();
    TCalidrexForm::closeEvent(event);
}

bool TNumeriekFormaatSetUp::eventFilter(QObject* watched, QEvent* event)
{
    // Pressing the picture hides the separator group and the examples, releasing shows them again;
    // the event is still passed on to the base filter.
    if (watched == Image1) {
        if (event->type() == QEvent::MouseButtonPress) {
            RadioGroup1->hide();
            Panel1->hide();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            RadioGroup1->show();
            Panel1->show();
        }
    }
    return TCalidrexForm::eventFilter(watched, event);
}
