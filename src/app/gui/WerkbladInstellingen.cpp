/*
 * Dialog in which the user picks the workspace background from four choices: blank, the default
 * picture, a chosen file or the desktop wallpaper. The constructor takes the main form's current
 * picture into fPicture and restores the saved choice. RadioGroup1Click previews each choice on
 * the main form through ShowPicture, and BitBtn1Click picks the file for the third choice.
 * OKButtonClick writes the choice with its folder and file name and closes. SetPictureChooser can
 * replace the file dialog.
 */
#include "app/gui/WerkbladInstellingen.h"

#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexMain.h"
#include "app/FormInstances.h"
#include "app/gui/HelpContext.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/Settings.h"
#include "app/gui/ShellCommands.h"
#include "app/gui/Wallpaper.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TWerkblad* Werkblad = nullptr;

namespace {

// Empty unless set by SetPictureChooser; ChoosePicture then calls it in place of the file dialog.
TPictureChooser g_chooser;

// Settings section holding the choice and file name the constructor reads.
const QString Section = QStringLiteral("WeergaveWerkbladCalidrex");

bool ChoosePicture(QString& FileName)
{
    if (g_chooser)
        return g_chooser(FileName);
    // The dialog opens in the current file's folder, if any, and lists picture types before all
    // files; a cancel returns false and leaves FileName unchanged.
    const QString chosen = QFileDialog::getOpenFileName(
        Werkblad, QString(), FileName.isEmpty() ? QString() : QFileInfo(FileName).absolutePath(),
        LoadUIText(4412) + QStringLiteral(" (*.jpg *.jpeg *.png *.bmp *.gif);;") + LoadUIText(4413) + QStringLiteral(" (*)"));
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

QImage LoadPicture(const QString& path)
{
    QImage picture;
    // A missing, non-regular or unreadable file gives a null image.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        picture.load(path);
    return picture;
}

// The daily wallpapers of the desktop's maker.
const QString WallpaperSite = QStringLiteral("https://www.microsoft.com");

} // namespace

void SetPictureChooser(TPictureChooser chooser)
{
    g_chooser = std::move(chooser);
}

TWerkblad::TWerkblad(QWidget* parent)
    : TCalidrexForm(QStringLiteral("Werkblad"), parent)
{
    setWindowFlag(Qt::Window);
    ScaleAtActivation = false;
    RadioGroup1 = new TRadioGroup(this, "RadioGroup1", 4);
    BitBtn1 = NewButton(this, "BitBtn1");
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setStyleSheet(QStringLiteral("color: #1a4fc4; text-decoration: underline;"));
    // Makes Label1 act as a link: eventFilter reacts to its left-button release.
    Label1->installEventFilter(this);
    HelpButton = NewHelpButton(this, "HelpButton");
    OKButton = NewButton(this, "OKButton");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1);
    buttons->addStretch(1);
    buttons->addWidget(HelpButton);
    buttons->addWidget(OKButton);
    auto* choice = new QHBoxLayout;
    choice->addWidget(RadioGroup1, 1);
    choice->addWidget(BitBtn1, 0, Qt::AlignBottom);
    auto* column = new QVBoxLayout(this);
    column->addLayout(choice, 1);
    column->addLayout(buttons);
    resize(440, 220);

    RadioGroup1->OnClick = [this] { RadioGroup1Click(true); };
    connect(BitBtn1, &QPushButton::clicked, this, &TWerkblad::BitBtn1Click);
    connect(OKButton, &QPushButton::clicked, this, &TWerkblad::OKButtonClick);
    SetDialogButtons(OKButton, nullptr);
    SetHelpContext(this, 200);
    ScaleFormToScreen(this);

    RetranslateTexts();

    // fPicture starts as the picture the main form shows now, so a choice that finds nothing falls
    // back to it.
    if (MDIAppForm)
        fPicture = MDIAppForm->WorkspacePicture();
    // A stored kind outside 0 to 3 leaves the radio group as it is and applies nothing.
    const int kind = ReadSettingInteger(Section, QStringLiteral("Type_Afbeelding"), 3, 3);
    const QString name = ReadSettingString(Section, QStringLiteral("NaamWerkbladBitmap"), QString(), QString());
    if (kind >= 0 && kind <= 3) {
        RadioGroup1->SetItemIndex(kind);
        // ByUser false, so restoring the wallpaper choice makes no sound or message when no
        // wallpaper is found.
        RadioGroup1Click(false);
    }
    // Shows fPicture, which RadioGroup1Click may just have replaced; kind 0 keeps the blank
    // background it set.
    if (kind != 0)
        ShowPicture(fPicture);
    // A blank stored name leaves PictureFileName as it was.
    if (!name.trimmed().isEmpty())
        PictureFileName = name;
}

void TWerkblad::RetranslateTexts()
{
    setWindowTitle(LoadUIText(1178));
    setToolTip(LoadUIText(1178));
    RadioGroup1->setTitle(LoadUIText(1180));
    // The item order fixes the indices RadioGroup1Click and OKButtonClick use: 0 blank, 1 default
    // picture, 2 chosen file, 3 desktop wallpaper.
    RadioGroup1->SetItems({LoadUIText(1181), LoadUIText(1186), LoadUIText(1182), LoadUIText(1183)});
    SetButtonTexts(BitBtn1, LoadUIText(1184));
    SetButtonTexts(OKButton, LoadUIText(1179));
    SetButtonTexts(HelpButton, LoadUIText(33), LoadUIText(1223));
    Label1->setText(LoadUIText(1428));
}

TWerkblad::~TWerkblad()
{
    if (Werkblad == this)
        Werkblad = nullptr;
}

void TWerkblad::ShowPicture(const QImage& picture)
{
    if (MDIAppForm)
        MDIAppForm->SetWorkspacePicture(picture);
}

void TWerkblad::RadioGroup1Click(bool ByUser)
{
    // Every choice starts by hiding the choose button and showing fPicture again, so a choice that
    // loads nothing leaves the last picture in view.
    BitBtn1->hide();
    ShowPicture(fPicture);
    switch (RadioGroup1->ItemIndex()) {
    case 0:
        ShowPicture(QImage());
        break;
    case 1:
        // The default picture replaces fPicture only when it loads.
        if (const QImage picture = LoadPicture(DefaultWorkspacePicturePath()); !picture.isNull()) {
            fPicture = picture;
            ShowPicture(fPicture);
        }
        break;
    case 2:
        // The picture changes only once a file is picked with BitBtn1.
        BitBtn1->show();
        break;
    case 3: {
        QString path;
        // Warns only when the user clicked; on success ScreenInfo.NewName holds the path
        // OKButtonClick saves.
        if (WindowsWallpaperPicture(path, ByUser)) {
            fPicture = LoadPicture(path);
            ShowPicture(fPicture);
        }
        break;
    }
    default:
        break;
    }
}

void TWerkblad::BitBtn1Click()
{
    QString chosen = PictureFileName;
    if (ChoosePicture(chosen)) {
        PictureFileName = chosen;
        if (QFileInfo(chosen).isFile()) {
            fPicture = LoadPicture(chosen);
            ShowPicture(fPicture);
        }
    }
    // Set on the main form whether or not a file was picked.
    if (MDIAppForm)
        MDIAppForm->KeuzePlaatjeAchtergrond = 2;
}

void TWerkblad::Label1Click()
{
    // The page's language follows DutchTexts.
    const QString path = DutchTexts ? QStringLiteral("/nl-nl/bing/bing-wallpaper")
                                    : QStringLiteral("/en-us/bing/bing-wallpaper");
    OpenExternalUrl(QUrl(WallpaperSite + path));
}

void TWerkblad::OKButtonClick()
{
    const int kind = RadioGroup1->ItemIndex();
    // Saves the process's current directory at the moment of OK.
    const QString folder = QDir::currentPath();
    if (MDIAppForm)
        MDIAppForm->DirectoryWerkblad = folder;
    QString name;
    // Kind 1 saves the default picture's name, 2 PictureFileName, 3 the wallpaper path found last
    // if not blank; kind 0, and kind 3 with nothing found, save an empty name.
    if (kind == 1)
        name = DefaultWorkspacePictureName;
    else if (kind == 2)
        name = PictureFileName;
    else if (kind == 3 && !ScreenInfo.NewName.trimmed().isEmpty())
        name = ScreenInfo.NewName;
    WriteWorkspaceSettings(kind, folder, name);
    close();
}

bool TWerkblad::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Label1Click();
    // The event always goes on to the base class, also after a click.
    return TCalidrexForm::eventFilter(watched, event);
}
