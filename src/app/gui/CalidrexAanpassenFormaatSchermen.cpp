/*
 * A dialog that sets how large the program's windows are drawn. The constructor builds the
 * controls and loads the stored settings. CheckBox1 changes the global UseActualScreenHeight at
 * once, while the percentage is only checked and stored by OK. OK rescales the main window whether
 * or not the value is accepted. closeEvent puts the stored automatic choice back, rescaling again,
 * when the dialog closes without an accepted OK.
 */
#include "app/gui/CalidrexAanpassenFormaatSchermen.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexMain.h"
#include "app/FormInstances.h"
#include "app/gui/HelpContext.h"
#include "controls/LBLEFFCT.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TAanpassenFormaatSchermen* AanpassenFormaatSchermen = nullptr;

TAanpassenFormaatSchermen::TAanpassenFormaatSchermen(QWidget* parent)
    : TCalidrexForm(QStringLiteral("AanpassenFormaatSchermen"), parent)
{
    LabelEffect1 = NewHeadline(this, "LabelEffect1");
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label1 = new QLabel(Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(60);
    CheckBox2 = new QCheckBox(Panel2);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    auto* percentage = new QGridLayout(Panel2);
    percentage->addWidget(Label1, 0, 0);
    percentage->addWidget(Edit1, 0, 1);
    percentage->addWidget(CheckBox2, 1, 0, 1, 2);

    CancelButton = NewButton(this, "CancelButton");
    HelpButton = NewHelpButton(this, "HelpButton");
    OKButton = NewButton(this, "OKButton");
    auto* buttons = RightAlignedButtons({CancelButton, HelpButton, OKButton});
    auto* column = new QVBoxLayout(this);
    column->addWidget(LabelEffect1);
    column->addWidget(CheckBox1);
    column->addWidget(Panel2);
    column->addStretch(1);
    column->addLayout(buttons);
    resize(440, 230);

    connect(CheckBox1, &QCheckBox::clicked, this, &TAanpassenFormaatSchermen::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TAanpassenFormaatSchermen::CheckBox2Click);
    connect(OKButton, &QPushButton::clicked, this, &TAanpassenFormaatSchermen::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
    SetDialogButtons(OKButton, CancelButton);
    SetHelpContext(this, 444);

    ScaleFormToScreen(this);
    ReadScreenRatioSettings();
    // Kept so that closeEvent can restore the automatic choice when CheckBox1 changes it but no OK
    // is accepted.
    fStoredAutomatic = UseActualScreenHeight;
    CheckBox1->setChecked(UseActualScreenHeight);
    Panel2->setVisible(!UseActualScreenHeight);
    // The factor as a whole percentage: for example, 1.254 gives 125.
    Percentage = int(std::nearbyint(GetScreenScaleFactor() * 100));
    Edit1->setText(QString::number(Percentage));
    // Percentage is an int, so this holds only at exactly 100. The design-size box is then ticked
    // and the edit is locked.
    const bool designSize = Percentage > 99.9 && Percentage < 100.1;
    CheckBox2->setChecked(designSize);
    Edit1->setEnabled(!designSize);
    Label1->setEnabled(!designSize);

    RetranslateTexts();
}

void TAanpassenFormaatSchermen::RetranslateTexts()
{
    const auto t = [](int n) { return LoadUIText(n); };
    LabelEffect1->SetCaption(t(998));
    setWindowTitle(t(998));
    CheckBox1->setText(t(999));
    Label1->setText(t(1000) + QStringLiteral(" ( >= 80 <= 150)"));
    SetButtonTexts(HelpButton, t(33), t(1223));
    SetButtonTexts(OKButton, t(1179));
    SetButtonTexts(CancelButton, t(336));
    CheckBox2->setText(t(1003));
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel2)})
        w->setToolTip(t(1001));
    for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Label1)})
        w->setToolTip(t(1002));
}

TAanpassenFormaatSchermen::~TAanpassenFormaatSchermen()
{
    // The global is cleared only while it still names this dialog.
    if (AanpassenFormaatSchermen == this)
        AanpassenFormaatSchermen = nullptr;
}

void TAanpassenFormaatSchermen::CheckBox1Click()
{
    // This takes effect program-wide at once, before OK. closeEvent undoes it when the dialog ends
    // without an accepted OK.
    UseActualScreenHeight = CheckBox1->isChecked();
    Panel2->setVisible(!CheckBox1->isChecked());
}

void TAanpassenFormaatSchermen::CheckBox2Click()
{
    // Ticking puts 100 in the edit. Unticking keeps the text and only unlocks the edit.
    if (CheckBox2->isChecked())
        Edit1->setText(QStringLiteral("100"));
    Edit1->setEnabled(!CheckBox2->isChecked());
    Label1->setEnabled(!CheckBox2->isChecked());
}

void TAanpassenFormaatSchermen::OKButtonClick()
{
    bool ok = false;
    // Text that is not a whole number becomes 0, so it falls below the minimum and gives the
    // low-value warning.
    Percentage = Edit1->text().trimmed().toInt(&ok);
    if (!ok)
        Percentage = 0;
    bool accepted = false;
    if (Percentage < MinWindowPercentage) {
        // Out of range: the edit is set to the nearest bound for the user to confirm, and the
        // dialog stays open.
        Edit1->setText(QString::number(MinWindowPercentage));
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        PlainMessageDlg(LoadUIText(995) + QStringLiteral(" 80 % ") + LoadUIText(996), mtWarning, mbOK);
    } else if (Percentage > MaxWindowPercentage) {
        Edit1->setText(QString::number(MaxWindowPercentage));
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        PlainMessageDlg(LoadUIText(997) + QStringLiteral(" 150 % ") + LoadUIText(996), mtWarning, mbOK);
    } else {
        // In automatic mode the design height is stored and the typed value is not used.
        if (UseActualScreenHeight)
            Percentage = 100;
        // For example, 120 % with a DesignScreenHeight of 600 gives 720.
        ChosenScreenHeight = int(std::nearbyint(Percentage * DesignScreenHeight / 100.0));
        WriteScreenRatioSettings();
        accepted = true;
    }
    // This runs for a refused value too, so a changed CheckBox1 shows in the main window at once.
    RescaleMainWindow();
    fAccepted = accepted;
    if (accepted)
        close();
}

void TAanpassenFormaatSchermen::RescaleMainWindow()
{
    if (!MDIAppForm)
        return;
    // Set only when there is a main window to rescale, so closeEvent never rescales without one.
    fRescaled = true;
    // From the design size, so a repeated OK never scales twice.
    ScaleFormFromDesign(MDIAppForm);
    AanpassenFontMenu(MDIAppForm->MainMenuMDI);
    // An invalid screen size leaves the window's size as it is.
    if (const QSize screen = ScreenSize(); screen.isValid())
        MDIAppForm->resize(screen);
}

void TAanpassenFormaatSchermen::closeEvent(QCloseEvent* event)
{
    // Base handling comes first. It may refuse the close, and then nothing is undone.
    TCalidrexForm::closeEvent(event);
    if (!event->isAccepted() || fAccepted || UseActualScreenHeight == fStoredAutomatic)
        return;
    UseActualScreenHeight = fStoredAutomatic;
    // A refused OK scaled the main window by the choice not kept.
    if (fRescaled)
        RescaleMainWindow();
}
