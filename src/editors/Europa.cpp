/*
 * Builds and runs the concrete-property dialog. The constructor lays out a headline, an aggregate
 * choice, one numeric panel, an EN 1992-1-1 check box and three buttons. SetUp then fills the
 * texts and keeps only the input that the table code fCode needs. fCode is read from Form4 once,
 * in the constructor, so a later change of CodeEurocode does not reach a dialog that is already
 * open. Apply (BitBtn1Click) gathers the choices into a concrete::TInput, checks them, has
 * concrete::PropertyTable compute the points and hands them to Form4. RetranslateTexts repeats
 * only the text parts of SetUp for the same fCode.
 */
#include "editors/Europa.h"

#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/ScreenScaling.h"
#include "controls/LBLEFFCT.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/EuropaTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Points at the open dialog, if any. The destructor clears it only while it still points at that
// dialog, so a pointer already set to another dialog is kept.
TVolgensEurocode* VolgensEurocode = nullptr;

namespace {

// UI text numbers of the two aggregate names. BitBtn1Click reuses them to name the table it
// applies.
constexpr int TextSiliceous = 675, TextCalcareous = 676;

// Headline text of each table code.
int HeadlineText(int code)
{
    // Clamping keeps the index in 0..4: code 7 reads texts[4] and code 0 reads texts[0].
    static constexpr int texts[] = {167, 168, 169, 671, 672};
    return texts[std::clamp(code, 1, 5) - 1];
}

// Keeps only the characters of a real number in an edit field.
void FilterField(QLineEdit* edit)
{
    // textEdited fires only on user edits, not on setText, so the lambda does not call itself.
    // setText is reached only when FilterRealText changed the string.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
        QString s = typed;
        FilterRealText(s);
        if (s != typed)
            edit->setText(s);
    });
}

} // namespace

TVolgensEurocode::TVolgensEurocode(QWidget* parent)
    : TCalidrexForm(QStringLiteral("VolgensEurocode"), parent)
{
    // Without Form4 the dialog falls back to table 1. A code outside 1..5 is clamped, so
    // concrete::TProperty(fCode) is always one of the five enumerators.
    fCode = Form4 ? std::clamp(Form4->CodeEurocode, 1, 5) : 1;
    LabelEffect1 = NewHeadline(this, "LabelEffect1");
    RadioGroup1 = new TRadioGroup(this, "RadioGroup1", 2);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LabelEffect2 = new TLabelEffect(Panel1);
    LabelEffect2->setObjectName(QStringLiteral("LabelEffect2"));
    LabelEffect2->setWordWrap(true);
    QFont inputFont = LabelEffect2->font();
    inputFont.setPointSize(9);
    inputFont.setBold(true);
    LabelEffect2->setFont(inputFont);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(80);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setFixedWidth(80);
    // Row 0 holds the caption across both columns, and rows 1 and 2 hold the edit and the combo
    // box. The unit label spans both rows beside them, so it stays next to whichever input SetUp
    // keeps.
    auto* input = new QGridLayout(Panel1);
    input->addWidget(LabelEffect2, 0, 0, 1, 2);
    input->addWidget(Edit1, 1, 0);
    input->addWidget(ComboBox1, 2, 0);
    input->addWidget(Label1, 1, 1, 2, 1);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    BitBtn1 = NewButton(this, "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn11 = NewHelpButton(this, "BitBtn11");

    auto* form = new QVBoxLayout(this);
    form->addWidget(LabelEffect1);
    form->addWidget(RadioGroup1);
    form->addWidget(Panel1);
    form->addWidget(CheckBox1);
    form->addStretch(1);
    form->addLayout(RightAlignedButtons({BitBtn1, BitBtn2, BitBtn11}));

    FilterField(Edit1);
    // The combo box is editable, so its line edit gets the same filter as Edit1.
    FilterField(ComboBox1->lineEdit());
    connect(CheckBox1, &QCheckBox::clicked, this, &TVolgensEurocode::CheckBox1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TVolgensEurocode::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { CloseWindow(this); });
    SetDialogButtons(BitBtn1, BitBtn2);

    SetHelpContext(this, 245);
    resize(300, 330);
    ScaleFormToScreen(this);
    // SetUp runs last because it hides and fills widgets that must already exist in the layout.
    SetUp();
}

TVolgensEurocode::~TVolgensEurocode()
{
    if (VolgensEurocode == this)
        VolgensEurocode = nullptr;
}

void TVolgensEurocode::SetUp()
{
    const auto t = [](int n) { return LoadUIText(n); };
    setWindowTitle(QStringLiteral("Eurocode"));
    LabelEffect2->SetCaption(t(677) + QStringLiteral(" 20 °C"));
    LabelEffect1->SetCaption(t(HeadlineText(fCode)));
    Label1->setText(QStringLiteral("[N/mm2]"));
    SetButtonTexts(BitBtn1, t(673));
    SetButtonTexts(BitBtn2, t(329));
    SetButtonTexts(BitBtn11, t(33), t(1223));
    RadioGroup1->setTitle(t(674));
    RadioGroup1->SetItems({t(TextSiliceous), t(TextCalcareous)});
    // The aggregate starts at siliceous each time SetUp runs.
    RadioGroup1->SetItemIndex(0);
    CheckBox1->hide();
    // The flag starts false to match the unchecked box. It matters only for EModulus, where
    // BitBtn1Click copies it into the input.
    VergelijkenMetEN_1992_1_1 = false;
    const auto property = concrete::TProperty(fCode);
    // Conductivity and expansion need only the aggregate, so the whole numeric panel is hidden.
    // Specific heat takes a moisture content in Edit1. E-modulus and strength take fck from the
    // combo box, whose items 12..90 match MinFck..MaxFck and start at 45, the same as TInput's
    // default.
    switch (property) {
    case concrete::TProperty::Conductivity:
    case concrete::TProperty::Expansion:
        Panel1->hide();
        break;
    case concrete::TProperty::SpecificHeat:
        LabelEffect2->SetCaption(t(669));
        Label1->setText(t(670));
        ComboBox1->hide();
        // A moisture of 0 gives the dry table, because SpecificHeat adds no peak when u is 0.
        Edit1->setText(QStringLiteral("0"));
        break;
    case concrete::TProperty::EModulus:
    case concrete::TProperty::CompressiveStrength:
        Edit1->hide();
        for (const char* fck : {"12", "16", "20", "25", "30", "35", "40", "45", "50", "55", "60", "70", "80", "90"})
            ComboBox1->addItem(QString::fromLatin1(fck));
        ComboBox1->setCurrentText(QStringLiteral("45"));
        if (property == concrete::TProperty::EModulus) {
            CheckBox1->show();
            CheckBox1->setChecked(false);
            SetButtonTexts(CheckBox1, t(1216), t(1217));
        }
        break;
    }
}

void TVolgensEurocode::RetranslateTexts()
{
    const auto t = [](int n) { return LoadUIText(n); };
    const auto property = concrete::TProperty(fCode);
    // The numeric caption depends on the property, so it is chosen again here. Label1 keeps its
    // fixed unit text for the other properties.
    const bool specificHeat = property == concrete::TProperty::SpecificHeat;
    LabelEffect2->SetCaption(specificHeat ? t(669) : t(677) + QStringLiteral(" 20 °C"));
    LabelEffect1->SetCaption(t(HeadlineText(fCode)));
    if (specificHeat)
        Label1->setText(t(670));
    SetButtonTexts(BitBtn1, t(673));
    SetButtonTexts(BitBtn2, t(329));
    SetButtonTexts(BitBtn11, t(33), t(1223));
    RadioGroup1->setTitle(t(674));
    RadioGroup1->SetItems({t(TextSiliceous), t(TextCalcareous)});
    if (property == concrete::TProperty::EModulus)
        SetButtonTexts(CheckBox1, t(1216), t(1217));
}

void TVolgensEurocode::CheckBox1Click()
{
    VergelijkenMetEN_1992_1_1 = CheckBox1->isChecked();
}

void TVolgensEurocode::BitBtn1Click()
{
    // The layer shown now takes the table: not a cavity, which may have become
    // one, or been chosen, since the dialog opened.
    if (!Form4 || Form4->RefusedForCavity())
        return;
    const auto property = concrete::TProperty(fCode);
    concrete::TInput input;
    // Index 1 is the second radio item, the calcareous one, in the order SetItems listed them.
    const bool calcareous = RadioGroup1->ItemIndex() == 1;
    input.Aggregate = calcareous ? concrete::TAggregate::Calcareous : concrete::TAggregate::Siliceous;
    input.MatchEN1992_1_1 = VergelijkenMetEN_1992_1_1;
    if (property == concrete::TProperty::SpecificHeat) {
        input.MoisturePercent = StrToReal(Edit1->text());
        // SpecificHeat caps the value as well. Capping here also warns the user and writes the
        // value actually used back into the field.
        if (input.MoisturePercent > concrete::MaxMoisturePercent) {
            PlainMessageDlg(LoadUIText(668), mtWarning, mbOK);
            input.MoisturePercent = concrete::MaxMoisturePercent;
            Edit1->setText(RealToStr(8, 8, 1, concrete::MaxMoisturePercent).trimmed());
        }
    }
    if (property == concrete::TProperty::EModulus || property == concrete::TProperty::CompressiveStrength) {
        input.Fck = StrToReal(ComboBox1->currentText());
        // An fck below 12 or above 90, or one that is not a number, stops Apply with an error.
        // From here, EModulus and CompressiveStrength are therefore never reached with a value
        // that would give an empty table.
        if (!concrete::FckInRange(input.Fck)) {
            LocalizedMessageDlg(LoadUIText(1470), mtError, mbOK);
            return;
        }
    }
    // The table code, the computed points and the aggregate's name go to
    // Form4->ApplyConcreteTable. The name uses the same text numbers as the radio items.
    Form4->ApplyConcreteTable(fCode, concrete::PropertyTable(property, input),
                              LoadUIText(calcareous ? TextCalcareous : TextSiliceous));
}
