/*
 * Shows report pages that arrive one at a time as metafile bytes. Each page is written to a
 * numbered file in a private folder, compressed when the setting asks for it, and is read back and
 * played into an image whenever it is shown. Redraw decides which pages are in view from
 * ImageIndex, the compact mode (four pages to a sheet) and whether a facing window exists, and
 * DrawPages paints them. FinishLoading ends the loading phase, places the window and opens the
 * TPreview2 facing window when two windows fit beside each other. Printing replays the same files
 * onto a printer, and the files and folder are deleted once, at close, destruction or program
 * exit.
 */
#include "report_editor/RichPreview.h"

#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/PrintToFile.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/WindowFrame.h"
#include "controls/arrowbtn.h"
#include "platform/RegistryIni.h"
#include "platform/emf/EmfPageFile.h"
#include "platform/emf/EmfPlayer.h"
#include "report_editor/RichPrint.h"
#include "platform/ScopeGuards.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPoint>
#include <QPrintDialog>
#include <QPrinter>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <tuple>

// A QPointer, set once the constructor has built everything. Qt clears it when the window is
// deleted, which happens on close because of WA_DeleteOnClose.
QPointer<TRichPreviewForm> RichPreviewForm;

namespace {

// The rulers drawn on `window` move with the page when it is scrolled.
void FollowScrolling(QScrollArea* box, QWidget* window)
{
    // The rulers are painted by the window from the scroll bars' values, so every scroll must
    // repaint them.
    for (QScrollBar* bar : {box->horizontalScrollBar(), box->verticalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, window, qOverload<>(&QWidget::update));
}

int RoundedPixels(double x)
{
    // Rounds half to even: 850.5 gives 850 and 283.5 gives 284.
    return int(std::nearbyint(x));
}

const QColor Teal(0x00, 0x80, 0x80);

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QToolButton* NewToolButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// A printer failure while printing from the preview: the error's class, its
// message and the advice to print from the editor.
void PrinterError(const QString& message)
{
    PlainMessageDlg(QStringLiteral("ELinePrinter") + LoadUIText(4070) + message + LoadUIText(4071), mtError, mbOK);
}

bool ReadCompressSetting()
{
    // Written by the printer before every preview; missing: compressed.
    const TRegistryIni ini(QStringLiteral("RichPrint.Settings"));
    return ini.ReadBool(QStringLiteral("Compress"), QStringLiteral("CompressPreview"), true);
}

} // namespace

// For example, take a 1920 by 1080 screen, a height fraction of 0.9 and an aspect of 297 / 210.
// The height is 972, the client height 945, and the width (945 × 0.98 − 87) / aspect ≈ 593, which
// gives a window 605 wide with a client width of 597. The image rectangle is then 24, 25, 567,
// 839. An aspect of 0 or less multiplies by 0.707 instead of dividing.
TPreviewSizing PreviewWindowSizing(QSize screen, double aspect, double heightFraction, bool secondWindow)
{
    TPreviewSizing s;
    int imageHeight = RoundedPixels(screen.height() * heightFraction);
    int clientHeight = imageHeight - 27;
    int imageWidth = aspect > 0 ? RoundedPixels((clientHeight * 0.98 - 87) / aspect) : RoundedPixels((clientHeight * 0.98 - 87) * 0.707);
    // When the window would be wider than the screen, the height is scaled down by the same ratio,
    // and the image takes 98% of the screen's width.
    if (RoundedPixels(imageWidth * 1.0204) > screen.width()) {
        imageHeight = RoundedPixels(imageHeight * (screen.width() / 1.0204) / imageWidth);
        imageWidth = RoundedPixels(screen.width() * 0.98);
    }
    s.Height = imageHeight;
    s.ClientHeight = s.Height - 27;
    s.Width = RoundedPixels(imageWidth * 1.0204);
    s.ClientWidth = s.Width - 8;
    // With a client width of 597, 597 is not below 12 + 417, so the zoom controls stay. A narrower
    // window loses them. If the window is also narrower than 310 plus 2% and is not the second
    // window, it is widened to that size.
    if (s.ClientWidth < RoundedPixels(s.ClientWidth * 0.02) + 417) {
        s.ZoomControls = false;
        if (!secondWindow && s.ClientWidth < RoundedPixels(s.ClientWidth * 0.02) + 310) {
            s.Width = RoundedPixels((s.ClientWidth * 0.02 + 310) * 1.0204);
            s.ClientWidth = s.Width - 8;
        }
    }
    s.Image = QRect(RoundedPixels(s.ClientWidth * 0.01) + 18, RoundedPixels(s.ClientHeight * 0.01) + 16,
                    RoundedPixels(s.ClientWidth * 0.98) - 18, RoundedPixels(s.ClientHeight * 0.98) - 87);
    return s;
}

TRichPreviewForm::TRichPreviewForm(const TRichPreviewSetup& setup, QWidget* parent)
    : QWidget(parent, Qt::Window), Setup(setup)
{
    setObjectName(QStringLiteral("RichPreviewForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Automatic removal is off because DeletePageFiles removes only the page files it wrote, and
    // then the folder only when it is empty.
    fDir.setAutoRemove(false);
    if (!fDir.isValid())
        qWarning("Print preview: no private folder for the page files: %s", qPrintable(fDir.errorString()));
    else
        fDirOnTermination.SetFolder(fDir.path());
    // The page files go also when the program ends, or is told to end, with the preview open.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TRichPreviewForm::DeletePageFiles);
    CompressPreview = ReadCompressSetting();
    // An unknown paper width gives aspect 0, which selects PreviewWindowSizing's fallback shape.
    const double aspect = setup.PaperWidthUnits > 0 ? setup.PaperHeightUnits / setup.PaperWidthUnits : 0.0;
    QSize screen = ScreenSize();
    if (!screen.isValid())
        screen = QSize(1920, 1080);
    Sizing = PreviewWindowSizing(screen, aspect);
    CreateControls();
    PlaceControls();
    RichPreviewForm = this;
}

TRichPreviewForm::~TRichPreviewForm()
{
    DeletePageFiles();
    delete Preview2;
}

void TRichPreviewForm::CreateControls()
{
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // Created without a parent, the label is owned by the scroll area once setWidget has taken it.
    Image1 = NewLabel(nullptr, "Image1", {});
    Image1->installEventFilter(this);
    ScrollBox1->setWidget(Image1);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    FollowScrolling(ScrollBox1, this);

    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    ArrowButton2 = new TArrowButton(Panel);
    ArrowButton2->setObjectName(QStringLiteral("ArrowButton2"));
    ArrowButton2->SetDirection(arwUP);
    ArrowButton2->SetButtonColor(Teal);
    // The up arrow goes to the next pages and the down arrow to the previous ones; keyPressEvent
    // maps Page Up and Page Down the same way.
    ArrowButton2->OnClick = [this](QObject*) { NextPages(); };
    ArrowButton1 = new TArrowButton(Panel);
    ArrowButton1->setObjectName(QStringLiteral("ArrowButton1"));
    ArrowButton1->SetDirection(arwDOWN);
    ArrowButton1->SetButtonColor(Teal);
    ArrowButton1->OnClick = [this](QObject*) { PreviousPages(); };
    Label1 = NewLabel(Panel, "Label1", {});
    Label3 = NewLabel(Panel, "Label3", {});
    Label2 = NewLabel(Panel, "Label2", {});
    Label9 = NewLabel(Panel, "Label9", {});
    Label4 = NewLabel(Panel, "Label4", {});
    Edit1 = new QLineEdit(Panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAlignment(Qt::AlignRight);
    Edit1->installEventFilter(this); // the page keys move through the pages here too
    // textEdited comes only from typing. When Redraw sets the field's text, TypePage is not called
    // back.
    connect(Edit1, &QLineEdit::textEdited, this, &TRichPreviewForm::TypePage);
    Label10 = NewLabel(Panel, "Label10", {});
    Label10->setStyleSheet(QStringLiteral("background: yellow"));
    Label10->hide();
    SpeedButton1 = NewToolButton(Panel, "SpeedButton1");
    connect(SpeedButton1, &QToolButton::clicked, this, &TRichPreviewForm::SpeedButton1Click);
    SpeedButton2 = NewToolButton(Panel, "SpeedButton2");
    connect(SpeedButton2, &QToolButton::clicked, this, &TRichPreviewForm::ZoomLarger);
    SpeedButton3 = NewToolButton(Panel, "SpeedButton3");
    // The zoom starts at 1, the lowest factor, so zooming out is not possible yet.
    SpeedButton3->setEnabled(false);
    connect(SpeedButton3, &QToolButton::clicked, this, &TRichPreviewForm::ZoomSmaller);
    Label8 = NewLabel(Panel, "Label8", {});
    Label7 = NewLabel(Panel, "Label7", QStringLiteral("1.000"));
    Label7->setStyleSheet(QStringLiteral("color: teal"));
    Label7->installEventFilter(this);
    Label6 = NewLabel(Panel, "Label6", {});
    MaskEdit1 = new QLineEdit(QStringLiteral("0.250"), Panel);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setInputMask(QStringLiteral("9.999"));
    // While an entry is incomplete, the mask's text holds blanks as spaces, which SetZoomStepText
    // removes before reading the number.
    connect(MaskEdit1, &QLineEdit::textEdited, this, &TRichPreviewForm::SetZoomStepText);
    CheckBox1 = new QCheckBox(Panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(CheckBox1, &QCheckBox::toggled, this, &TRichPreviewForm::SetCompact);
    BitBtn1 = NewToolButton(Panel, "BitBtn1");
    connect(BitBtn1, &QToolButton::clicked, this, &QWidget::close);
    // Label5 belongs to the window, not the panel: it sits in the corner where the two ruler
    // strips meet.
    Label5 = NewLabel(this, "Label5", Setup.Inches ? QStringLiteral("inch") : QStringLiteral("mm"));
    Label5->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    ApplyTexts();
}

// Captions and hints in the language in force.
void TRichPreviewForm::ApplyTexts()
{
    // The title follows fLoaded, so a language change keeps the title for loading or for loaded
    // pages.
    setWindowTitle(fLoaded ? LoadUIText(1640) : LoadUIText(1641));
    ArrowButton2->setToolTip(LoadUIText(1642));
    ArrowButton1->setToolTip(LoadUIText(1643));
    Label1->setText(LoadUIText(1644));
    Label3->setText(LoadUIText(1645));
    Label2->setText(LoadUIText(1646));
    Label9->setText(LoadUIText(1645));
    Label4->setText(LoadUIText(1647));
    Edit1->setToolTip(LoadUIText(1648));
    Label10->setToolTip(LoadUIText(1649));
    const std::tuple<QToolButton*, int, int> buttons[] = {{SpeedButton1, TextNo(1650), TextNo(1651)},
                                                          {SpeedButton2, TextNo(1652), TextNo(1653)},
                                                          {SpeedButton3, TextNo(1654), TextNo(1655)},
                                                          {BitBtn1, TextNo(1662), TextNo(1663)}};
    for (const auto& [button, caption, hint] : buttons) {
        button->setText(LoadUIText(caption));
        button->setToolTip(LoadUIText(hint));
    }
    Label8->setText(LoadUIText(1656));
    Label7->setToolTip(LoadUIText(1657));
    Label6->setText(LoadUIText(1658));
    MaskEdit1->setToolTip(LoadUIText(1659));
    CheckBox1->setText(LoadUIText(1660));
    CheckBox1->setToolTip(LoadUIText(1661));
    Image1->setToolTip(Zoomfactor > 1.00001 ? LoadUIText(1665) : QString());
    if (Preview2)
        Preview2->ApplyTexts();
    // New captions can need other widths, so the panel and image are placed again.
    FitPanel();
}

void TRichPreviewForm::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        ApplyTexts();
    QWidget::changeEvent(e);
}

void TRichPreviewForm::PlaceControls()
{
    resize(Sizing.ClientWidth, Sizing.ClientHeight);
    Label5->setGeometry(0, 0, std::max(22, Label5->sizeHint().width()), 14); // the unit, in the rulers' corner
    FitPanel();
}

// The panel takes the client area below the image. Rows it needs beyond its
// three come off the image; only where the client area below the image is
// lower than three rows does the window grow.
void TRichPreviewForm::FitPanel()
{
    QRect img = Sizing.Image;
    // The panel is made as wide as the image plus the 22-pixel ruler strip before PlacePanel runs,
    // because PlacePanel wraps its rows at this width.
    Panel->resize(img.width() + 22, Panel->height());
    const int rows = PlacePanel();
    // For example, rows that need 30 pixels more than PanelRowsHeight take an 839-pixel image down
    // to 809. The image is never lower than 40 pixels.
    img.setHeight(std::max(40, img.height() - std::max(0, rows - PanelRowsHeight)));
    ScrollBox1->setGeometry(img);
    // A zoomed image keeps its enlarged size inside the scroll area.
    if (Zoomfactor <= 1.00001)
        Image1->resize(img.size());
    const int panelTop = img.bottom() + 1 + 3;
    // The panel begins 3 pixels below the image and fills at least the client area under it.
    Panel->setGeometry(0, panelTop, img.width() + 22, std::max(rows, Sizing.ClientHeight - panelTop));
    resize(Sizing.ClientWidth, std::max(Sizing.ClientHeight, Panel->geometry().bottom() + 1));
    if (Preview2)
        Preview2->FollowPreview();
}

// Beside the page arrows and their captions, in rows: page number, print and
// zoom buttons; compact and close; zoom factor and step. A row that does not
// fit the panel's width goes on in the next line. Every caption gets the width
// its text needs. Returns the height the rows take.
int TRichPreviewForm::PlacePanel()
{
    // A widget is given at least `least` pixels, and more when its text needs it.
    const auto wide = [](QWidget* w, int least) { return std::max(least, w->sizeHint().width()); };
    ArrowButton2->setGeometry(4, 4, 33, 33);
    ArrowButton1->setGeometry(4, 40, 33, 33);
    int labels = 44;
    for (QLabel* l : {Label1, Label3, Label2, Label9})
        labels = wide(l, labels);
    const int labelLeft = 4 + 33 + 2;
    Label1->setGeometry(labelLeft, 6, labels, 14);
    Label3->setGeometry(labelLeft, 20, labels, 14);
    Label2->setGeometry(labelLeft, 42, labels, 14);
    Label9->setGeometry(labelLeft, 56, labels, 14);

    const int left = std::max(92, labelLeft + labels + 6);
    const int right = Panel->width() - 4;
    int line = 0, x = left;
    bool fresh = true; // nothing on the line yet
    // Rows lie 25 pixels apart, starting 4 pixels from the panel's top.
    const auto top = [&line] { return 4 + 25 * line; };
    const auto newLine = [&] {
        if (!fresh)
            ++line;
        x = left;
        fresh = true;
    };
    // The left of a part `w` wide after a gap on this line, or at the start of the next.
    const auto slot = [&](int w, int gap) {
        // A part wraps only when something already stands on the line, so a part wider than the
        // whole row still starts a line of its own.
        if (!fresh && x + gap + w > right)
            newLine();
        const int at = fresh ? x : x + gap;
        x = at + w;
        fresh = false;
        return at;
    };
    // Starts a new line's parts at `column` when they fit there.
    const auto alignTo = [&](int column, int w) {
        if (fresh && column > x && column + w <= right)
            x = column;
    };

    const int countWidth = wide(Label10, 44);
    // The label, the page field and the page count are placed as one slot, so they never break
    // across lines.
    int at = slot(wide(Label4, 60) + 3 + 44 + 4 + countWidth, 0);
    Label4->setGeometry(at, top() + 4, wide(Label4, 60), 14);
    Edit1->setGeometry(Label4->geometry().right() + 4, top(), 44, 22);
    Label10->setGeometry(Edit1->geometry().right() + 5, top() + 4, countWidth, 14);

    // 70 wide where the line has room for the three from column 272, else as
    // wide as their captions need.
    int buttons = 0;
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
        buttons += wide(b, 70) + 4;
    // For example, if x is 250 after the page group, the buttons start at max(272, 255) = 272.
    // With three buttons of 70 plus 4 each, they need 222 pixels, so they fit if 494 ≤ right. x is
    // then set to 267 so that the 5-pixel gap of the first button lands it on 272.
    const bool roomy = std::max(272, x + 5) + buttons <= right;
    if (roomy)
        x = std::max(272, x + 5) - 5;
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3}) {
        const int w = wide(b, roomy ? 70 : 0);
        at = slot(w, b == SpeedButton1 ? 5 : 4);
        b->setGeometry(at, top(), w, 24);
    }
    // A y of 4 means SpeedButton1 stayed on the first line. Its column then serves as the
    // alignment for the check box and the zoom step below it.
    const int first = SpeedButton1->y() == 4 ? SpeedButton1->x() : left;

    newLine();
    const int checkWidth = wide(CheckBox1, 90), closeWidth = wide(BitBtn1, 60);
    alignTo(first, checkWidth + 8 + closeWidth);
    at = slot(checkWidth, 0);
    CheckBox1->setGeometry(at, top(), checkWidth, 22);
    // Close under the zoom buttons where it fits there.
    if (SpeedButton3->y() == 4 && SpeedButton3->x() >= x + 8 && SpeedButton3->x() + closeWidth <= right)
        x = SpeedButton3->x() - 8;
    at = slot(closeWidth, 8);
    BitBtn1->setGeometry(at, top(), closeWidth, 24);

    if (Sizing.ZoomControls) {
        newLine();
        const int factorWidth = wide(Label8, 76);
        at = slot(factorWidth + 4 + 40, 0);
        Label8->setGeometry(at, top() + 4, factorWidth, 14);
        Label7->setGeometry(Label8->geometry().right() + 5, top() + 4, 40, 14);
        const int stepWidth = wide(Label6, 66);
        if (x + 8 < first && first + stepWidth + 4 + 50 <= right)
            x = first - 8;
        at = slot(stepWidth + 4 + 50, 8);
        Label6->setGeometry(at, top() + 4, stepWidth, 14);
        MaskEdit1->setGeometry(Label6->geometry().right() + 5, top(), 50, 22);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Label8, Label7, Label6, MaskEdit1})
        w->setVisible(Sizing.ZoomControls);

    // CheckBox1 and Label10 count even while hidden, since FinishLoading may show them later.
    // Counting them keeps the panel's height from changing at that point.
    int bottom = PanelRowsHeight;
    for (const QWidget* w : Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() || w == CheckBox1 || w == Label10)
            bottom = std::max(bottom, w->geometry().bottom() + 1);
    return bottom;
}

QString TRichPreviewForm::Folder() const
{
    return fDir.path();
}

QString TRichPreviewForm::PageFileName(int k) const
{
    // For example, page 3 is "PreviewMetafile3.CPR" when compressed and "PreviewMetafile3"
    // otherwise. CompressPreview is read only in the constructor, so writing and loading agree for
    // the whole life of the window.
    return fDir.filePath(QStringLiteral("PreviewMetafile%1%2").arg(k).arg(CompressPreview ? QStringLiteral(".CPR")
                                                                                           : QString()));
}

void TRichPreviewForm::FillImagelist(const QByteArray& metafile)
{
    // Each page takes the number after MetafileCount, so the files are numbered without gaps.
    // Redraw draws nothing while MetafileCount is below 0.
    const int k = MetafileCount + 1;
    const QString name = PageFileName(k);
    // A scratch file in our own folder: written directly, without the sync of
    // a safe save.
    QFile file(name);
    const QByteArray bytes = CompressPreview ? emf::CompressPage(metafile) : metafile;
    // NewOnly makes the open fail when a file of that name already exists, rather than overwrite
    // it. The page counts as written only when every byte was written and flushed.
    const bool written = fDir.isValid() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                         file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // The error text names the file. MetafileCount is not raised, so no caller ever asks for this
    // page.
    if (!written)
        throw std::runtime_error(
            LoadUIText(1664).arg(name).toStdString());
    MetafileCount = k;
    // ImageIndex is kept one past the newest page, because Redraw in the loading phase shows
    // ImageIndex − 1.
    ImageIndex = k + 1;
    // While pages arrive, the newest is shown a few times a second.
    if (!fLoadingShown.isValid() || fLoadingShown.elapsed() > 250) {
        fLoadingShown.start();
        Redraw();
    }
}

std::optional<QByteArray> TRichPreviewForm::LoadPage(int k) const
{
    // An out-of-range number gives nothing, and the caller then draws nothing for that page.
    if (k < 0 || k > MetafileCount)
        return std::nullopt;
    return emf::LoadPageFile(PageFileName(k), CompressPreview);
}

QImage TRichPreviewForm::RenderPage(int k, QSize size) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A page that cannot be loaded leaves a white image. A page that does not play is logged with
    // its 1-based number.
    if (const auto page = LoadPage(k)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QString error;
        if (!emf::PlayEmf(*page, p, QRectF(QPointF(0, 0), QSizeF(size)), &error))
            qWarning("Print preview: page %d: %s", k + 1, qPrintable(error));
    }
    return image;
}

void TRichPreviewForm::DeletePageFiles()
{
    if (fFilesDeleted)
        return;
    fFilesDeleted = true;
    // Files that were never written are removed too; QFile::remove simply fails for them.
    for (int k = 0; k <= MetafileCount; ++k)
        QFile::remove(PageFileName(k));
    // rmdir fails on a folder that is not empty. The warning is given only when the folder still
    // exists afterwards.
    if (fDir.isValid() && !QDir().rmdir(fDir.path()) && QDir(fDir.path()).exists())
        qWarning("Print preview: folder %s holds files of others; left in place", qPrintable(fDir.path()));
    fDirOnTermination.Clear();
}

void TRichPreviewForm::FinishLoading()
{
    LoadingMetafiles = false;
    // When loading ends, the view returns to the first page.
    ImageIndex = 0;
    Label10->setText(QStringLiteral("(%1)").arg(PageCount()));
    Label10->show();
    // The now-visible page count can change the panel's layout.
    FitPanel();
    QSize screen = ScreenSize();
    if (!screen.isValid())
        screen = QSize(1920, 1080);
    // Placed by the frame, so the title bars stand on the screen.
    const int top = RoundedPixels(screen.height() * 0.005);
    const QRect frame = WindowFrameRect(this);
    const int outer = frame.width();
    int left = frame.x();
    bool facing = false;
    // For example, on a 1920-wide screen with 620-wide frames, left is 340, and two windows fit
    // because 340 + 1240 ≤ 1920. With 1000-wide frames, left would be 0, the 2000 pixels needed do
    // not fit, and the single window is centred at 460.
    if (!Preview2 && PageCount() >= 2) {
        left = std::max(0, RoundedPixels((screen.width() - 2.0 * outer) / 2));
        facing = screen.width() >= left + 2 * outer;
        if (!facing)
            left = std::max(0, RoundedPixels((screen.width() - outer) / 2.0));
    }
    // The preview first takes its place: the facing window stands beside it.
    MoveWindowFrame(this, QPoint(left, top), [this] {
        if (Preview2)
            Preview2->FollowPreview();
    });
    if (facing) {
        Preview2 = new TPreview2(this);
        RichPreview2Exist = true;
        Preview2->show();
        // The preview takes the focus back from the new window, so the keys act on it.
        activateWindow();
    }
    // With a single page there is nothing to type.
    Edit1->setReadOnly(PageCount() <= 1);
    // Compact mode is offered only from two pages on.
    CheckBox1->setVisible(PageCount() >= 2);
    fLoaded = true;
    setWindowTitle(LoadUIText(1640));
    Redraw();
}

void TRichPreviewForm::Fail(const QString& message)
{
    // fClosed is set before the dialog, whose event loop could otherwise run a Redraw on a failed
    // preview.
    fClosed = true;
    PlainMessageDlg(message, mtError, mbOK);
    close();
}

// The number of pages one move covers: 1 for a single page, 2 with the facing window, 4 in compact
// mode and 8 in compact mode with the facing window.
int TRichPreviewForm::Step() const
{
    if (Compact)
        return RichPreview2Exist ? 8 : 4;
    return RichPreview2Exist ? 2 : 1;
}

void TRichPreviewForm::NextPages()
{
    // Any navigation ends the loading display, so Redraw shows ImageIndex itself rather than the
    // newest page.
    LoadingMetafiles = false;
    // The view moves only when the next group starts at an existing page. For example, with pages
    // 0 to 4 and a step of 2, index 2 goes to 4, and 4 stays.
    if (ImageIndex + Step() <= MetafileCount)
        ImageIndex += Step();
    Redraw();
}

void TRichPreviewForm::PreviousPages()
{
    LoadingMetafiles = false;
    ImageIndex = std::max(0, ImageIndex - Step());
    Redraw();
}

void TRichPreviewForm::FirstPages()
{
    LoadingMetafiles = false;
    ImageIndex = 0;
    Redraw();
}

void TRichPreviewForm::LastPages()
{
    LoadingMetafiles = false;
    const int last = std::max(0, MetafileCount);
    // The start of the last group: with pages 0 to 9, a step of 4 gives 8, showing pages 8 and 9.
    ImageIndex = last / Step() * Step();
    Redraw();
}

void TRichPreviewForm::TypePage(const QString& text)
{
    LoadingMetafiles = false;
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    // Text that is not a page number, or lies outside the range, changes nothing, and the field
    // keeps what was typed.
    if (!ok || p < 1 || p > PageCount())
        return;
    if (Compact && !RichPreview2Exist) {
        Edit1->setText(QStringLiteral("1"));
        return;
    }
    // For example, page 7 with a step of 4 gives index 4, which shows pages 5 to 8.
    ImageIndex = (p - 1) / Step() * Step();
    // While the flag is set, Redraw does not rewrite the field the user is typing in.
    const QScopedValueRollback typing(fTypingPage, true);
    Redraw();
}

void TRichPreviewForm::SetCompact(bool compact)
{
    LoadingMetafiles = false;
    Compact = compact;
    // Called from elsewhere, this keeps the box in line. setChecked then emits toggled, which
    // calls back here with the same value and changes nothing further.
    if (CheckBox1->isChecked() != compact)
        CheckBox1->setChecked(compact);
    ImageIndex = 0;
    Redraw();
}

void TRichPreviewForm::ZoomChanged()
{
    // The factor is kept between 1 and MaxZoomFactor. Zooming out at 1 leaves the factor
    // unchanged, so nothing is redrawn.
    Zoomfactor = std::clamp(Zoomfactor, 1.0, MaxZoomFactor);
    if (Zoomfactor == fDrawnZoom)
        return;
    fDrawnZoom = Zoomfactor;
    SpeedButton3->setEnabled(Zoomfactor > 1.00001);
    // For example, 1.25 is shown as "1.250".
    Label7->setText(QString::number(Zoomfactor, 'f', 3).rightJustified(5));
    Image1->setToolTip(Zoomfactor > 1.00001 ? LoadUIText(1665) : QString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored on every way out of this function.
    const TOnScopeExit restoreCursor([] { QApplication::restoreOverrideCursor(); });
    Redraw();
}

void TRichPreviewForm::ZoomLarger()
{
    LoadingMetafiles = false;
    Zoomfactor += ZoomStep;
    ZoomChanged();
}

void TRichPreviewForm::ZoomSmaller()
{
    LoadingMetafiles = false;
    Zoomfactor -= ZoomStep;
    ZoomChanged();
}

void TRichPreviewForm::ZoomReset()
{
    Zoomfactor = 1.0;
    ZoomChanged();
}

void TRichPreviewForm::SetZoomStepText(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that is not a number gives a step of 0.1. A step of 0 makes the zoom buttons do
    // nothing.
    ZoomStep = ok ? std::clamp(v, 0.0, MaxZoomFactor) : 0.1;
}

void TRichPreviewForm::Redraw()
{
    if (fClosed)
        return;
    // In the loading phase the newest page is shown, which lies one before ImageIndex.
    const int first = LoadingMetafiles ? std::max(0, ImageIndex - 1) : ImageIndex;
    fShownMain.clear();
    fShownFacing.clear();
    if (MetafileCount < 0)
        return;
    if (Compact) {
        // Up to four pages go to the main window and the next four to the facing one. Drawing
        // stops at the first page whose file is missing.
        for (int q = 0; q < (RichPreview2Exist ? 8 : 4); ++q) {
            const int k = first + q;
            if (k > MetafileCount || !QFile::exists(PageFileName(k)))
                break; // the pages behind a missing one are not drawn
            (q < 4 ? fShownMain : fShownFacing).push_back(k);
        }
    } else if (RichPreview2Exist && !LoadingMetafiles) {
        fShownMain.push_back(first);
        if (first + 1 <= MetafileCount)
            fShownFacing.push_back(first + 1);
    } else {
        fShownMain.push_back(first);
    }
    DrawPages(Image1, ScrollBox1, fShownMain, Compact);
    // When nothing is shown, the field still shows the requested first page, numbered from 1.
    const int shownFirst = fShownMain.isEmpty() ? first : fShownMain.front();
    if (!fTypingPage)
        Edit1->setText(QString::number(shownFirst + 1).rightJustified(4));
    if (Preview2) {
        DrawPages(Preview2->Image1, Preview2->ScrollBox1, fShownFacing, Compact);
        Preview2->Label1->setVisible(!fShownFacing.isEmpty());
        Preview2->Label2->setVisible(!fShownFacing.isEmpty());
        if (!fShownFacing.isEmpty()) {
            // For example, the facing window in compact mode shows "5-8", or a single number when
            // it has one page.
            const int a = fShownFacing.front() + 1, b = fShownFacing.back() + 1;
            Preview2->Label2->setText(a == b ? QString::number(a).rightJustified(4)
                                             : QStringLiteral("%1-%2").arg(a).arg(b));
        }
        Preview2->update();
    }
    UpdateButtons();
    update();
}

void TRichPreviewForm::DrawPages(QLabel* image, QScrollArea* box, const QVector<int>& pages, bool quadrants)
{
    // Both windows take their size from the main window's scroll area, so their images match.
    const QSize base = ScrollBox1->size();
    const bool zoomed = Zoomfactor > 1.00001;
    // For example, a 567 by 839 area at zoom 1.5 gives 850 by 1258, since 850.5 and 1258.5 round
    // to even.
    const QSize size = zoomed ? QSize(RoundedPixels(Zoomfactor * base.width()), RoundedPixels(Zoomfactor * base.height())) : base;
    QImage view(size, QImage::Format_RGB32);
    view.fill(Qt::white);
    QPainter p(&view);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int q = 0; q < pages.size(); ++q) {
        QRect target(QPoint(0, 0), size);
        if (quadrants) {
            const int w = RoundedPixels(size.width() / 2.0), h = RoundedPixels(size.height() / 2.0);
            // Pages 0 to 3 of the list fill the top left, top right, bottom left and bottom right
            // quarters, in that order.
            target = QRect((q % 4) % 2 * w, (q % 4) / 2 * h, w, h);
        }
        QString error;
        if (const auto page = LoadPage(pages[q]); page && !emf::PlayEmf(*page, p, QRectF(target), &error))
            qWarning("Print preview: page %d: %s", pages[q] + 1, qPrintable(error));
        if (quadrants) {
            p.setPen(Qt::gray);
            p.drawRect(target.adjusted(0, 0, -1, -1));
        }
    }
    p.end();
    image->setPixmap(QPixmap::fromImage(view));
    image->resize(size);
    // The range is set here rather than waiting for the scroll area to adjust, so scrolling works
    // at once on the new image.
    box->horizontalScrollBar()->setRange(0, std::max(0, size.width() - box->viewport()->width()));
}

void TRichPreviewForm::UpdateButtons()
{
    // For example, ImageIndex 4 with a step of 2 shows up to page 5. If MetafileCount is 5, there
    // is no next page and the next button is disabled.
    int lastShown = ImageIndex + Step() - 1;
    ArrowButton2->setEnabled(lastShown < MetafileCount && !LoadingMetafiles);
    ArrowButton1->setEnabled(ImageIndex > 0);
    // With the facing window and at most two pages, every page is already in view.
    if (RichPreview2Exist && PageCount() <= 2) {
        ArrowButton1->setEnabled(false);
        ArrowButton2->setEnabled(false);
    }
}

bool TRichPreviewForm::PrintRange(QPrinter* printer, int first, int last)
{
    if (!printer) {
        PlainMessageDlg(LoadUIText(1666), mtError, mbOK);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TOnScopeExit restoreCursor([] { QApplication::restoreOverrideCursor(); });
    const int keep = ImageIndex;
    // In compact mode the count is in sheets: 10 pages make (10 + 3) / 4 = 3 sheets.
    const int count = Compact ? (PageCount() + 3) / 4 : PageCount();
    // The message comes when the job is over: a file it began is gone by then.
    const QString failure = PrintPages(printer, std::max(1, first), std::min(count, last));
    if (!failure.isEmpty())
        PrinterError(failure);
    // Printing leaves the view where it was.
    ImageIndex = keep;
    Redraw();
    return failure.isEmpty();
}

QString TRichPreviewForm::PrintPages(QPrinter* printer, int first, int last)
{
    // An empty range, left after clamping, prints nothing and gives this message.
    if (first > last)
        return LoadUIText(1667);
    // Printed to a file, the pages go to a new file that replaces the old one when whole.
    TPrintToFile file(printer);
    if (!file.Start())
        return file.Failure();
    // The painter draws on the printer that TPrintToFile hands out, which need not be the one
    // passed in.
    QPrinter* target = file.Printer();
    QPainter painter;
    if (!painter.begin(target))
        return LoadUIText(1667);
    const QSize paper(Setup.PaperWidthPixels, Setup.PaperHeightPixels);
    // The printer draws relative to its printable area; the page files hold the whole sheet.
    const QPointF origin(-Setup.GutterLeftPixels, -Setup.GutterTopPixels);
    for (int n = first; n <= last; ++n) {
        // Every page after the first needs a new page. When that fails, the painter is ended
        // first. Printing to a file then reports the file's failure; printing to a device reports
        // a message text.
        if (n > first && !target->newPage()) {
            painter.end();
            if (!file.ToFile())
                return LoadUIText(1677);
            file.WritingFailed();
            return file.Failure();
        }
        // Page n of the print is file n − 1.
        if (!Compact) {
            if (const auto page = LoadPage(n - 1))
                emf::PlayEmf(*page, painter, QRectF(origin, QSizeF(paper)));
            continue;
        }
        // In compact mode, sheet n holds files 4(n − 1) to 4(n − 1) + 3 in quarters. Each quarter
        // is half the paper's width and half of 95% of its height.
        const double w = paper.width() / 2.0, h = RoundedPixels(paper.height() * 0.95) / 2.0;
        for (int q = 0; q < 4; ++q)
            if (const auto page = LoadPage(4 * (n - 1) + q))
                emf::PlayEmf(*page, painter, QRectF(origin + QPointF(q % 2 * w, q / 2 * h), QSizeF(w, h)));
    }
    // A failing end() is handled as a failing newPage() above.
    if (!painter.end()) {
        if (!file.ToFile())
            return LoadUIText(1678);
        file.WritingFailed();
        return file.Failure();
    }
    if (!file.Finish())
        return file.Failure();
    return QString();
}

void TRichPreviewForm::SpeedButton1Click()
{
    LoadingMetafiles = false;
    QPrinter* printer = SystemPrinter();
    if (!printer) {
        // With no printer, PrintRange shows its message.
        PrintRange(nullptr, 0, 0);
        return;
    }
    QPrintDialog dialog(printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    const int count = Compact ? (PageCount() + 3) / 4 : PageCount();
    dialog.setMinMax(1, count);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 1, last = count;
    // Only a page range chosen in the dialog narrows the print; otherwise every page or sheet is
    // printed.
    if (printer->printRange() == QPrinter::PageRange) {
        first = printer->fromPage();
        last = printer->toPage();
    }
    PrintRange(printer, first, last);
}

void TRichPreviewForm::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // The page keys act only when the matching arrow button is enabled, so they stop at the same
    // place the buttons do.
    case Qt::Key_PageUp: if (ArrowButton2->isEnabled()) NextPages(); return;
    case Qt::Key_PageDown: if (ArrowButton1->isEnabled()) PreviousPages(); return;
    case Qt::Key_Home: FirstPages(); return;
    case Qt::Key_End: LastPages(); return;
    case Qt::Key_L: ZoomLarger(); return;
    // Zooming out by key is tied to the button's state, which is disabled at factor 1.
    case Qt::Key_S: if (SpeedButton3->isEnabled()) ZoomSmaller(); return;
    case Qt::Key_P: SpeedButton1Click(); return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        QScrollBar* bar = ScrollBox1->horizontalScrollBar();
        bar->setValue(bar->value() + (e->key() == Qt::Key_Left ? -bar->singleStep() : bar->singleStep()));
        return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        bar->setValue(bar->value() + (e->key() == Qt::Key_Up ? -bar->singleStep() : bar->singleStep()));
        return;
    }
    default: QWidget::keyPressEvent(e);
    }
}

bool TRichPreviewForm::eventFilter(QObject* watched, QEvent* e)
{
    // The page field would otherwise take these keys for itself.
    if (watched == Edit1 && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End: keyPressEvent(key); return true;
        default: break;
        }
    }
    // A right click on the page sets the zoom back to 1, as the image's tooltip says when the view
    // is zoomed.
    if (watched == Image1 && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        ZoomReset();
        return true;
    }
    if (watched == Label7 && e->type() == QEvent::MouseButtonDblClick) {
        ZoomReset();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TRichPreviewForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    SetupRulers(this, p, ScrollBox1);
}

void TRichPreviewForm::closeEvent(QCloseEvent* e)
{
    // fClosed stops any Redraw during the close. The inner block restores the cursor before the
    // close goes on.
    fClosed = true;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const TOnScopeExit restoreCursor([] { QApplication::restoreOverrideCursor(); });
        DeletePageFiles();
        if (Preview2)
            Preview2->close();
    }
    QWidget::closeEvent(e);
}

void TRichPreviewForm::SetupRulers(QWidget* RulerForm, QPainter& p, const QScrollArea* box) const
{
    // Nothing is drawn before the pages are loaded or without a paper width.
    if (Setup.PaperWidthUnits <= 0 || !fLoaded)
        return;
    const int top = box->y(), left = box->x();
    // The ticks follow the page as shown, zoomed and scrolled; the strips are as
    // long as the part of it in view.
    const QSize page = box->widget() ? box->widget()->size() : box->size();
    // The strips are only as long as the part of the page that is in view.
    const QSize image = page.boundedTo(box->size());
    const int dx = box->horizontalScrollBar()->value(), dy = box->verticalScrollBar()->value();
    const QColor face = RulerForm->palette().color(QPalette::Button);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(face);
    p.drawRect(QRect(QPoint(0, top), QPoint(22, top + image.height() + 7)));
    p.drawRect(QRect(QPoint(left, 0), QPoint(left + image.width() + 7, 22)));
    p.setPen(Qt::black);
    p.drawLine(11, top, 11, top + image.height());
    p.drawLine(left, 11, left + image.width(), 11);
    p.setFont(QFont(QStringLiteral("Arial"), 7));
    // One division is an inch, or 10 mm.
    const double u = Setup.Inches ? 1.0 : 10.0;
    const auto axis = [&](double paper, int length, int start, bool vertical) {
        p.save();
        p.setClipRect(vertical ? QRect(0, top, 23, image.height() + 8) : QRect(left, 0, image.width() + 8, 23));
        // For example, 210 mm gives n = 21 divisions of s = 10 mm. The tick spacing t is then the
        // page's length in pixels divided by 21: 27 for a 567-pixel page. In mm, labels come at
        // every second tick (20, 40, …); in inches, every tick is labelled.
        const int n = std::max(1, int(paper / u));
        const int s = std::max(1, RoundedPixels(paper / n));
        const int t = RoundedPixels(length * (n * s / paper) / n);
        for (int i = 0; i <= n + 1; ++i) {
            const int at = start + i * t;
            if (vertical)
                p.drawLine(5, at, 17, at);
            else
                p.drawLine(at, 5, at, 17);
            if (i > 0 && (Setup.Inches || i % 2 == 0)) {
                const QString label = QString::number(s * i);
                if (vertical)
                    p.drawText(QPoint(5, at - 5 + 8), label);
                else
                    p.drawText(QPoint(at - 5, 8), label);
            }
        }
        p.restore();
    };
    // The start is shifted by the scroll value, so the ticks follow the page. The clip keeps them
    // inside their strip.
    axis(Setup.PaperHeightUnits, page.height(), top - dy, true);
    axis(Setup.PaperWidthUnits, page.width(), left - dx, false);
}

// ---------------------------------------------------------------------------

TPreview2::TPreview2(TRichPreviewForm* preview) : QWidget(preview, Qt::Window), fPreview(preview)
{
    setObjectName(QStringLiteral("Preview2"));
    // This window has no close button of its own: it closes with the main preview.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    ScrollBox1->setWidget(Image1);
    FollowScrolling(ScrollBox1, this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: teal; font-weight: bold"));
    // The unit is copied from the main window's corner label.
    Label5 = new QLabel(preview->Label5->text(), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Label5->setGeometry(0, 0, std::max(22, Label5->sizeHint().width()), 14); // the unit, in the rulers' corner
    ApplyTexts();
}

void TPreview2::ApplyTexts()
{
    setWindowTitle(LoadUIText(1668));
    Label1->setText(LoadUIText(1647));
    Label2->setToolTip(LoadUIText(1669));
    FollowPreview();
}

void TPreview2::FollowPreview()
{
    // The preview's size and page image, beside its frame at its top.
    resize(fPreview->size());
    const QRect frame = WindowFrameRect(fPreview);
    // The window sits directly to the right of the main preview's frame, at the same top.
    MoveWindowFrame(this, QPoint(frame.right() + 1, frame.top()));
    ScrollBox1->setGeometry(fPreview->ScrollBox1->geometry());
    // The page labels sit on the first row of the main preview's panel.
    const int panelTop = fPreview->Panel->y() + 1;
    Label1->setGeometry(24, panelTop + 4, std::max(90, Label1->sizeHint().width()), 16);
    Label2->setGeometry(Label1->geometry().right() + 3, panelTop + 4, 90, 16);
}

void TPreview2::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        ApplyTexts();
    // When this window becomes active, it aligns itself again with the main preview, which may
    // have moved.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FollowPreview();
    QWidget::changeEvent(e);
}

TPreview2::~TPreview2()
{
    // This sends Step, Redraw and UpdateButtons back to single-window page counts.
    if (fPreview)
        fPreview->RichPreview2Exist = false;
}

void TPreview2::keyPressEvent(QKeyEvent* e)
{
    // Keys go to the main preview, so navigating works from either window.
    QApplication::sendEvent(fPreview, e);
}

void TPreview2::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The rulers are drawn by the main preview's code, measured on this window's own scroll area.
    fPreview->SetupRulers(this, p, ScrollBox1);
}
