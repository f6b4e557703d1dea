// Pictures of the plot with every symbol kind, the axis dialogs and the print
// dialog for a visual check, written to <build>/gallery/charts.
#include "PlotTestSupport.h"

#include "charts/CalidrexAxisLmtsDlg.h"
#include "charts/CalidrexAxisPrptsDlg.h"
#include "charts/Calidrexsgr_sprint.h"
#include "charts/sgr_mark.h"

#include "app/CalidrexDecla.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every picture below is saved under this build folder, which the test creates first.
const QString Dir = QStringLiteral(CALIDREX_GALLERY_DIR);

// Keeps the plot together with the series and the marker set on it, so they stay alive as long as
// the plot that draws them.
struct SymbolPlot {
    std::unique_ptr<Tsp_XYPlot> plot;
    std::vector<std::unique_ptr<Tsp_XYLine>> lines;
    std::unique_ptr<Tsp_ImageMarker> marker;
};

// One line per symbol kind, a legend drawn at the end and a picture marker.
SymbolPlot MakeSymbolPlot()
{
    SymbolPlot s;
    s.plot = MakePlot(640, 420);
    Tsp_XYPlot* p = s.plot.get();
    p->SetBorderStyle(bs_Raised);
    p->SetColor(QColor(0xF0, 0xF0, 0xF0));
    p->BottomAxis()->SetCaption(QStringLiteral("Time [min]"));
    p->LeftAxis()->SetCaption(QStringLiteral("Temperature [°C]"));
    p->BottomAxis()->SetMargin(20); // room for the captions
    p->LeftAxis()->SetMargin(20);
    p->BottomAxis()->SetMinMax(0, 120);
    p->LeftAxis()->SetMinMax(0, 1200);
    const struct {
        TPointKind kind;
        QColor color;
        Qt::PenStyle style;
        const char* legend;
    } kinds[] = {
        {ptRectangle, Qt::black, Qt::SolidLine, "Rectangle"}, {ptEllipse, Qt::red, Qt::DotLine, "Ellipse"},
        {ptDiamond, Qt::blue, Qt::DashLine, "Diamond"},       {ptCross, QColor(0, 128, 0), Qt::SolidLine, "Cross"},
        {ptCustom, Qt::magenta, Qt::SolidLine, "Custom"},     {ptTriangle, QColor(128, 64, 0), Qt::SolidLine, "Triangle"},
        {ptDownTriangle, Qt::darkCyan, Qt::DashDotLine, "Down triangle"},
    };
    // k is the index of the symbol kind, used below to give each curve its own height and rise.
    int k = 0;
    for (const auto& c : kinds) {
        auto l = std::make_unique<Tsp_XYLine>();
        l->LineAttr().SetColor(c.color);
        l->LineAttr().SetStyle(c.style);
        l->PointAttr().SetKind(c.kind);
        l->PointAttr().SetVisible(true);
        l->PointAttr().SetHSize(9);
        l->PointAttr().SetVSize(9);
        l->PointAttr().SetColor(c.color.lighter(170));
        l->PointAttr().SetBorderColor(c.color);
        l->SetLegend(QString::fromUtf8(c.legend));
        if (c.kind == ptCustom)
            l->OnDrawCustomPoint = [](const Tsp_XYLine* line, double, double, int x, int y) {
                QPainter* cv = line->Canvas();
                cv->drawLine(x - 4, y - 4, x + 4, y + 4);
                cv->drawLine(x - 4, y + 4, x + 4, y - 4);
            };
        for (int i = 0; i <= 12; ++i) {
            const double t = 10.0 * i;
            // Each curve starts at 20 and rises towards 20 + (1050 - 110k) with time constant 12 +
            // 6k: for k = 0 it nears 1070 by t = 120, and for k = 6 it nears 410 with constant 48,
            // all within the axis range 0..1200.
            l->AddXY(t, 20 + (1050 - 110 * k) * (1 - std::exp(-t / (12.0 + 6 * k))));
        }
        l->SetPlot(p);
        s.lines.push_back(std::move(l));
        ++k;
    }
    // A 60 x 40 orange picture with its text centred, placed below at the data point (92, 420).
    QImage pic(60, 40, QImage::Format_ARGB32_Premultiplied);
    pic.fill(QColor(255, 200, 0));
    {
        QPainter pp(&pic);
        pp.drawText(pic.rect(), Qt::AlignCenter, QStringLiteral("Marker"));
    }
    s.marker = std::make_unique<Tsp_ImageMarker>();
    s.marker->SetPicture(pic);
    s.marker->SetX(92);
    s.marker->SetY(420);
    s.marker->SetPlot(p);
    // After the plot is drawn, paints a legend in the bottom right of the field: seven rows 16
    // pixels apart, each a 30 x 14 marker cell, on a white box 150 wide and 7 * 16 + 6 = 118 high
    // that starts 4 pixels above and left of the first cell.
    p->OnDrawEnd = [&lines = s.lines](Tsp_XYPlot* plot) {
        QPainter* c = plot->DrawingCanvas();
        const QRect f = plot->FieldRect();
        QRect cell(f.right() - 150, f.bottom() - 7 * 16 - 8, 30, 14);
        c->fillRect(QRect(cell.left() - 4, cell.top() - 4, 150, 7 * 16 + 6), Qt::white);
        for (const auto& l : lines) {
            l->DrawLegendMarker(*c, cell);
            c->setPen(Qt::black);
            // The text stands 6 pixels right of the marker cell, with its baseline 11 pixels below
            // the cell's top.
            c->drawText(cell.right() + 6, cell.top() + 11, l->Legend());
            cell.translate(0, 16);
        }
    };
    return s;
}

} // namespace

TEST(ChartsGallery, PlotDialogsAndPrintDialog)
{
#ifdef __SANITIZE_ADDRESS__
    // LeakSanitizer's exit scan crashes on a dynamic-TLS block left by the print
    // path in this process; the pictures come from a build without sanitizers.
    GTEST_SKIP() << "gallery of the dialogs is made without AddressSanitizer";
#endif
    ASSERT_TRUE(QDir().mkpath(Dir));
    SymbolPlot s = MakeSymbolPlot();
    EXPECT_TRUE(s.plot->RenderImage().save(Dir + QStringLiteral("/plot-symbols.png")));
    // The second picture is taken on screen with buffered display and the x cursor at 55;
    // processEvents lets the widget paint before the grab.
    s.plot->SetBufferedDisplay(true);
    s.plot->SetXCursorVal(55);
    s.plot->SetXCursorOn(true);
    s.plot->show();
    QApplication::processEvents();
    EXPECT_TRUE(s.plot->grab().save(Dir + QStringLiteral("/plot-buffered-cursor.png")));
    s.plot->hide();

    for (const bool dutch : {false, true}) {
        // 10000 selects the Dutch texts and 20000 the English ones; the English value is set again
        // after the loop.
        LanguageOffset = dutch ? 10000 : 20000;
        const QString lang = dutch ? QStringLiteral("nl") : QStringLiteral("en");
        TFAxisLmtsDlg* l = AxisLimitsDialog();
        // The zero timer runs from the event loop while the dialog is open, grabs it, then clicks
        // Cancel so the edit call can return.
        QTimer::singleShot(0, l, [l, lang] {
            QApplication::processEvents();
            EXPECT_TRUE(l->grab().save(Dir + QStringLiteral("/axis-limits-%1.png").arg(lang)));
            l->CancelBtn->click();
        });
        EditAxisLimits(s.plot.get());
        TFAxisPrptsDlg* p = AxisPropertiesDialog();
        QTimer::singleShot(0, p, [p, lang] {
            QApplication::processEvents();
            EXPECT_TRUE(p->grab().save(Dir + QStringLiteral("/axis-properties-%1.png").arg(lang)));
            p->CloseBtn->click();
        });
        EditAxisProperties(s.plot.get());

        TMFPrintDlg* d = PlotPrintDialog();
        // The PDF goes into the test user folder; only its rendering lands in the gallery.
        const QString pdf = TestUserFolder() + QStringLiteral("/gallery-%1.pdf").arg(lang);
        d->Printer->setOutputFormat(QPrinter::PdfFormat);
        d->Printer->setOutputFileName(pdf);
        QTimer::singleShot(0, d, [d, lang] {
            QApplication::processEvents();
            EXPECT_TRUE(d->grab().save(Dir + QStringLiteral("/print-dialog-%1.png").arg(lang)));
            d->btPrint->click();
        });
        SetPrinterCheck([] { return true; }); // the page goes into the file above
        PrintXYPlot(s.plot.get());
        SetPrinterCheck({});
        // pdftoppm is optional: without it no printed-page picture is made. It renders the PDF at
        // 40 dpi into a single PNG named after the language.
        const QString ppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (!ppm.isEmpty())
            QProcess::execute(ppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                    QStringLiteral("-singlefile"), pdf, Dir + QStringLiteral("/printed-page-") + lang});
        // The dialogs are deleted at the end of each pass, before the language changes for the
        // next one.
        delete FAxisLmtsDlg;
        delete FAxisPrptsDlg;
        delete MFPrintDlg;
    }
    LanguageOffset = 20000;
}
