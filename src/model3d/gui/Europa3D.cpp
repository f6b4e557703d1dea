/*
 * Fills the material category shown in the geometry window with concrete data for the chosen
 * aggregate. The constructor reads the geometry window's CodeEurocode once into fCode, and that
 * choice fixes the headline and whether the moisture panel is shown. The apply button then sends
 * either the conductivity table (code 1) or the specific-heat table at the typed moisture with the
 * density (code 2) through the geometry window's ApplyTable, MaskEdit3 and Memo1. If no geometry
 * window exists when apply is pressed, nothing is written.
 */
#include "model3d/gui/Europa3D.h"

#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/ScreenScaling.h"
#include "controls/LBLEFFCT.h"
#include "editors/EuropaTables.h"
#include "editors/LayerFormWidgets.h"
#include "model3d/gui/CalidrexGeometrie3D.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

// Text numbers for LoadUIText. The two aggregate texts serve as the radio items and as the memo
// line, so item 0 must stay siliceous and item 1 calcareous to match the ItemIndex test in
// BitBtn1Click.
constexpr int TextSiliceous = 675, TextCalcareous = 676, TextMoistureLimited = 668, TextConcrete = 862;

// Turns a concrete table into (temperature, value) pairs in the table's own order, the form
// ApplyTable takes; an empty table gives an empty vector.
std::vector<std::pair<double, double>> Points(const concrete::TTable& table)
{
    std::vector<std::pair<double, double>> points;
    for (const concrete::TPoint& p : table)
        points.emplace_back(p.Temperature, p.Value);
    return points;
}

} // namespace

TVolgensEurocode3D::TVolgensEurocode3D(QWidget* parent)
    : TCalidrexForm(QStringLiteral("VolgensEurocode3D"), parent)
{
    // The code is fixed for this window's lifetime; without a geometry window it falls back to 1,
    // the conductivity form.
    fCode = Geometrie3D ? Geometrie3D->CodeEurocode : 1;
    LabelEffect1 = NewHeadline(this, "LabelEffect1");
    RadioGroup1 = new TRadioGroup(this, "RadioGroup1", 2);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LabelEffect2 = new TLabelEffect(Panel1);
    LabelEffect2->setObjectName(QStringLiteral("LabelEffect2"));
    QFont inputFont = LabelEffect2->font();
    inputFont.setPointSize(9);
    inputFont.setBold(true);
    LabelEffect2->setFont(inputFont);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(80);
    auto* input = new QGridLayout(Panel1);
    input->addWidget(LabelEffect2, 0, 0, 1, 2);
    input->addWidget(Edit1, 1, 0);
    input->addWidget(Label1, 1, 1);
    BitBtn1 = NewButton(this, "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn11 = NewHelpButton(this, "BitBtn11");

    auto* form = new QVBoxLayout(this);
    form->addWidget(LabelEffect1);
    form->addWidget(RadioGroup1);
    form->addWidget(Panel1);
    form->addStretch(1);
    form->addLayout(RightAlignedButtons({BitBtn1, BitBtn2, BitBtn11}));

    // The caption and the apply button have fixed texts.
    setWindowTitle(QStringLiteral("VolgensEurocode3D"));
    // Set before RetranslateTexts, which never touches BitBtn1, so a language change leaves this
    // caption as it is.
    SetButtonTexts(BitBtn1, QStringLiteral("Pastoe"));
    RetranslateTexts();
    // Siliceous is preselected; BitBtn1Click reads this index directly.
    RadioGroup1->SetItemIndex(0);
    // Only specific heat uses the moisture field; under code 1 Edit1 stays empty and is never
    // read.
    Panel1->setVisible(fCode == 2);
    if (fCode == 2)
        Edit1->setText(QStringLiteral("0"));

    // Each edit is filtered, and the text is written back only when the filter removed something,
    // so valid typing keeps its cursor position.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& typed) {
        QString s = typed;
        FilterRealText(s);
        if (s != typed)
            Edit1->setText(s);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TVolgensEurocode3D::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { CloseWindow(this); });
    SetDialogButtons(BitBtn1, BitBtn2);
    resize(300, 300);
    ScaleFormToScreen(this);
}

void TVolgensEurocode3D::RetranslateTexts()
{
    const auto t = [](int n) { return LoadUIText(n); };
    SetButtonTexts(BitBtn2, t(329));
    SetButtonTexts(BitBtn11, t(33), t(1223));
    RadioGroup1->setTitle(t(674));
    RadioGroup1->SetItems({t(TextSiliceous), t(TextCalcareous)});
    // The headline follows fCode as read at construction.
    LabelEffect1->SetCaption(t(fCode == 2 ? 168 : 167));
    LabelEffect2->SetCaption(t(669));
    Label1->setText(t(670));
}

TVolgensEurocode3D::~TVolgensEurocode3D()
{
    // The global pointer is cleared only while it still refers to this window, so a newer instance
    // registered there is kept.
    if (VolgensEurocode3D == this)
        VolgensEurocode3D = nullptr;
}

void TVolgensEurocode3D::BitBtn1Click()
{
    // The values go into the geometry window; without it there is nothing to fill.
    TGeometrie3D* geometry = Geometrie3D;
    if (!geometry)
        return;
    // Index 1 means calcareous; any other index, including none chosen, gives siliceous.
    const bool calcareous = RadioGroup1->ItemIndex() == 1;
    const auto aggregate = calcareous ? concrete::TAggregate::Calcareous : concrete::TAggregate::Siliceous;
    if (fCode == 1) {
        geometry->ApplyTable(1, Points(concrete::Conductivity(aggregate)));
    } else if (fCode == 2) {
        double moisture = StrToReal(Edit1->text());
        // A value above MaxMoisturePercent brings a warning, is clamped, and is written back with
        // two decimals, so the field shows the moisture actually used.
        if (moisture > concrete::MaxMoisturePercent) {
            PlainMessageDlg(LoadUIText(TextMoistureLimited), mtWarning, mbOK);
            moisture = concrete::MaxMoisturePercent;
            Edit1->setText(RealToStr(8, 8, 2, moisture).trimmed());
        }
        // Density goes into MaskEdit3 with three decimals; MaskEdit3Exit is then called so the
        // geometry window takes it as if the user had left that field.
        geometry->ApplyTable(2, Points(concrete::SpecificHeat(moisture)));
        geometry->MaskEdit3->SetValue(concrete::Density, 8, 8, 3);
        geometry->MaskEdit3Exit();
    }
    // Both codes write the concrete text and the aggregate name, on two lines, into the memo.
    geometry->Memo1->setPlainText(LoadUIText(TextConcrete) + QLatin1Char('\n') +
                                  LoadUIText(calcareous ? TextCalcareous : TextSiliceous));
}
