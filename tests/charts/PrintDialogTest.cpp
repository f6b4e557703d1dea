// The plot print dialog: one page into a PDF printer, the page picture that is
// dragged and resized, and the print dialog first when there is no printer.
#include "PlotTestSupport.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "charts/Calidrexsgr_sprint.h"

#include "MessageRecorder.h"
#include "NoFileGrowth.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

QString RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QRect Geometry(const QWidget* w)
{
    return w->geometry();
}

class PrintDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A printer is installed: the plot dialog prints to the file below.
        SetPrinterCheck([] { return true; });
        dlg = PlotPrintDialog();
        pdf = TestUserFolder() + QStringLiteral("/plot.pdf");
        QFile::remove(pdf);
        dlg->Printer->setOutputFormat(QPrinter::PdfFormat);
        dlg->Printer->setOutputFileName(pdf);
    }
    void TearDown() override
    {
        delete MFPrintDlg;
        SetPrinterCheck({});
    }

    // Prints through the dialog, pressing `button` once it shows.
    void Print(Tsp_XYPlot* plot, const char* button = "btPrint")
    {
        QTimer::singleShot(0, dlg, [this, button] { dlg->findChild<QPushButton*>(QLatin1String(button))->click(); });
        PrintXYPlot(plot);
    }

    TMFPrintDlg* dlg = nullptr;
    QString pdf;
};

} // namespace

TEST_F(PrintDialog, OneLandscapePageForAWidePlot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    auto plot = MakePlot(500, 300);
    plot->BottomAxis()->SetCaption(QStringLiteral("Duration"));
    auto line = MakeDiagonal(plot.get(), Qt::red);
    plot->BottomAxis()->SetMinMax(0, 100);
    plot->LeftAxis()->SetMinMax(0, 100);
    Print(plot.get());
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << qPrintable(info);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(info);
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << "not landscape";
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Duration"))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("100"))) << qPrintable(text);
    }
    // The picture keeps the plot's proportions inside the page's usable area.
    const QRect img = Geometry(dlg->PlotImage);
    EXPECT_NEAR(double(img.width()) / img.height(), 500.0 / 300, 0.03);
    EXPECT_GE(img.left(), dlg->DAR.Left);
    EXPECT_LE(img.right() + 1, dlg->DAR.Right);
}

TEST_F(PrintDialog, CloseAndASecondPrintKeepThePicture)
{
    auto plot = MakePlot(400, 300);
    Print(plot.get(), "btClose");
    EXPECT_FALSE(QFile::exists(pdf));
    // The user moves the picture; a plot of the same proportions keeps it there.
    dlg->PlotImage->move(dlg->PlotImage->pos() + QPoint(7, 5));
    const QRect placed = Geometry(dlg->PlotImage);
    plot->resize(800, 600);
    Print(plot.get(), "btClose");
    EXPECT_EQ(Geometry(dlg->PlotImage), placed);
    // Proportions that differ by more than 2 %: laid out afresh.
    plot->resize(800, 400);
    Print(plot.get(), "btClose");
    EXPECT_NE(Geometry(dlg->PlotImage), placed);
    EXPECT_NEAR(double(dlg->PlotImage->width()) / dlg->PlotImage->height(), 2.0, 0.03);
}

TEST_F(PrintDialog, FitToPageFillsTheUsableArea)
{
    auto plot = MakePlot(400, 300);
    QTimer::singleShot(0, dlg, [this] {
        dlg->cbAspectSize->setCurrentIndex(1);
        dlg->cbAspectSizeChange();
        const QRect g = Geometry(dlg->PlotImage);
        EXPECT_EQ(g.left(), dlg->DAR.Left);
        EXPECT_EQ(g.top(), dlg->DAR.Top);
        EXPECT_EQ(g.width(), dlg->DAR.Width());
        EXPECT_EQ(g.height(), dlg->DAR.Height());
        dlg->btClose->click();
    });
    PrintXYPlot(plot.get());
}

TEST_F(PrintDialog, DraggingThePictureStopsAtThePageEdge)
{
    auto plot = MakePlot(400, 300);
    QTimer::singleShot(0, dlg, [this] {
        TPlotImage* img = dlg->PlotImage;
        const QRect start = Geometry(img);
        const QPoint in(img->width() / 2, img->height() / 2);
        QTest::mouseMove(img, in);
        QTest::mousePress(img, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mouseMove(img, in + QPoint(10, 6));
        QTest::mouseRelease(img, Qt::LeftButton, Qt::NoModifier, in + QPoint(10, 6));
        EXPECT_EQ(Geometry(img), start.translated(10, 6));
        // Far to the left and up: stopped at the page shape.
        QTest::mousePress(img, Qt::LeftButton, Qt::NoModifier, in);
        QTest::mouseMove(img, in - QPoint(1000, 1000));
        QTest::mouseRelease(img, Qt::LeftButton, Qt::NoModifier, in - QPoint(1000, 1000));
        EXPECT_EQ(img->pos(), dlg->PageShape->pos());
        // The right edge resizes, keeping the proportion.
        const QPoint edge(img->width() - 2, img->height() / 2);
        QTest::mouseMove(img, edge);
        EXPECT_EQ(img->cursor().shape(), Qt::SizeHorCursor);
        const double ar = double(img->width()) / img->height();
        QTest::mousePress(img, Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseMove(img, edge - QPoint(40, 0));
        QTest::mouseRelease(img, Qt::LeftButton, Qt::NoModifier, edge - QPoint(40, 0));
        EXPECT_EQ(img->width(), start.width() - 40);
        EXPECT_NEAR(double(img->width()) / img->height(), ar, 0.05);
        // A right-button release without a drag changes nothing.
        const QRect before = Geometry(img);
        QTest::mouseClick(img, Qt::RightButton, Qt::NoModifier, in);
        EXPECT_EQ(Geometry(img), before);
        dlg->btClose->click();
    });
    PrintXYPlot(plot.get());
}

// Without a printer the print dialog comes first, every time (a file chosen
// before is never overwritten unasked), offering a PDF file beside the job; its
// choice prints the page, its Cancel prints nothing and says nothing.
// A page the printer does not take is reported, not passed over in silence.
TEST_F(PrintDialog, PrinterThatRefusesThePageIsReported)
{
    const QString unwritable = TestUserFolder() + QStringLiteral("/no such folder/plot.pdf");
    dlg->Printer->setOutputFileName(unwritable);
    MessageRecorder messages;
    auto plot = MakePlot();
    Print(plot.get());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text, LoadUIText(4072) + QLatin1Char('\n') + unwritable + QStringLiteral(": ") +
                                             QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(messages.messages[0].type, mtError);
    EXPECT_FALSE(QFile::exists(unwritable));
}

// A print to a file the disk cannot take keeps the old file and leaves no
// other; the message names the file and the system's reason.
TEST_F(PrintDialog, FailedPrintToAFileKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Example graph.pdf"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old graph");
    }
    dlg->Printer->setOutputFileName(file);
    MessageRecorder messages;
    auto plot = MakePlot();
    {
        NoFileGrowth full(2000);
        Print(plot.get());
    }
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text, LoadUIText(4072) + QLatin1Char('\n') + file + QStringLiteral(": ") +
                                             QString::fromLocal8Bit(std::strerror(EFBIG)));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old graph"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Example graph.pdf")});
    EXPECT_EQ(dlg->Printer->outputFileName(), file);
}

TEST_F(PrintDialog, NoPrinterOffersThePrintDialogWithAPdfFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    SetPrinterCheck([] { return false; });
    JobFileName = TestUserFolder() + QStringLiteral("/jobs/Wall.Calidrex");
    for (bool accept : {false, true, true}) {
        SCOPED_TRACE(accept ? "file chosen" : "cancelled");
        QFile::remove(pdf);
        QString offered;
        dlg->PrinterSetupDialog = [&](QPrinter& printer) {
            offered = printer.outputFileName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return accept;
        };
        MessageRecorder messages;
        auto plot = MakePlot();
        if (accept)
            Print(plot.get());
        else
            PrintXYPlot(plot.get()); // no plot dialog: it would block here
        EXPECT_EQ(offered, TestUserFolder() + QStringLiteral("/jobs/Wall graph.pdf"));
        EXPECT_EQ(messages.Count(), 0);
        EXPECT_EQ(QFile::exists(pdf), accept);
    }
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << qPrintable(info);
}
