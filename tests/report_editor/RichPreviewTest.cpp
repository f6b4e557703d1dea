// The print preview: page files in the preview's own folder, pages that replay
// as they print, navigation, compact printing, window sizing and zoom.

#include "NoFileGrowth.h"
#include "PrintTestSupport.h"
#include "TestEnvironment.h"
#include "MessageRecorder.h"
#include "app/CalidrexDecla.h"
#include "app/gui/ScreenScaling.h"
#include "platform/emf/EmfPaintDevice.h"
#include "report_editor/RichPreview.h"
#include "report_editor/RichPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVector>
#include "controls/arrowbtn.h"
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Page k (from 0) holds 5 (k + 1) lines; each page starts with a page break.
void PagedDocument(QTextDocument& doc, int pages)
{
    QTextCursor c(&doc);
    for (int k = 0; k < pages; ++k)
        for (int i = 0; i < 5 * (k + 1); ++i) {
            QTextBlockFormat f;
            if (k > 0 && i == 0)
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            k == 0 && i == 0 ? c.setBlockFormat(f) : c.insertBlock(f);
            c.insertText(QStringLiteral("Page %1 line %2 of the preview test").arg(k + 1).arg(i + 1));
        }
}

// A preview of `pages` small pages, each showing its number, as the printer
// would deliver them, on a screen `screenWidth` wide.
TRichPreviewForm* SyntheticPreview(int pages, int screenWidth, int screenHeight = 1080)
{
    SetScreenSizeOverride(QSize(screenWidth, screenHeight));
    TRichPreviewSetup setup{496, 702, 210, 297, false, 12, 12};
    auto* preview = new TRichPreviewForm(setup);
    preview->show(); // as the printer shows it before the first page
    for (int k = 0; k < pages; ++k)
        preview->FillImagelist(emf::RecordEmfPage(QSize(496, 702), 60, [k](QPainter& p) {
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 40));
            p.drawText(QRect(0, 0, 496, 702), Qt::AlignCenter, QString::number(k + 1));
        }));
    preview->FinishLoading();
    return preview;
}

QVector<int> Range(int first, int last)
{
    QVector<int> r;
    for (int i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

// QList's == trips the undefined-behaviour check on two empty lists.
std::vector<int> Std(const QVector<int>& v)
{
    return {v.begin(), v.end()};
}

// The text lines of a page image as bands of pixel rows with ink (a pixel
// darker than mid-grey between 15 and 35 % of the width: inside the frame
// lines, where the text is); each band by its middle row.
QVector<double> InkBands(const QImage& image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    QVector<double> bands;
    int start = -1;
    for (int j = 0; j <= g.height(); ++j) {
        bool ink = false;
        for (int i = g.width() * 15 / 100; j < g.height() && i < g.width() * 35 / 100 && !ink; ++i)
            ink = g.constScanLine(j)[i] < 160;
        if (ink && start < 0)
            start = j;
        if (!ink && start >= 0) {
            bands.push_back((start + j - 1) / 2.0);
            start = -1;
        }
    }
    return bands;
}

// Same bands within `tolerance` rows.
bool SameLines(const QVector<double>& a, const QVector<double>& b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

class RichPreviewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetSystemPrinter(nullptr);
        SetScreenSizeOverride(QSize());
        if (RichPreviewForm)
            delete RichPreviewForm.data();
    }
};

} // namespace

TEST_F(RichPreviewTest, FivePagesReplayAsPrintedAndOnlyTheirFilesAreUsed)
{
    if (Tool(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const QString pdf = TestUserFolder() + QStringLiteral("/five.pdf");
    auto printer = PdfPrinter(pdf);
    SetSystemPrinter(printer.get());
    QTextDocument doc;
    PagedDocument(doc, 5);
    TRichPrinter p;
    p.ShowProgress = false;
    p.SetTitle(QStringLiteral("Preview test"));
    p.PageBorders = pbTop | pbBottom | pbLeft | pbRight;
    TRichPreviewForm* preview = p.PrintRichEditPreview(doc);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PageCount(), 5);
    const QString folder = preview->Folder();
    QStringList own;
    for (int k = 0; k < 5; ++k)
        own << QStringLiteral("PreviewMetafile%1.CPR").arg(k);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), own);
    EXPECT_NE(folder, TestUserFolder()); // its own folder

    p.PrintRichEdit(doc, 1);
    const QString stem = TestUserFolder() + QStringLiteral("/five-page");
    QProcess::execute(Tool(QStringLiteral("pdftoppm")),
                      {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"), QStringLiteral("-png"),
                       pdf, stem});
    for (int k = 0; k < 5; ++k) {
        const QImage printed(QStringLiteral("%1-%2.png").arg(stem).arg(k + 1));
        ASSERT_FALSE(printed.isNull()) << k;
        const QImage replayed = preview->RenderPage(k, printed.size());
        const QVector<double> lines = InkBands(printed);
        EXPECT_GE(lines.size(), 5 * (k + 1)) << "page " << k + 1;
        EXPECT_TRUE(SameLines(lines, InkBands(replayed), 1.5)) << "page " << k + 1;
        if (k > 0) { // the comparison tells pages apart
            EXPECT_FALSE(SameLines(lines, InkBands(preview->RenderPage(k - 1, printed.size())), 1.5));
        }
    }

    // Foreign page files in the folder are never shown or read.
    QFile::copy(folder + QStringLiteral("/PreviewMetafile0.CPR"), folder + QStringLiteral("/PreviewMetafile5.CPR"));
    QFile::copy(folder + QStringLiteral("/PreviewMetafile0.CPR"), folder + QStringLiteral("/PreviewMetafile6.CPR"));
    EXPECT_FALSE(preview->LoadPage(5).has_value());
    preview->LastPages();
    preview->SetCompact(true);
    preview->LastPages();
    for (const int k : preview->ShownMain() + preview->ShownFacing())
        EXPECT_LT(k, 5);

    preview->close();
    QApplication::processEvents();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("PreviewMetafile5.CPR"), QStringLiteral("PreviewMetafile6.CPR")}));
    QDir(folder).removeRecursively();
}

// A page file that cannot be written: the message, and the preview closes.
TEST_F(RichPreviewTest, FailureIsShownAndClosesThePreview)
{
    auto printer = PdfPrinter(TestUserFolder() + QStringLiteral("/fail.pdf"));
    SetSystemPrinter(printer.get());
    MessageRecorder messages;
    QTextDocument doc;
    PagedDocument(doc, 3);
    TRichPrinter p;
    p.ShowProgress = false;
    QString folder;
    p.OnNewPage = [&] {
        if (p.PageNumber() == 2 && RichPreviewForm) {
            folder = RichPreviewForm->Folder();
            QDir(folder).removeRecursively();
        }
    };
    EXPECT_EQ(p.PrintRichEditPreview(doc), nullptr);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(QStringLiteral("Can not save the page information (MetaFiles) to ")))
        << messages.messages[0].text.toStdString();
    EXPECT_EQ(messages.messages[0].type, mtError);
    QApplication::processEvents();
    EXPECT_TRUE(RichPreviewForm.isNull());
}

// The navigation table: one window, two windows, compact with one and two.
TEST_F(RichPreviewTest, Navigation)
{
    struct Case {
        const char* what;
        int pages, screenWidth;
        bool compact;
        std::function<void(TRichPreviewForm*)> act;
        QVector<int> main, facing;
    };
    const auto type = [](const char* text) { return [text](TRichPreviewForm* f) { f->TypePage(QLatin1String(text)); }; };
    const auto next = [](int times) {
        return [times](TRichPreviewForm* f) {
            for (int i = 0; i < times; ++i)
                f->NextPages();
        };
    };
    const auto end = [](TRichPreviewForm* f) { f->LastPages(); };
    // Keys pressed while the page number field has the keyboard.
    const auto keysInPageField = [](QVector<Qt::Key> keys) {
        return [keys](TRichPreviewForm* f) {
            for (const Qt::Key k : keys) {
                QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
                QApplication::sendEvent(f->Edit1, &press);
            }
        };
    };
    const Case cases[] = {
        {"one window: next twice", 5, 1000, false, next(2), {2}, {}},
        {"one window: next beyond the end", 5, 1000, false, next(9), {4}, {}},
        {"one window: End", 5, 1000, false, end, {4}, {}},
        {"one window: End in the page field", 5, 1000, false, keysInPageField({Qt::Key_End}), {4}, {}},
        {"one window: PgUp, PgUp, Home in the page field", 5, 1000, false,
         keysInPageField({Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Home}), {0}, {}},
        {"one window: PgUp twice, PgDn in the page field", 5, 1000, false,
         keysInPageField({Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown}), {1}, {}},
        {"one window: type 3", 5, 1000, false, type("3"), {2}, {}},
        {"one window: type 9 is ignored", 5, 1000, false, type("9"), {0}, {}},
        {"two windows: first pair", 5, 1920, false, next(0), {0}, {1}},
        {"two windows: next", 5, 1920, false, next(1), {2}, {3}},
        {"two windows: last page alone", 5, 1920, false, next(2), {4}, {}},
        {"two windows: End", 6, 1920, false, end, {4}, {5}},
        {"two windows: type 4", 6, 1920, false, type("4"), {2}, {3}},
        {"two windows: type 3", 6, 1920, false, type("3"), {2}, {3}},
        {"compact, two windows: type 12", 20, 1920, true, type("12"), Range(8, 11), Range(12, 15)},
        {"compact, two windows: End", 20, 1920, true, end, Range(16, 19), {}},
        {"compact, one window: next", 10, 1000, true, next(1), Range(4, 7), {}},
        {"compact, one window: End", 10, 1000, true, end, Range(8, 9), {}},
    };
    for (const Case& c : cases) {
        TRichPreviewForm* f = SyntheticPreview(c.pages, c.screenWidth);
        EXPECT_EQ(f->RichPreview2Exist, c.screenWidth == 1920) << c.what;
        if (c.compact)
            f->SetCompact(true);
        c.act(f);
        EXPECT_EQ(Std(f->ShownMain()), Std(c.main)) << c.what;
        EXPECT_EQ(Std(f->ShownFacing()), Std(c.facing)) << c.what;
        delete f;
    }
}

// A page number typed key by key stays as typed; the pages follow it.
TEST_F(RichPreviewTest, TypedPageNumberIsNotRewritten)
{
    TRichPreviewForm* f = SyntheticPreview(30, 1920);
    f->Edit1->selectAll();
    for (const char* key : {"2", "4"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_2 + (key[0] - '2'), Qt::NoModifier, QLatin1String(key));
        QApplication::sendEvent(f->Edit1, &press);
    }
    EXPECT_EQ(f->Edit1->text(), QStringLiteral("24"));
    EXPECT_EQ(Std(f->ShownMain()), Std(QVector<int>{22}));
    EXPECT_EQ(Std(f->ShownFacing()), Std(QVector<int>{23}));
    f->NextPages(); // a page command shows its page number again
    EXPECT_EQ(f->Edit1->text().trimmed(), QStringLiteral("25"));
    delete f;
}

TEST_F(RichPreviewTest, OnePageHasNoFacingWindowAndNoCompactView)
{
    TRichPreviewForm* f = SyntheticPreview(1, 1920);
    EXPECT_FALSE(f->RichPreview2Exist);
    EXPECT_TRUE(f->Edit1->isReadOnly());
    EXPECT_FALSE(f->CheckBox1->isVisibleTo(f));
    EXPECT_FALSE(f->ArrowButton2->isEnabled());
    EXPECT_EQ(f->Label10->text(), QStringLiteral("(1)"));
    delete f;
}

// The page arrows are teal, 33 pixels square, up for the next pages and down
// for the previous ones, each beside its own caption.
TEST_F(RichPreviewTest, PageArrowsAreFullSizeBesideTheirCaptions)
{
    TRichPreviewForm* f = SyntheticPreview(3, 1920);
    const QColor teal(0, 0x80, 0x80);
    for (TArrowButton* a : {f->ArrowButton2, f->ArrowButton1}) {
        EXPECT_EQ(a->size(), QSize(33, 33));
        EXPECT_EQ(a->ButtonColor(), teal);
        for (QLabel* l : {f->Label1, f->Label3, f->Label2, f->Label9})
            EXPECT_FALSE(a->geometry().intersects(l->geometry())) << l->objectName().toStdString();
        EXPECT_LE(a->geometry().bottom(), f->Panel->height() - 1);
    }
    EXPECT_FALSE(f->Label9->geometry().intersects(f->Label8->geometry()));
    EXPECT_EQ(f->ArrowButton2->Direction(), arwUP);
    EXPECT_EQ(f->ArrowButton1->Direction(), arwDOWN);
    EXPECT_LT(f->ArrowButton2->y(), f->ArrowButton1->y());
    EXPECT_FALSE(f->ArrowButton2->geometry().intersects(f->ArrowButton1->geometry()));
    delete f;
}

// Eight pages in the compact view print on two sheets; single pages one sheet each.
TEST_F(RichPreviewTest, PrintingChosenPagesAndCompactSheets)
{
    if (Tool(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    TRichPreviewForm* f = SyntheticPreview(8, 1000);
    const QString compact = TestUserFolder() + QStringLiteral("/compact.pdf");
    f->SetCompact(true);
    EXPECT_TRUE(f->PrintRange(PdfPrinter(compact).get(), 1, 99));
    EXPECT_EQ(PdfPages(compact), 2);
    f->SetCompact(false);
    const QString range = TestUserFolder() + QStringLiteral("/range.pdf");
    EXPECT_TRUE(f->PrintRange(PdfPrinter(range).get(), 2, 4));
    EXPECT_EQ(PdfPages(range), 3);
    const QStringList texts = PdfPageTexts(range);
    ASSERT_EQ(texts.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(texts[i].trimmed(), QString::number(i + 2));
    MessageRecorder messages;
    EXPECT_FALSE(f->PrintRange(nullptr, 1, 1));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(QStringLiteral("There is no printer installed")));
    delete f;
}

// A printer that cannot start its job: the error is told, with the file and
// the reason and the advice to print from the editor, and the preview keeps
// its place.
TEST_F(RichPreviewTest, FailingPrinterIsToldNotPassedOver)
{
    TRichPreviewForm* f = SyntheticPreview(3, 1000);
    f->NextPages();
    const QString path = TestUserFolder() + QStringLiteral("/no such folder/pages.pdf");
    MessageRecorder messages;
    EXPECT_FALSE(f->PrintRange(PdfPrinter(path).get(), 1, 3));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("ELinePrintererror raised, with message:Not be able to print to a file.\n") + path +
                  QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT)) +
                  QStringLiteral("( Printer Error at PrintPreview; do use the print button in the text editor instead)"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Std(f->ShownMain()), std::vector<int>{1});
    delete f;
}

// Printing pages to a file the disk cannot take keeps the old file and leaves
// no other; the error names the file and the system's reason.
TEST_F(RichPreviewTest, FailedPrintToAFileKeepsTheOldFile)
{
    TRichPreviewForm* f = SyntheticPreview(8, 1000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old pages");
    }
    // What the folder holds while the message is shown.
    struct FolderAtMessage : MessageRecorder {
        int ShowMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized) override
        {
            files = QDir(folder).entryList(QDir::Files);
            return MessageRecorder::ShowMessage(msg, type, buttons, localized);
        }
        QString folder;
        QStringList files;
    } messages;
    messages.folder = dir.path();
    auto printer = PdfPrinter(path);
    {
        NoFileGrowth full(3000);
        EXPECT_FALSE(f->PrintRange(printer.get(), 1, 8));
    }
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.files, QStringList{QStringLiteral("pages.pdf")}) << "a file of the failed print is shown";
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("Not be able to print to a file.\n") + path +
                                                   QStringLiteral(": ") +
                                                   QString::fromLocal8Bit(std::strerror(EFBIG))))
        << messages.messages[0].text.toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old pages"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pages.pdf")});
    EXPECT_EQ(printer->outputFileName(), path);
    delete f;
}

// 1920 x 1080 and an A4 portrait page: client 559 x 891 from a window 918 high
// and 567 wide, zoom controls shown.
TEST_F(RichPreviewTest, WindowSizing)
{
    const TPreviewSizing s = PreviewWindowSizing(QSize(1920, 1080), 297.0 / 210.0);
    EXPECT_EQ(s.Height, 918);
    EXPECT_EQ(s.Width, 567);
    EXPECT_EQ(s.ClientWidth, 559);
    EXPECT_EQ(s.ClientHeight, 891);
    EXPECT_TRUE(s.ZoomControls);
    EXPECT_EQ(s.Image, QRect(24, 25, 530, 786));
    // A small screen hides the zoom display and widens the window to the minimum.
    const TPreviewSizing small = PreviewWindowSizing(QSize(640, 480), 297.0 / 210.0);
    EXPECT_FALSE(small.ZoomControls);
    EXPECT_GE(small.ClientWidth, 310);
}

// The windows as they stand: the preview at the size its sizing gives (the
// button panel within it), the facing window beside it at its top and size.
TEST_F(RichPreviewTest, PreviewHasItsOwnSizeAndTheFacingWindowStandsBesideIt)
{
    TRichPreviewForm* f = SyntheticPreview(3, 1920);
    const TPreviewSizing s = PreviewWindowSizing(QSize(1920, 1080), 297.0 / 210.0);
    EXPECT_EQ(f->size(), QSize(s.ClientWidth, s.ClientHeight));
    EXPECT_TRUE(f->rect().contains(f->Panel->geometry())) << "the panel reaches below the window";
    for (const QWidget* w : f->Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(f->Panel)) {
            EXPECT_TRUE(f->Panel->rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    ASSERT_TRUE(f->Preview2);
    EXPECT_EQ(f->Preview2->y(), f->y()) << "the facing window stands at another top";
    EXPECT_EQ(f->Preview2->x(), f->x() + f->frameGeometry().width());
    EXPECT_EQ(f->Preview2->size(), f->size());
    delete f;
}

// On small screens (as 1920 x 1080 and 1600 x 1000 at 150 % give them) and large
// ones, in English and in Dutch, every control of the panel stands within the
// panel, apart from the others and from the page, at the width its caption
// needs, and so does the unit in the rulers' corner; the window keeps the
// height its sizing gives.
TEST_F(RichPreviewTest, PanelControlsStayWholeWithinTheWindow)
{
    const int languageBefore = LanguageOffset;
    for (const QSize screen : {QSize(1920, 1080), QSize(1280, 720), QSize(1067, 667), QSize(640, 480)}) {
        for (const bool dutch : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2, %3").arg(screen.width()).arg(screen.height())
                             .arg(dutch ? QStringLiteral("Dutch") : QStringLiteral("English")).toStdString());
            LanguageOffset = dutch ? 10000 : 20000;
            TRichPreviewForm* f = SyntheticPreview(3, screen.width(), screen.height());
            EXPECT_LE(f->height(), f->Sizing.ClientHeight + 8);
            EXPECT_TRUE(f->rect().contains(f->Panel->geometry()));
            EXPECT_FALSE(f->ScrollBox1->geometry().intersects(f->Panel->geometry()));
            QList<QWidget*> shown;
            for (QWidget* w : f->Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isVisibleTo(f->Panel))
                    shown << w;
            for (QWidget* w : shown) {
                const std::string name = w->objectName().toStdString();
                EXPECT_TRUE(f->Panel->rect().contains(w->geometry())) << name;
                if (qobject_cast<QToolButton*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QLabel*>(w)) {
                    EXPECT_GE(w->width(), w->sizeHint().width()) << name;
                }
                for (QWidget* other : shown)
                    if (other != w) {
                        EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                            << name << " and " << other->objectName().toStdString();
                    }
            }
            EXPECT_GE(f->Label5->width(), f->Label5->sizeHint().width()) << "the unit in the rulers' corner";
            if (f->Preview2) {
                EXPECT_GE(f->Preview2->Label5->width(), f->Preview2->Label5->sizeHint().width());
                EXPECT_TRUE(f->Preview2->rect().contains(f->Preview2->Label2->geometry()));
                EXPECT_GE(f->Preview2->Label1->width(), f->Preview2->Label1->sizeHint().width());
                EXPECT_FALSE(f->Preview2->Label1->geometry().intersects(f->Preview2->Label2->geometry()));
            }
            delete f;
        }
    }
    LanguageOffset = languageBefore;
}

TEST_F(RichPreviewTest, ZoomIsBoundedAndAnUnreadableStepIsOneTenth)
{
    TRichPreviewForm* f = SyntheticPreview(2, 1000);
    EXPECT_FALSE(f->SpeedButton3->isEnabled());
    f->ZoomLarger();
    EXPECT_DOUBLE_EQ(f->Zoomfactor, 1.25);
    EXPECT_TRUE(f->SpeedButton3->isEnabled());
    EXPECT_EQ(f->Label7->text(), QStringLiteral("1.250"));
    for (int i = 0; i < 20; ++i)
        f->ZoomLarger();
    EXPECT_DOUBLE_EQ(f->Zoomfactor, MaxZoomFactor);
    EXPECT_EQ(f->Image1->size(), f->ScrollBox1->size() * MaxZoomFactor);
    f->ZoomReset();
    EXPECT_DOUBLE_EQ(f->Zoomfactor, 1.0);
    EXPECT_FALSE(f->SpeedButton3->isEnabled());
    f->SetZoomStepText(QStringLiteral(" . "));
    EXPECT_DOUBLE_EQ(f->ZoomStep, 0.1);
    f->SetZoomStepText(QStringLiteral("0.500"));
    EXPECT_DOUBLE_EQ(f->ZoomStep, 0.5);
    f->ZoomSmaller();
    EXPECT_DOUBLE_EQ(f->Zoomfactor, 1.0);
    delete f;
}

namespace {

// The columns of the tick marks of the ruler above the page: dark pixels on a
// row crossed by the ticks only (the axis line lies on row 11, labels above 9).
std::vector<int> RulerTicks(QWidget* preview)
{
    const QImage shot = preview->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    std::vector<int> ticks;
    const int row = 15;
    for (int x = 23; x < shot.width(); ++x)
        if (shot.constScanLine(row)[x] < 100 && (ticks.empty() || x > ticks.back() + 1))
            ticks.push_back(x);
    return ticks;
}

} // namespace

// The millimetre ruler follows the zoom: at twice the size its ticks stand twice
// as far apart, and scrolling moves them with the page.
TEST_F(RichPreviewTest, RulersFollowTheZoomAndTheScrolling)
{
    TRichPreviewForm* f = SyntheticPreview(1, 1000);
    f->show();
    f->activateWindow();
    QCoreApplication::processEvents();
    const std::vector<int> plain = RulerTicks(f);
    ASSERT_GE(plain.size(), 3u);
    const int step = plain[2] - plain[1];
    f->SetZoomStepText(QStringLiteral("1.000"));
    f->ZoomLarger();
    ASSERT_DOUBLE_EQ(f->Zoomfactor, 2.0);
    QCoreApplication::processEvents();
    const std::vector<int> zoomed = RulerTicks(f);
    ASSERT_GE(zoomed.size(), 3u);
    EXPECT_NEAR(zoomed[2] - zoomed[1], 2 * step, 2) << "the ruler ignores the zoom";
    const int dx = (zoomed[1] - zoomed[0]) / 2;
    f->ScrollBox1->horizontalScrollBar()->setValue(dx);
    QCoreApplication::processEvents();
    const std::vector<int> scrolled = RulerTicks(f);
    ASSERT_GE(scrolled.size(), 2u);
    EXPECT_NEAR(scrolled[0], zoomed[1] - dx, 2) << "the ticks do not move with the page";
    delete f;
}
