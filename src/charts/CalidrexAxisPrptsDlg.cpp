/*
 * A modal dialog edits one axis at a time, chosen in AIndex, together with the plot's background
 * colour and font. Each control handler writes straight to Axis or Plot, so there is no apply
 * step. EditAxisProperties sets Plot, calls AIndexChange to choose Axis and fill the controls
 * through GetAProp, runs the dialog, then clears both pointers. Plot is a QPointer, so it reads
 * null once the plot is destroyed, and each handler returns early without Axis or Plot.
 * ChooseColor and ChooseFont wrap the standard Qt choosers and can be replaced.
 */
#include "charts/CalidrexAxisPrptsDlg.h"

#include "app/gui/ChildWindows.h"
#include "app/gui/Named.h"
#include "charts/sgr_def.h"

#include "app/gui/PJWdwState.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/SpinEdit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The one dialog instance; the destructor clears this pointer.
TFAxisPrptsDlg* FAxisPrptsDlg = nullptr;

TFAxisPrptsDlg::TFAxisPrptsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAxisPrptsDlg"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    AIndex = Named(new QComboBox(this), "AIndex");
    ACaption = Named(new QLineEdit(this), "ACaption");
    TCount = Named(new TSpinEdit(this), "TCount");
    Mrgn = Named(new TSpinEdit(this), "Mrgn");
    for (TSpinEdit* e : {TCount, Mrgn}) {
        // No limits of their own beyond a 16-bit number.
        e->MinValue = -32768;
        e->MaxValue = 32767;
    }
    TLShow = Named(new QCheckBox(this), "TLShow");
    TShow = Named(new QCheckBox(this), "TShow");
    GShow = Named(new QCheckBox(this), "GShow");
    Invrs = Named(new QCheckBox(this), "Invrs");
    BGCBtn = Named(new QPushButton(this), "BGCBtn");
    // As the default button, the colour button is pressed by Enter.
    BGCBtn->setDefault(true);
    FontBtn = Named(new QPushButton(this), "FontBtn");
    CloseBtn = Named(new QPushButton(this), "CloseBtn");
    Label1 = Named(new QLabel(this), "Label1");
    Label2 = Named(new QLabel(this), "Label2");
    Label4 = Named(new QLabel(this), "Label4");
    Bevel1 = Named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // Placeholder entries; FormActivate replaces them with the loaded texts.
    AIndex->addItems({QStringLiteral("Bottom Axis"), QStringLiteral("Left Axis")});
    AIndex->setCurrentIndex(0);

    auto* grid = new QGridLayout;
    grid->addWidget(AIndex, 0, 0, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ACaption, 1, 1, 1, 3);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(TCount, 2, 1);
    grid->addWidget(Label4, 2, 2);
    grid->addWidget(Mrgn, 2, 3);
    grid->addWidget(TLShow, 3, 0, 1, 2);
    grid->addWidget(TShow, 3, 2, 1, 2);
    grid->addWidget(GShow, 4, 0, 1, 2);
    grid->addWidget(Invrs, 4, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BGCBtn);
    buttons->addWidget(FontBtn);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(Bevel1);
    column->addLayout(buttons);

    // Choosing another entry switches the edited axis and refills the controls.
    connect(AIndex, &QComboBox::currentIndexChanged, this, [this] { AIndexChange(); });
    connect(ACaption, &QLineEdit::textChanged, this, [this] { ACaptionChange(); });
    // The spin edits report through OnChange callbacks rather than Qt signals.
    TCount->OnChange = [this] { TCountChange(); };
    Mrgn->OnChange = [this] { MrgnChange(); };
    connect(TLShow, &QCheckBox::toggled, this, [this] { TLShowClick(); });
    connect(TShow, &QCheckBox::toggled, this, [this] { TShowClick(); });
    connect(GShow, &QCheckBox::toggled, this, [this] { GShowClick(); });
    connect(Invrs, &QCheckBox::toggled, this, [this] { InvrsClick(); });
    connect(BGCBtn, &QPushButton::clicked, this, [this] { BGCBtnClick(); });
    connect(FontBtn, &QPushButton::clicked, this, [this] { FontBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);

    // QColorDialog::getColor gives an invalid colour on Cancel, so false is returned and c is left
    // as it was.
    ChooseColor = [this](QColor& c) {
        const QColor chosen = QColorDialog::getColor(c, this);
        if (!chosen.isValid())
            return false;
        c = chosen;
        return true;
    };
    // On Cancel, ok stays false and f is left as it was.
    ChooseFont = [this](QFont& f) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, f, this);
        if (ok)
            f = chosen;
        return ok;
    };

    resize(321, 165);
    ScaleFormToScreen(this);
    PJRegWdwState1 = TPJRegWdwState::Create(this);
    if (PJRegWdwState1) {
        PJRegWdwState1->AutoSaveRestore = true;
        PJRegWdwState1->Options = woIgnoreState | woIgnoreSize;
        PJRegWdwState1->OnAfterWindowRestored = [this](QObject*) { KeepFormOnScreen(this); };
    }
    FormActivate();
    CentreOnScreen(this); // until a stored position says otherwise
}

TFAxisPrptsDlg::~TFAxisPrptsDlg()
{
    if (FAxisPrptsDlg == this)
        FAxisPrptsDlg = nullptr;
}

void TFAxisPrptsDlg::showEvent(QShowEvent* e)
{
    FormActivate();
    QDialog::showEvent(e);
}

void TFAxisPrptsDlg::FormActivate()
{
    setWindowTitle(LoadUIText(328));
    TLShow->setText(LoadUIText(317));
    TShow->setText(LoadUIText(318));
    GShow->setText(LoadUIText(319));
    Invrs->setText(LoadUIText(320).replace(QLatin1Char('&'), QStringLiteral("&&"))); // a literal ampersand
    Label2->setText(LoadUIText(321));
    Label1->setText(LoadUIText(322));
    Label4->setText(LoadUIText(323));
    BGCBtn->setText(LoadUIText(324));
    BGCBtn->setToolTip(LoadUIText(325));
    FontBtn->setText(LoadUIText(326));
    FontBtn->setToolTip(LoadUIText(327));
    CloseBtn->setText(LoadUIText(329));
    AIndex->setToolTip(LoadUIText(332));
    // The entries in the current language; the chosen axis stays.
    const int index = AIndex->currentIndex();
    {
        // Without the blocker, clearing and refilling the box would emit currentIndexChanged and
        // reload the axis partway through the rebuild. An empty box gives index -1, which becomes
        // 0.
        const QSignalBlocker block(AIndex);
        AIndex->clear();
        AIndex->addItems({LoadUIText(330), LoadUIText(331)});
        AIndex->setCurrentIndex(index < 0 ? 0 : index);
    }
    ScaleControlsForDpi(this);
}

void TFAxisPrptsDlg::AIndexChange()
{
    if (!Plot)
        return;
    // Index 1 selects the left axis; any other index selects the bottom axis.
    Axis = AIndex->currentIndex() == 1 ? Plot->LeftAxis() : Plot->BottomAxis();
    GetAProp();
}

void TFAxisPrptsDlg::GetAProp()
{
    if (!Axis)
        return;
    // Filling the controls writes the values back through their handlers.
    Mrgn->SetValue(Axis->Margin());
    // Writing back the caption is harmless, because SetCaption returns early for equal text.
    ACaption->setText(Axis->Caption());
    TCount->SetValue(Axis->TicksCount());
    Invrs->setChecked(Axis->Inversed());
    TLShow->setChecked(!Axis->NoTicksLabel());
    TShow->setChecked(Axis->TicksLines());
    GShow->setChecked(Axis->GridAttr().Visible());
}

void TFAxisPrptsDlg::ACaptionChange()
{
    if (Axis)
        Axis->SetCaption(ACaption->text());
}

void TFAxisPrptsDlg::TCountChange()
{
    // Only a typed value applies. It is cut to its low 8 bits and then capped at MaxTicks: 300
    // becomes 44, and -1 becomes 255 and then MaxTicks.
    if (Axis && TCount->TypedValue())
        Axis->SetTicksCount(std::min(TCount->Value() & 0xFF, MaxTicks));
}

void TFAxisPrptsDlg::MrgnChange()
{
    // The margin is passed unclamped, within the spin edit's range of -32768 to 32767.
    if (Axis && Mrgn->TypedValue())
        Axis->SetMargin(Mrgn->Value());
}

void TFAxisPrptsDlg::TLShowClick()
{
    if (!Axis)
        return;
    // After the label flag changes, the tick count is read back into TCount.
    Axis->SetNoTicksLabel(!TLShow->isChecked());
    TCount->SetValue(Axis->TicksCount());
}

void TFAxisPrptsDlg::TShowClick()
{
    if (Axis)
        Axis->SetTicksLines(TShow->isChecked());
}

void TFAxisPrptsDlg::GShowClick()
{
    // Visibility belongs to the grid's attribute, not to a flag of the axis.
    if (Axis)
        Axis->GridAttr().SetVisible(GShow->isChecked());
}

void TFAxisPrptsDlg::InvrsClick()
{
    if (Axis)
        Axis->SetInversed(Invrs->isChecked());
}

void TFAxisPrptsDlg::BGCBtnClick()
{
    if (!Plot)
        return;
    // The chooser starts from the plot's colour, and the colour is set only when the user
    // confirms.
    QColor c = Plot->Color();
    if (ChooseColor && ChooseColor(c))
        Plot->SetColor(c);
}

void TFAxisPrptsDlg::FontBtnClick()
{
    if (!Plot)
        return;
    // As with the colour, the font is changed only when the user confirms.
    QFont f = Plot->font();
    if (ChooseFont && ChooseFont(f))
        Plot->setFont(f);
}

TFAxisPrptsDlg* AxisPropertiesDialog()
{
    // Created without a parent at first use and kept from then on.
    if (!FAxisPrptsDlg)
        FAxisPrptsDlg = new TFAxisPrptsDlg;
    return FAxisPrptsDlg;
}

void EditAxisProperties(Tsp_XYPlot* Plot)
{
    // A null plot does nothing.
    if (!Plot)
        return;
    TFAxisPrptsDlg* dlg = AxisPropertiesDialog();
    dlg->Plot = Plot;
    // The axis follows the combo entry left from the last use, and the controls are filled from
    // it.
    dlg->AIndexChange();
    dlg->exec();
    // Cleared once the dialog closes, so handlers that fire before the next EditAxisProperties
    // call do nothing.
    dlg->Plot = nullptr;
    dlg->Axis = nullptr;
}
