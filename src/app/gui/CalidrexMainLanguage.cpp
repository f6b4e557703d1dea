// The main window's language switch and its texts: captions and hints of its
// menus, buttons and panels, and the number format and dimension it shows.

#include "app/gui/CalidrexMain.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/gui/ChildWindows.h"
#include "app/JobFileName.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"

#include "controls/PDJRotoLabel.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>

// The steps run in order: refuse during a calculation, have each window store the field being
// typed in (any refusal stops the switch), then flip the language, save it and retext.
void TMDIAppForm::UitvoerNEDERLANDS1Click()
{
    // The report of a running calculation is written in one language.
    if (RefusedWhileCalculating())
        return;
    // The field being typed in stores its text now, not when the message takes the keyboard.
    if (!StoreTypedInputOfWindows())
        return;
    // LanguageOffset follows the new language: 10000 for Dutch, 20000 otherwise.
    DutchTexts = !DutchTexts;
    LanguageOffset = DutchTexts ? 10000 : 20000;
    WriteLanguageSetting(DutchTexts);
    ApplyLanguage();
    // The caption keeps the job's path; open windows take the new language.
    if (!JobFileName.isEmpty() && !IsUntitledJobName(JobFileName))
        setWindowTitle(JobCaption(JobFileOf(JobFileName)));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the LanguageChange synchronously to each top-level widget, so every
    // window has retexted itself before the message below appears.
    for (QWidget* w : QApplication::topLevelWidgets())
        QCoreApplication::sendEvent(w, &change);
    // The hint of whatever is under the mouse is refreshed now. Otherwise the old-language text
    // would stay until the next hover.
    ShowHint(HintUnderCursor());
    LocalizedMessageDlg(LoadUIText(62), mtInformation, mbOK);
}

// ---------------------------------------------------------------------------
// Texts

void TMDIAppForm::SetHint(QObject* component, const QString& hint)
{
    // QMenu is itself a QWidget, so it must be tested before the widget branch. Its hint goes on
    // menuAction(), the action the menu bar shows for it.
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        menu->menuAction()->setStatusTip(hint);
    } else if (auto* action = qobject_cast<QAction*>(component)) {
        // Actions get only a status tip, with no tool tip.
        action->setStatusTip(hint);
    } else if (auto* widget = qobject_cast<QWidget*>(component)) {
        // Plain widgets get the hint both as a tool tip and as a status tip. Any other QObject is
        // left unchanged.
        widget->setToolTip(hint);
        widget->setStatusTip(hint);
    }
}

void TMDIAppForm::SetCaptionAndHint(QObject* component, const QString& caption, const QString& hint)
{
    // Only menus, actions and labels take a caption. For any other component the caption is
    // ignored, but the hint is still set.
    if (auto* menu = qobject_cast<QMenu*>(component))
        menu->setTitle(caption);
    else if (auto* action = qobject_cast<QAction*>(component))
        action->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(component))
        label->setText(caption);
    SetHint(component, hint);
}

// An empty hint here clears any earlier hint. The status-bar numbers, the dimension label and the
// recent-file items are retexted last, after the captions.
void TMDIAppForm::ApplyLanguage()
{
    // The help pages follow LanguageOffset (CalidrexHelp.h).
    LanguageOffset = DutchTexts ? 10000 : 20000;

    const auto t = [](int n) { return LoadUIText(n); };
    SetCaptionAndHint(FileMenu, QStringLiteral("|| ") + t(1), t(2));
    SetCaptionAndHint(Nieuwprobleem1, t(3), t(4));
    SetCaptionAndHint(OpenItem, t(5), t(6));
    SetCaptionAndHint(SaveItem, t(7), t(8));
    SetCaptionAndHint(BewaarAls1, t(9), t(10));
    SetCaptionAndHint(Berekening1, t(11), t(12));
    SetCaptionAndHint(ExitItem, t(13), t(14));
    SetCaptionAndHint(InvoerControle1, t(15), t(16));
    SetCaptionAndHint(Beschrijvingprobleem1, t(17), t(18));
    SetCaptionAndHint(Stuurgrootheden1, t(25), t(26));
    SetCaptionAndHint(Echoinvoergegevens1, t(27), t(28));
    SetCaptionAndHint(Numeriek1, t(29), t(30));
    SetCaptionAndHint(GrafischeWeergaveRekenresultaten, t(31), t(32));
    SetCaptionAndHint(Uitvoer1, t(42), QString());
    SetCaptionAndHint(Help1, t(33), t(1223));
    SetCaptionAndHint(Hulpindex1, t(34), QString());
    SetCaptionAndHint(About1, t(35), QString());
    SetCaptionAndHint(Opties, t(36), t(43));
    SetCaptionAndHint(UitvoerNEDERLANDS1, t(37), t(44));
    SetCaptionAndHint(Uitvoerwetenschappelijkformaat1, t(1110), QString());
    SetCaptionAndHint(Calculator1, t(46), t(47));
    SetCaptionAndHint(Achtergrondwerkblad1, t(48), t(49));
    SetCaptionAndHint(Email1, t(50), t(51));
    SetCaptionAndHint(Homepage1, t(52), t(53));
    SetCaptionAndHint(Controlevoornieuwereversie1, t(54), t(55));
    SetCaptionAndHint(Begrenzingen1, t(56), QString());
    SetCaptionAndHint(Aanpassenformaatschermen1, t(1004), t(1001));
    SetCaptionAndHint(Wissenlijst1, t(1107), QString());
    SetCaptionAndHint(EenofDriedimensionaal1, t(737), QString());
    // The grid item and SpeedButton10 share one hint, joined from two texts.
    const QString gridHint = t(863) + t(966);
    SetCaptionAndHint(Grafischeweergaverooster1, t(969), gridHint);

    SetHint(ExitBtn, t(14));
    SetHint(OpenBtn, t(6));
    SetHint(SaveBtn, t(8));
    SetHint(SpeedButton1, t(12));
    SetHint(SpeedButton5, t(26));
    SetHint(SpeedButton6, t(18));
    SetHint(SpeedButton8, t(32));
    SetHint(SpeedButton9, t(30));
    SetHint(SpeedButton2, t(39));
    SetHint(Image2, t(39));
    SetHint(SpeedButton10, gridHint);
    SetHint(SpeedButton11, t(1026));
    SetHint(Statusbar, t(45));
    SetHint(WerkBladAchtergrond, t(58));
    // The size panel's text depends on the same DPI-awareness that decides what
    // Aanpassenformaatschermen1Click does.
    if (ScreenInfo.HDPI_Aware)
        SetCaptionAndHint(Panel7, t(1169), t(1170));
    else
        SetCaptionAndHint(Panel7, t(998), t(1004));
    SetHint(PDJRotoLabel2, t(1173) + QStringLiteral(" (") + MakerContactAddress + QStringLiteral(")"));
    SetHint(Label2, t(53));
    // Only the host part of the home-page address is shown. An address without a host shows an
    // empty label.
    Label2->setText(QUrl(ReadHomePageAddress()).host());

    // The generic caption replaces any job path. UitvoerNEDERLANDS1Click puts the path back
    // afterwards.
    setWindowTitle(MainCaptionPrefix() + WordSizeText());
    RadioButton1->hide();
    RadioButton2->hide();
    Label5->setText(DimensionLabelText());
    ShowDimensionItems();
    Panel7->setCursor(Qt::PointingHandCursor);
    TonenDecimaalScheidingsTeken();
    MRUGDisplay();
}

void TMDIAppForm::TonenDecimaalScheidingsTeken()
{
    // While the program is closing for an update, the status bar keeps its texts.
    if (ClosingForUpdate)
        return;
    const TNumberFormatTexts texts = NumberFormatStatusTexts();
    Label4->setText(texts.SeparatorCharacter);
    Label3->setText(texts.SeparatorCaption);
    Label6->setText(texts.FormatCaption);
    // Panel9 and Label3 get the hint. Label4 and Label6 get only their text.
    SetHint(Panel9, texts.Hint);
    SetHint(Label3, texts.Hint);
}

void TMDIAppForm::ShowDimensionItems()
{
    // The three-dimensional texts are used only when the build offers 3D (Features3DEnabled) and
    // the job is set to 3D (Mode3D).
    const bool threeDimensional = Features3DEnabled && Mode3D;
    const QString layersHint = threeDimensional ? LoadUIText(740) : LoadUIText(20);
    SetCaptionAndHint(GroothedenLagen, threeDimensional ? LoadUIText(740) : LoadUIText(19), layersHint);
    // Each speed button gets the same hint as its menu item, so the two always match the dimension
    // together.
    SetHint(SpeedButton4, layersHint);
    const QString boundaryHint = threeDimensional ? LoadUIText(918) : LoadUIText(22);
    SetCaptionAndHint(RandvoorwaardenLinkerzijde, threeDimensional ? LoadUIText(917) : LoadUIText(21), boundaryHint);
    SetHint(SpeedButton3, boundaryHint);
}
