/*
 * Runs the window for the text, font and colour printed at the top of the page. It reads them from
 * the "PrinterKopTekst" settings section, shows the text in an edit field drawn in that font and
 * colour, and writes all of them back only when the user confirms. Font style and colour are
 * stored as integers through the two pairs of conversion functions below, which must stay inverse
 * to each other. The font button updates the window's own printer at once; the cancel button
 * closes without writing anything.
 */
#include "report_editor/CalidrexKopt.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "app/gui/ScreenScaling.h"
#include "report_editor/RichPrint.h"

#include <QFontDialog>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm77* Form77 = nullptr;

namespace {
// The constructor reads every key under this section and the confirm button writes them all back
// here.
const QString Section = QStringLiteral("PrinterKopTekst");
} // namespace

// Packs the four style flags into one code. Only bold, italic, underline or strike-out alone (1 to
// 4) or bold with italic (5) have a code. Any other mix, such as bold with underline, gives 0,
// which reads back as a plain font.
int HeaderStyleCode(const QFont& f)
{
    const bool b = f.bold(), i = f.italic(), u = f.underline(), s = f.strikeOut();
    if (b && i && !u && !s)
        return 5;
    if (s && !b && !i && !u)
        return 4;
    if (u && !b && !i && !s)
        return 3;
    if (i && !b && !u && !s)
        return 2;
    if (b && !i && !u && !s)
        return 1;
    return 0;
}

// Codes outside 0 to 5 leave the font untouched. A valid code sets all four flags, so code 0
// clears them.
void ApplyHeaderStyleCode(QFont& font, int code)
{
    if (code < 0 || code > 5)
        return;
    font.setBold(code == 1 || code == 5);
    font.setItalic(code == 2 || code == 5);
    font.setUnderline(code == 3);
    font.setStrikeOut(code == 4);
}

// The low byte is red, then green, then blue. For example, 0xFF8000 gives red 0, green 128, blue
// 255.
QColor ColorFromSetting(int value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// The inverse of ColorFromSetting. For example, QColor(0, 128, 255) is stored as 0 | 0x8000 |
// 0xFF0000 = 0xFF8000. Alpha is dropped.
int ColorToSetting(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

TForm77::TForm77(QWidget* parent) : TCalidrexForm(QStringLiteral("Form77"), parent)
{
    RichPrinter1 = new TRichPrinter(this);
    RichPrinter1->setObjectName(QStringLiteral("RichPrinter1"));
    RichPrinter1->SetMarginTop(25.0);
    RichPrinter1->SetMarginBottom(25.0);
    RichPrinter1->SetMarginLeft(25.0);
    RichPrinter1->SetMarginRight(15.0);
    RichPrinter1->HeaderFormat = QStringLiteral(">90");
    RichPrinter1->FooterFormat = QStringLiteral(">90");

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(420);
    BitBtn4 = NewButton(this, "BitBtn4");
    BitBtn1 = NewButton(this, "BitBtn1");
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn3 = NewHelpButton(this, "BitBtn3");
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addWidget(BitBtn4, 0, Qt::AlignLeft);
    layout->addLayout(RightAlignedButtons({BitBtn1, BitBtn2, BitBtn3}));

    ScaleFormToScreen(this);
    RetranslateTexts();
    SetHelpContext(this, 175);

    // These are the defaults when the section does not exist. When it does, each stored value
    // replaces its default.
    PrintHeaderText = LoadUIText(59);
    HeaderFont = QFont(QStringLiteral("Courier New"), 10);
    HeaderColor = Qt::black;
    if (SettingExists(Section)) {
        PrintHeaderText = ReadSettingString(Section, QStringLiteral("KopUitvoer"), PrintHeaderText, PrintHeaderText);
        HeaderFont.setFamily(ReadSettingString(Section, QStringLiteral("NameFont"), QStringLiteral("Courier New"),
                                               QStringLiteral("Courier New")));
        ApplyHeaderStyleCode(HeaderFont, ReadSettingInteger(Section, QStringLiteral("Style"), 0, 0));
        // A stored size outside 5 to 1638 is forced into that range. A missing value reads as 0
        // and becomes 5.
        HeaderFont.setPointSize(std::clamp(ReadSettingInteger(Section, QStringLiteral("SizeFont"), 0, 0), 5, 1638));
        HeaderColor = ColorFromSetting(ReadSettingInteger(Section, QStringLiteral("NColor"), 0, 0));
    }
    RichPrinter1->SetFont_HeaderFooter(HeaderFont);
    RichPrinter1->ReadIniFile();
    Edit1->setText(PrintHeaderText);
    Edit1->setCursorPosition(0);
    ShowFont();

    // Font dialog first, then colour dialog. Cancelling the font dialog returns false and changes
    // nothing. Cancelling only the colour dialog keeps the old colour but still returns true, so
    // the new font is taken.
    ChooseFont = [this](QFont& font, QColor& color) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this, LoadUIText(701));
        if (!ok)
            return false;
        font = chosen;
        const QColor c = QColorDialog::getColor(color, this);
        if (c.isValid())
            color = c;
        return true;
    };
    connect(BitBtn4, &QPushButton::clicked, this, &TForm77::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm77::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { CloseChecked(); });
    SetDialogButtons(BitBtn1, BitBtn2);
    adjustSize(); // as large as its contents, no larger
}

void TForm77::RetranslateTexts()
{
    setWindowTitle(LoadUIText(699));
    setToolTip(LoadUIText(699));
    Label1->setText(LoadUIText(700));
    BitBtn4->setText(LoadUIText(701));
    BitBtn1->setText(LoadUIText(1179));
    BitBtn2->setText(LoadUIText(290));
    SetButtonTexts(BitBtn3, LoadUIText(33), LoadUIText(1223));
    // The default header shown takes the new language; a header of the user's stays.
    const QString shown = Edit1->text();
    // Only a field that still holds text 59, as read by id 10059 or 20059, is swapped. An empty
    // field or edited text is kept.
    if (!shown.isEmpty() && (shown == LoadUITextById(10000 + 59) || shown == LoadUITextById(20000 + 59))) {
        Edit1->setText(LoadUIText(59));
        Edit1->setCursorPosition(0);
    }
}

void TForm77::ShowFont()
{
    Edit1->setFont(HeaderFont);
    QPalette pal = Edit1->palette();
    pal.setColor(QPalette::Text, HeaderColor);
    Edit1->setPalette(pal);
}

void TForm77::BitBtn4Click()
{
    // The dialogs work on copies, so a cancelled choice leaves the stored font and colour as they
    // were. An accepted font reaches RichPrinter1 before anything is saved.
    QFont font = HeaderFont;
    QColor color = HeaderColor;
    if (!ChooseFont || !ChooseFont(font, color))
        return;
    HeaderFont = font;
    HeaderColor = color;
    RichPrinter1->SetFont_HeaderFooter(HeaderFont);
    ShowFont();
}

void TForm77::BitBtn1Click()
{
    // The text saved is whatever the field holds now, not the value loaded at creation.
    PrintHeaderText = Edit1->text();
    WriteSettingString(Section, QStringLiteral("KopUitvoer"), PrintHeaderText);
    WriteSettingString(Section, QStringLiteral("NameFont"), HeaderFont.family());
    WriteSettingInteger(Section, QStringLiteral("SizeFont"), HeaderFont.pointSize());
    WriteSettingInteger(Section, QStringLiteral("NColor"), ColorToSetting(HeaderColor));
    WriteSettingInteger(Section, QStringLiteral("Style"), HeaderStyleCode(HeaderFont));
    CloseChecked();
}

// The factory makes a parentless TForm77, opened as an MDI child.
TForm77* OpenHeaderText()
{
    return OpenInstance(Form77, [] { return new TForm77; }, TWindowKind::MdiChild);
}
