#include "app/gui/CalidrexRekenDimensie.h"

#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexMain.h"
#include "app/gui/ChildWindows.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/ShellHooks.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TCalidrexRekenDimensie* CalidrexRekenDimensie = nullptr;

namespace {

QString DimensionText(bool threeDimensional)
{
    return (threeDimensional ? QStringLiteral("3- ") : QStringLiteral("1- ")) + LoadUIText(738);
}

} // namespace

TCalidrexRekenDimensie::TCalidrexRekenDimensie(QWidget* parent)
    : TCalidrexForm(QStringLiteral("CalidrexRekenDimensie"), parent)
{
    RadioGroup1 = new TRadioGroup(this, "RadioGroup1", 2);
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn3 = NewHelpButton(this, "BitBtn3");
    BitBtn1 = NewButton(this, "BitBtn1");
    connect(BitBtn1, &QPushButton::clicked, this, &TCalidrexRekenDimensie::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TCalidrexRekenDimensie::BitBtn2Click);
    SetDialogButtons(BitBtn1, BitBtn2);

    auto* buttons = RightAlignedButtons({BitBtn2, BitBtn3, BitBtn1});
    auto* column = new QVBoxLayout(this);
    column->addWidget(RadioGroup1, 1);
    column->addLayout(buttons);
    resize(380, 170);

    ScaleFormToScreen(this);
    GuardClosing();
    // The job's dimension when the window opens; later activations (a click on
    // OK while another window was in front, say) keep what the user chose. The
    // window closes with the job, so the dimension cannot change under it.
    RadioGroup1->SetItemIndex(Mode3D ? 1 : 0);
    FormActivate();
}

TCalidrexRekenDimensie::~TCalidrexRekenDimensie()
{
    if (CalidrexRekenDimensie == this)
        CalidrexRekenDimensie = nullptr;
}

void TCalidrexRekenDimensie::FormActivate()
{
    RetranslateTexts();
}

void TCalidrexRekenDimensie::RetranslateTexts()
{
    setWindowTitle(LoadUIText(739));
    RadioGroup1->setTitle(LoadUIText(739));
    SetButtonTexts(BitBtn2, LoadUIText(290));
    SetButtonTexts(BitBtn1, LoadUIText(1179));
    SetButtonTexts(BitBtn3, LoadUIText(33), LoadUIText(1223));
    RadioGroup1->SetItems({DimensionText(false), DimensionText(true)});
}

void TCalidrexRekenDimensie::BitBtn1Click()
{
    const int item = RadioGroup1->ItemIndex();
    if (item == 0 || item == 1) {
        const bool threeDimensional = item == 1;
        if (MDIAppForm) {
            MDIAppForm->setWindowTitle(LoadUIText(59) + DimensionText(threeDimensional));
            MDIAppForm->GroothedenLagen->setText(threeDimensional ? LoadUIText(740) : LoadUIText(19));
        }
        // The boundary conditions of the other dimension do not fit; the same dimension keeps its own.
        if (Mode3D != threeDimensional) {
            // An open boundary-condition editor edits the sides of the other
            // dimension, which the new defaults replace: it closes, putting nothing back.
            CloseFormsOfClass("TRandvoorwaarden");
            Mode3D = threeDimensional;
            SetDefaultBoundaryConditions(threeDimensional);
            JobModified = true;
            ResultsUpToDate = false;
        }
    }
    SetJobFileFilters();
    SetMeshButtonVisible(Mode3D);
    SetDimensionCaption(DimensionText(Mode3D));
    CloseChecked();
}

void TCalidrexRekenDimensie::BitBtn2Click()
{
    CloseChecked();
}
