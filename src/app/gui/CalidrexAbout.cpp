/*
 * The about box: a fixed-size window with the program's name, version, word size and maker line, a
 * button that loads the shipped example job, a help button and an OK button. The constructor
 * builds the layout and calls FormCreate. FormCreate fills the texts and starts the flame
 * animation and the timer that moves the example button's icon from side to side every 250 ms.
 * When the box lives in an MDI sub-window, its first show turns that frame into a centred dialog
 * frame. OK, Return and Escape close the box. The example button replaces the job and then closes
 * the box, unless the user declines to discard a changed job.
 */
#include "app/gui/CalidrexAbout.h"

#include "app/CalculationProgress.h"
#include "app/gui/ButtonGlyphs.h"
#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexHelp.h"
#include "app/gui/ShippedExamples.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/FileCommands.h"
#include "app/gui/FlameAnimation.h"
#include "app/FormInstances.h"
#include "app/gui/HelpContext.h"
#include "app/gui/MainCaption.h"
#include "app/gui/MainWindowServices.h"
#include "app/gui/ProgramIcon.h"
#include "app/JobFile1D.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/Settings.h"

#include "controls/Label3D.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString MakerLine = QStringLiteral("Copyright \u00A9 Kovarent, the Netherlands");

// Builds a font from a family name, a size in points and a style; used for the headline, version,
// notice and example texts.
QFont TimesFont(int points, bool bold, bool italic = false)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Setting both text roles keeps the colour whether the widget paints as a label or as a button.
void SetFontColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

// The example button's glyph: a sheet with a flame (normal, disabled, pressed).
QIcon ExampleGlyph()
{
    // One 24 by 24 picture per icon state. The disabled picture is grey and has no flames.
    const auto draw = [](const QColor& sheet, const QColor& line, bool flames) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(line, 1));
        p.setBrush(sheet);
        QPainterPath page;
        page.moveTo(5.5, 2.5);
        page.lineTo(15.5, 2.5);
        page.lineTo(19.5, 6.5);
        page.lineTo(19.5, 21.5);
        page.lineTo(5.5, 21.5);
        page.closeSubpath();
        p.drawPath(page);
        for (int y : {8, 11, 14})
            p.drawLine(QPointF(8, y), QPointF(17, y));
        if (flames)
            DrawFlames(p, QRectF(8, 12, 10, 9), 3);
        return QPixmap::fromImage(image);
    };
    QIcon icon;
    icon.addPixmap(draw(Qt::white, QColor(60, 60, 60), true), QIcon::Normal);
    icon.addPixmap(draw(QColor(230, 230, 230), QColor(160, 160, 160), false), QIcon::Disabled);
    // Active is the mode QIcon uses while the user interacts with the button, for example by
    // hovering over it or pressing it.
    icon.addPixmap(draw(QColor(255, 240, 200), QColor(40, 40, 40), true), QIcon::Active);
    return icon;
}

// The band along the bottom: the temperature falling through a layered wall.
QPixmap BottomPicture(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A horizontal gradient from pale yellow on the left to faint blue on the right, with alpha
    // falling from 230 to 60.
    QLinearGradient heat(0, 0, size.width(), 0);
    heat.setColorAt(0.00, QColor(255, 240, 150, 230));
    heat.setColorAt(0.12, QColor(250, 150, 30, 220));
    heat.setColorAt(0.35, QColor(200, 40, 20, 180));
    heat.setColorAt(0.70, QColor(120, 110, 160, 110));
    heat.setColorAt(1.00, QColor(60, 110, 200, 60));
    p.fillRect(QRect(QPoint(0, 0), size), heat);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1, Qt::DashLine));
    // Dashed lines at the three inner colour stops, so each boundary sits where the colour
    // changes.
    for (double f : {0.12, 0.35, 0.70})
        p.drawLine(QPointF(f * size.width(), 0), QPointF(f * size.width(), size.height()));
    return QPixmap::fromImage(image);
}

QPushButton* NewBitBtn(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // Short captions still give a button at least 90 pixels wide.
    b->setMinimumWidth(90);
    return b;
}

QLabel* NewLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    SetHelpContext(this, 220);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    ProgramIcon = NewLabel(Panel1, "ProgramIcon");
    // The icon is drawn at 48 pixels to fit its fixed 48 by 48 label.
    ProgramIcon->setPixmap(QPixmap::fromImage(ProgramIconImage(48)));
    ProgramIcon->setFixedSize(48, 48);

    Label3D1 = new TLabel3D(Panel1);
    Label3D1->setObjectName(QStringLiteral("Label3D1"));
    Label3D1->SetTextStyle(tsRaised);
    Label3D1->SetShift(1);
    Label3D1->setFont(TimesFont(14, true));
    Label3D1->SetFontColor(Qt::red);
    // Fixed sizing with word wrap, so a long translated name wraps onto more lines instead of
    // widening the box.
    Label3D1->SetAutoSize(false);
    Label3D1->SetWordWrap(true);
    Label3D1->setMinimumHeight(48);

    Version = NewLabel(Panel1, "Version");
    Version->setFont(TimesFont(12, true));
    Label2 = NewLabel(Panel1, "Label2");
    Label8 = NewLabel(Panel1, "Label8");
    QFont italic = Label8->font();
    italic.setItalic(true);
    Label8->setFont(italic);
    Copyright = NewLabel(Panel1, "Copyright");

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setIcon(ExampleGlyph());
    SpeedButton1->setIconSize(QSize(24, 24));
    SpeedButton1->setProperty("NumGlyphs", 3);
    QFont example = TimesFont(13, true, true);
    example.setUnderline(true);
    SpeedButton1->setFont(example);
    SetFontColor(SpeedButton1, Qt::red);
    // The starting side for the icon; Timer1Timer flips it back and forth.
    SpeedButton1->setLayoutDirection(Qt::LeftToRight);
    SpeedButton1->setMinimumWidth(150);

    Image2 = new TFlameAnimation(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(120, 110);

    BitBtn2 = NewBitBtn(Panel1, "BitBtn2");
    BitBtn2->setIcon(MainGlyphIcon(TMainGlyph::Help));
    BitBtn2->setCursor(Qt::WhatsThisCursor);

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->addWidget(ProgramIcon, 0, 0, Qt::AlignTop);
    grid->addWidget(Label3D1, 0, 1, 1, 2);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(6);
    versionRow->addWidget(Version);
    versionRow->addWidget(Label2);
    versionRow->addStretch(1);
    grid->addLayout(versionRow, 1, 1, 1, 2);
    grid->addWidget(Label8, 2, 1, 1, 2);
    grid->addWidget(Copyright, 3, 1, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addSpacing(14);
    buttons->addWidget(SpeedButton1, 0, Qt::AlignLeft);
    buttons->addSpacing(12);
    buttons->addWidget(BitBtn2, 0, Qt::AlignLeft);
    buttons->addStretch(1);
    // Row 4: the button column on the left, with the flame animation pinned to the bottom right.
    grid->addLayout(buttons, 4, 1);
    grid->addWidget(Image2, 4, 2, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(1, 1);

    Label1 = NewLabel(this, "Label1");
    Label1->setFont(TimesFont(11, false, true));
    SetFontColor(Label1, Qt::red);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);

    Image1 = NewLabel(this, "Image1");
    Image1->setFixedHeight(14);
    Image1->setScaledContents(true);
    // Painted once at 400 by 14 pixels and stretched by the label to the box's width.
    Image1->setPixmap(BottomPicture(QSize(400, 14)));

    BitBtn1 = NewBitBtn(this, "BitBtn1");
    BitBtn1->setDefault(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addWidget(Panel1);
    column->addWidget(Label1);
    column->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    column->addWidget(Image1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One tick every 250 ms; the timer is started in FormCreate.
    Timer1->setInterval(250);

    connect(SpeedButton1, &QToolButton::clicked, this, &TAboutBox::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);
    connect(Timer1, &QTimer::timeout, this, &TAboutBox::Timer1Timer);

    // A fixed size, so the layout can neither grow nor shrink the box.
    setFixedSize(440, 372);
    FormCreate();
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::FormCreate()
{
    ScaleFormToScreen(this);
    // Every opening lets the next calculation save the job first again.
    SuppressAutoSave = false;

    RetranslateTexts();
    // The maker line is set outside RetranslateTexts, so a language change leaves it as it is.
    Copyright->setText(MakerLine);

    Image2->SetAnimated(true);
    Timer1->start();
    // The file version likewise stays the same in every language.
    Label8->setText(ProgramFileVersion);
}

void TAboutBox::RetranslateTexts()
{
    // Each text comes from the resources by number. changeEvent calls this again on every language
    // change.
    setWindowTitle(LoadUIText(144));
    Label3D1->SetCaption(LoadUIText(145));
    Version->setText(LoadUIText(146) + ProgramVersion);
    Label2->setText(WordSizeText());
    SpeedButton1->setText(LoadUIText(147));
    SpeedButton1->setToolTip(LoadUIText(148));
    SpeedButton1->setStatusTip(LoadUIText(148));
    Label1->setText(LoadUIText(1027));
    BitBtn2->setText(LoadUIText(33));
    BitBtn2->setToolTip(LoadUIText(1223));
    BitBtn2->setStatusTip(LoadUIText(1223));
    BitBtn1->setText(LoadUIText(1179));
}

void TAboutBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        RetranslateTexts();
}

void TAboutBox::FormActivate()
{
    ScaleControlsForDpi(this);
}

bool TAboutBox::event(QEvent* event)
{
    // Each activation calls FormActivate before the base handler sees the event.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fFramed)
        return;
    // Set first, so only the first show reframes the sub-window.
    fFramed = true;
    // A dialog's frame without minimize and maximize, in the middle of the workspace.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Qt hides a widget whose window flags change, hence the frame->show() below.
        frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        const QMargins m = frame->contentsMargins();
        // Grows the frame by its margins, so the box keeps its fixed size inside it.
        frame->resize(size().grownBy(m));
        if (QMdiArea* area = frame->mdiArea()) {
            const QSize room = area->viewport()->size();
            // Centred in the visible area. For example, a 1000-wide viewport and a 460-wide frame
            // give x 270. A frame larger than the viewport goes to 0.
            frame->move(qMax(0, (room.width() - frame->width()) / 2), qMax(0, (room.height() - frame->height()) / 2));
        }
        frame->show();
    }
    FormActivate();
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // Its only button closes it: Return and Escape alike.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // Enter on the keypad counts the same as Return.
        BitBtn1Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TAboutBox::Timer1Timer()
{
    // Each flip moves the icon to the other side of the text, four times a second.
    SpeedButton1->setLayoutDirection(SpeedButton1->layoutDirection() == Qt::LeftToRight ? Qt::RightToLeft
                                                                                          : Qt::LeftToRight);
}

void TAboutBox::BitBtn1Click()
{
    CloseWindow(this);
}

void TAboutBox::BitBtn2Click()
{
    // As the main window's help button: the help's contents (none without a main window).
    if (MainWindowServices().ChildWindows)
        ShowHelpContents();
}

void TAboutBox::SpeedButton1Click()
{
    // The example replaces the job under the running calculation.
    if (RefusedWhileCalculating())
        return;
    // Message boxes and OpenItemClick below run their own event loops, in which the box may be
    // closed and deleted. The guarded pointer is null then, and the final close is skipped.
    QPointer<TAboutBox> self(this);
    // Re-read on every click, so a changed example folder is followed.
    ExampleFolderSetting = ReadExampleDirectory();
    const QString path = QDir(ExampleFolderSetting).filePath(ExampleJobFileName);
    QFile probe(path);
    // When the example file does not open, the user may pick a job file instead.
    if (!OpenRegularFile(probe)) {
        if (PlainMessageDlg(LoadUIText(149), mtWarning, mbYes | mbNo) == mrYes)
            OpenItemClick();
        if (IMainCaption* main = MainWindowServices().Caption) {
            // The main window's mesh button and dimension label follow whichever job is now
            // loaded, in 3D or not.
            main->SetMeshButtonVisible(Mode3D);
            main->SetDimensionLabel(DimensionLabelText());
        }
        // Cleared whether or not a job was opened.
        SuppressAutoSave = false;
    } else {
        // The probe only checks that the file opens. It is closed before the job is read from the
        // copy.
        probe.close();
        // A changed job goes only with the user's word; without it the box stays.
        if (!MayDiscardJob(DiscardQuestion::OtherJob))
            return;
        // The shipped example stays as shipped: its copy is the job.
        const QString job = UserCopyOfShippedJob(path);
        // A file that does not read leaves the current job, its name and the display alone.
        if (ReplaceJob([&job] { return Read1DJobFile(job); })) {
            // Names and flags change only after a successful read: the copy becomes the job,
            // unmodified and without current results.
            JobFileName = job;
            JobModified = false;
            ResultsUpToDate = false;
            if (IMainCaption* main = MainWindowServices().Caption) {
                main->SetMainCaption(LoadUIText(150));
                // The example is read as a 1D job, so the mesh button is hidden.
                main->SetMeshButtonVisible(false);
                main->SetDimensionLabel(DimensionLabelText());
            }
            LocalizedMessageDlg(LoadUIText(151), mtInformation, mbOK);
            // The next calculation does not save the example over itself.
            SuppressAutoSave = true;
        }
    }
    // Reached after an opened example, a failed read or the no-file question. A refused discard
    // has already returned and leaves the box open.
    if (self)
        CloseWindow(self);
}

void About1Click()
{
    // The box is created through OpenInstance with the global AboutBox; the destructor resets that
    // global when this box goes.
    OpenInstance(AboutBox, [] { return new TAboutBox; });
}
