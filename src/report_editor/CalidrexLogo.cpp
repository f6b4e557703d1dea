/*
 * Edits where the company logo sits on the printed page and which bitmap it is: four line edits
 * hold top, left, width and height, a framed label shows a preview, and three buttons pick a
 * bitmap, drop the logo or cancel. The constructor fills the fields from the stored settings, or
 * from the member defaults when the section is absent. Picking or dropping a bitmap changes only
 * the members and the preview. Nothing is written until the window closes: closeEvent calls
 * StoreSettings, which reads the four fields back and writes all six values.
 */
#include "report_editor/CalidrexLogo.h"

#include "app/CalidrexDecla.h"
#include "app/FileChooser.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/HelpContext.h"
#include "platform/RegularFile.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm85* Form85 = nullptr;

namespace {
const QString LogoSection = QStringLiteral("BedrijfsLogo");
// Size of the preview label. Every preview is scaled to exactly this size, so a 400 by 400 bitmap
// shows as 200 by 138, stretched rather than cropped.
constexpr QSize PictureSize(200, 138);
} // namespace

TForm85::TForm85(QWidget* parent) : TCalidrexForm(QStringLiteral("Form85"), parent)
{
    auto* grid = new QGridLayout(this);
    // Factories that create a child with an object name. The edits are right-aligned and at most
    // 90 pixels wide, since they hold numbers.
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(90);
        return e;
    };
    Label5 = label("Label5");
    Label1 = label("Label1");
    Label2 = label("Label2");
    Label3 = label("Label3");
    Label4 = label("Label4");
    Label6 = label("Label6");
    Label7 = label("Label7");
    Image1 = label("Image1");
    Image1->setFixedSize(PictureSize);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    MaskEdit1 = edit("MaskEdit1");
    MaskEdit2 = edit("MaskEdit2");
    MaskEdit3 = edit("MaskEdit3");
    MaskEdit4 = edit("MaskEdit4");
    BitBtn1 = NewButton(this, "BitBtn1");
    BitBtn3 = NewButton(this, "BitBtn3");
    BitBtn2 = NewButton(this, "BitBtn2");
    BitBtn4 = NewHelpButton(this, "BitBtn4");
    // The four labels in front of the number fields share a fixed-pitch font, so their texts line
    // up in one column.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    grid->addWidget(Label5, 0, 0, 1, 2);
    // Row 0 holds the heading and rows 1 to 4 pair each label with its field. Then come the
    // picture heading, the preview beside Label7, and the button row.
    int row = 1;
    for (const auto& [l, e] : {std::pair{Label1, MaskEdit1}, std::pair{Label2, MaskEdit2}, std::pair{Label3, MaskEdit3},
                               std::pair{Label4, MaskEdit4}}) {
        l->setFont(mono);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row++, 1);
    }
    grid->addWidget(Label6, row++, 0, 1, 2);
    grid->addWidget(Image1, row, 0, 1, 1, Qt::AlignLeft);
    grid->addWidget(Label7, row++, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn3, BitBtn2, BitBtn4})
        buttons->addWidget(b);
    grid->addLayout(buttons, row, 0, 1, 2);

    RetranslateTexts();
    SetHelpContext(this, 1645);

    // A missing or unreadable value reads as its default.
    if (SettingExists(LogoSection)) {
        TopLogo = ReadSettingFloat(LogoSection, QStringLiteral("TopLogo"), 0, 0);
        LeftLogo = ReadSettingFloat(LogoSection, QStringLiteral("LeftLogo"), 0, 0);
        WidthLogo = ReadSettingFloat(LogoSection, QStringLiteral("WidthLogo"), 25, 25);
        HeightLogo = ReadSettingFloat(LogoSection, QStringLiteral("HeightLogo"), 20, 20);
        LogoFileName = ReadSettingString(LogoSection, QStringLiteral("LogoFileName"), {}, {});
        PrintNoLogo = ReadSettingBool(LogoSection, QStringLiteral("GeenLogo"), false, false);
    }
    // The fields show the values read above, or the member defaults 0, 0, 25 and 20 when the
    // section is missing.
    MaskEdit1->setText(RealToStr(8, 8, 3, TopLogo));
    MaskEdit2->setText(RealToStr(8, 8, 3, LeftLogo));
    MaskEdit3->setText(RealToStr(8, 8, 3, WidthLogo));
    MaskEdit4->setText(RealToStr(8, 8, 3, HeightLogo));
    // A preview is tried only for a name that exists as a file. A stored name whose file is gone
    // leaves the preview empty and fHasPicture false.
    if (!LogoFileName.isEmpty() && QFileInfo::exists(LogoFileName))
        ShowPicture(LogoFileName);
    // Label7 is the no-logo notice. Here fHasPicture can be true only when a name was set, so the
    // notice shows exactly when no file name is stored.
    Label7->setVisible(LogoFileName.isEmpty() && !fHasPicture);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm85::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm85::BitBtn3Click);
    // Cancel closes like any other close, so closeEvent still stores the settings.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { CloseChecked(); });
    SetDialogButtons(BitBtn2, BitBtn2);
    adjustSize(); // as large as its contents, no larger
}

// OpenRegularFile fills why when it refuses the file; otherwise the reader's error text replaces
// it. The warning therefore names whichever step failed, and an undecodable file also yields a
// null image.
QImage ReadLogoPicture(const QString& file)
{
    QFile picture(file);
    QString why;
    QImage image;
    if (OpenRegularFile(picture, &why)) {
        QImageReader reader(&picture);
        image = reader.read();
        why = reader.errorString();
    }
    if (image.isNull())
        qWarning("Company logo %s: %s", qPrintable(file), qPrintable(why));
    return image;
}

void TForm85::RetranslateTexts()
{
    setWindowTitle(LoadUIText(702));
    setToolTip(LoadUIText(702));
    Label5->setText(LoadUIText(703));
    Label1->setText(LoadUIText(704));
    Label2->setText(LoadUIText(705));
    Label3->setText(LoadUIText(706));
    Label4->setText(LoadUIText(707));
    Label6->setText(LoadUIText(708));
    Label7->setText(LoadUIText(711));
    BitBtn1->setText(LoadUIText(709));
    BitBtn3->setText(LoadUIText(710));
    BitBtn2->setText(LoadUIText(153));
    SetButtonTexts(BitBtn4, LoadUIText(33), LoadUIText(1223));
}

void TForm85::ShowPicture(const QString& file)
{
    // fHasPicture follows the last file shown; a failed read clears both the flag and the preview.
    const QImage image = ReadLogoPicture(file);
    fHasPicture = !image.isNull();
    Image1->setPixmap(fHasPicture ? QPixmap::fromImage(image.scaled(PictureSize)) : QPixmap());
}

void TForm85::BitBtn1Click()
{
    TFileChooserRequest request;
    request.Title = LoadUIText(712);
    request.NameFilters = {LoadUIText(4411) + QStringLiteral(" (*.BMP *.bmp)")};
    request.DefaultSuffix = QStringLiteral("BMP");
    const TFileChoice choice = ChooseFile(request);
    // Cancelling the file dialog leaves the current logo untouched.
    if (!choice.Accepted)
        return;
    // A name that does not exist is still stored, but the preview and fHasPicture keep what they
    // showed before.
    if (QFileInfo::exists(choice.FileName))
        ShowPicture(choice.FileName);
    LogoFileName = choice.FileName;
    // A chosen, non-empty name turns the notice off and the logo back on.
    PrintNoLogo = LogoFileName.isEmpty() && !fHasPicture;
    Label7->setVisible(PrintNoLogo);
}

void TForm85::BitBtn3Click()
{
    // The preview becomes a white 200 by 138 field and the file name is dropped, so the logo stays
    // off until another bitmap is chosen.
    QPixmap blank(PictureSize);
    blank.fill(Qt::white);
    Image1->setPixmap(blank);
    fHasPicture = false;
    LogoFileName.clear();
    // The text is reset so the notice reads as it does on opening.
    Label7->setText(LoadUIText(711));
    Label7->show();
    PrintNoLogo = true;
}

void TForm85::StoreSettings()
{
    // The fields are parsed back only here, so edits made since opening take effect through this
    // call.
    TopLogo = StrToReal(MaskEdit1->text());
    LeftLogo = StrToReal(MaskEdit2->text());
    WidthLogo = StrToReal(MaskEdit3->text());
    HeightLogo = StrToReal(MaskEdit4->text());
    const QString section = QStringLiteral("Bedrijfslogo");
    WriteSettingFloat(section, QStringLiteral("TopLogo"), TopLogo);
    WriteSettingFloat(section, QStringLiteral("LeftLogo"), LeftLogo);
    WriteSettingFloat(section, QStringLiteral("WidthLogo"), WidthLogo);
    WriteSettingFloat(section, QStringLiteral("HeightLogo"), HeightLogo);
    WriteSettingString(section, QStringLiteral("LogoFileName"), LogoFileName);
    WriteSettingBool(section, QStringLiteral("GeenLogo"), PrintNoLogo);
    // Marks the settings as written, so a later close does not write them again.
    fStored = true;
}

void TForm85::closeEvent(QCloseEvent* event)
{
    // The base handler decides whether the close goes ahead; settings are written only for an
    // accepted close.
    TCalidrexForm::closeEvent(event);
    if (event->isAccepted() && !fStored)
        StoreSettings();
}

TForm85* OpenCompanyLogo()
{
    return OpenInstance(Form85, [] { return new TForm85; }, TWindowKind::MdiChild);
}
