/*
 * A paper-settings window that holds a TRichPrinter with fixed margins and header and footer
 * formats. It also has a radio pair for the orientation of printed graphs and three buttons:
 * header text, company logo and frame lines. Each activation rereads the stored text orientation,
 * the frame-line switch and the graph orientation, but the radio buttons take the stored graph
 * orientation only the first time. The frame-line switch is written the moment it is toggled, the
 * graph orientation only by OK, and Cancel closes without writing it. Closing this window also
 * closes the header-text and logo windows.
 */
#include "report_editor/CalidrexPrRp.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/ScreenScaling.h"
#include "report_editor/CalidrexKopt.h"
#include "report_editor/CalidrexLogo.h"
#include "report_editor/RichPrint.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TForm81* Form81 = nullptr;

namespace {

// Section holding the text orientation and the frame-line switch.
const QString Marges = QStringLiteral("Marges");

// A page with or without a frame around its text.
QIcon FrameGlyph(bool frame)
{
    // An 18 by 18 transparent pixmap with a white page, a grey edge and five black text lines at y
    // 5, 7, 9, 11 and 13. The framed variant adds a dark blue rectangle around those lines.
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.fillRect(QRect(3, 1, 12, 16), Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(QRect(3, 1, 11, 15));
    p.setPen(Qt::black);
    for (int y = 5; y < 15; y += 2)
        p.drawLine(6, y, 11, y);
    if (frame) {
        p.setPen(QPen(Qt::darkBlue, 1));
        p.drawRect(QRect(4, 3, 9, 12));
    }
    return QIcon(pm);
}

} // namespace

TForm81::TForm81(QWidget* parent) : TCalidrexForm(QStringLiteral("Form81"), parent)
{
    RichPrinter1 = new TRichPrinter(this);
    RichPrinter1->setObjectName(QStringLiteral("RichPrinter1"));
    RichPrinter1->SetMarginTop(25.0);
    RichPrinter1->SetMarginBottom(25.0);
    RichPrinter1->SetMarginLeft(25.0);
    RichPrinter1->SetMarginRight(15.0);
    RichPrinter1->HeaderFormat = QStringLiteral(">90");
    RichPrinter1->Footer = QStringLiteral("Pagina {$PAGE}");
    RichPrinter1->FooterFormat = QStringLiteral(">90");

    auto* layout = new QVBoxLayout(this);
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* group = new QVBoxLayout(GroupBox2);
    RadioButton1 = new QRadioButton(GroupBox2);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(GroupBox2);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    group->addWidget(RadioButton1);
    group->addWidget(RadioButton2);
    layout->addWidget(GroupBox2);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(Label3);
    BitBtn3 = NewButton(this, "BitBtn3");
    BitBtn6 = NewButton(this, "BitBtn6");
    BitBtn7 = NewButton(this, "BitBtn7");
    for (QPushButton* b : {BitBtn3, BitBtn6, BitBtn7})
        layout->addWidget(b);
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn1 = NewButton(this, "BitBtn1");
    BitBtn4 = NewHelpButton(this, "BitBtn4");
    layout->addLayout(RightAlignedButtons({BitBtn2, BitBtn1, BitBtn4}));
    // Both glyphs are drawn once here; ShowFrameLines only switches which one BitBtn7 shows.
    Image1 = FrameGlyph(true);
    Image2 = FrameGlyph(false);

    ScaleFormToScreen(this);
    RetranslateTexts();
    SetHelpContext(this, 1377);
    adjustSize(); // as large as its contents, no larger

    // Windows of their own in the workspace; closing this window closes them.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { PlaceOpened(OpenHeaderText()); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { PlaceOpened(OpenCompanyLogo()); });
    connect(BitBtn7, &QPushButton::clicked, this, &TForm81::BitBtn7Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm81::BitBtn2Click);
    // Cancel closes without writing the graph orientation; the frame-line switch was already
    // stored when it was toggled.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { CloseChecked(); });
    SetDialogButtons(BitBtn2, BitBtn1);
}

void TForm81::RetranslateTexts()
{
    setWindowTitle(LoadUIText(694));
    setToolTip(LoadUIText(694));
    GroupBox2->setTitle(LoadUIText(695));
    RadioButton1->setText(LoadUIText(696));
    RadioButton2->setText(LoadUIText(697));
    Label3->setText(LoadUIText(698));
    BitBtn3->setText(LoadUIText(690));
    BitBtn6->setText(LoadUIText(691));
    BitBtn7->setText(LoadUIText(692));
    BitBtn2->setText(QStringLiteral("&OK"));
    BitBtn1->setText(LoadUIText(290));
    SetButtonTexts(BitBtn4, LoadUIText(33), LoadUIText(1223));
    // The tooltip follows the frame-line state, so after a language switch it still matches the
    // icon.
    BitBtn7->setToolTip(LoadUIText(PrintFrameLines ? 713 : 714));
}

void TForm81::PlaceOpened(QWidget* opened)
{
    // A null window, or one not hosted in a workspace frame, is left where it is.
    auto* frame = opened ? qobject_cast<QMdiSubWindow*>(opened->parentWidget()) : nullptr;
    if (frame)
        PlaceBeside(frame, this, {}, {BitBtn2, BitBtn1, BitBtn4});
}

void TForm81::FormActivate()
{
    // Settings are reread on every activation, so a value stored while this window was inactive
    // shows when it comes back.
    ReadSettings();
    // The graph orientation shows the stored value when the window opens; later
    // activations keep the choice the user made and OK has yet to store.
    if (!fOrientationShown) {
        (GrafischOrientation == poLandscapeGraf ? RadioButton2 : RadioButton1)->setChecked(true);
        fOrientationShown = true;
    }
}

void TForm81::ReadSettings()
{
    if (SettingExists(Marges)) {
        // Nothing writes the text orientation; a missing value reads as portrait.
        RichPrinter1->SetPortrait(ReadSettingInteger(Marges, QStringLiteral("CodeDirection"), 1, 1) == 1);
        PrintFrameLines = ReadSettingBool(Marges, QStringLiteral("Kaderlijnen"), true, true);
    } else {
        RichPrinter1->SetPortrait(true);
        PrintFrameLines = true;
    }
    ShowFrameLines();
    const QString graphics = QStringLiteral("GrafischeRichting");
    // Landscape only when the section exists and the stored code is not 1. A stored 0 gives
    // landscape; a missing section or value gives portrait.
    GrafischOrientation = SettingExists(graphics) &&
                                  ReadSettingInteger(graphics, QStringLiteral("CodeDirectionGrafics"), 1, 1) != 1
                              ? poLandscapeGraf
                              : poPortraitGraf;
}

void TForm81::ShowFrameLines()
{
    BitBtn7->setIcon(PrintFrameLines ? Image1 : Image2);
    BitBtn7->setToolTip(LoadUIText(PrintFrameLines ? 713 : 714));
}

void TForm81::BitBtn7Click()
{
    // Toggled and written at once, whether the window later closes with OK or Cancel.
    PrintFrameLines = !PrintFrameLines;
    ShowFrameLines();
    WriteSettingBool(Marges, QStringLiteral("Kaderlijnen"), PrintFrameLines);
}

void TForm81::BitBtn2Click()
{
    GrafischOrientation = RadioButton1->isChecked() ? poPortraitGraf : poLandscapeGraf;
    // Stores 1 for portrait and 0 for landscape, the codes ReadSettings reads back.
    WriteSettingInteger(QStringLiteral("GrafischeRichting"), QStringLiteral("CodeDirectionGrafics"),
                        GrafischOrientation == poPortraitGraf ? 1 : 0);
    CloseChecked();
}

void TForm81::closeEvent(QCloseEvent* event)
{
    TCalidrexForm::closeEvent(event);
    // A refused close keeps the header-text and logo windows open too.
    if (!event->isAccepted())
        return;
    CloseInstance(Form77);
    CloseInstance(Form85);
}

TForm81* OpenPaperSettings()
{
    return OpenInstance(Form81, [] { return new TForm81; }, TWindowKind::MdiChild);
}
