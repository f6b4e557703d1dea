// The frame texts of the 3D picture: the temperature range with its two texts,
// the title band, the legend column and the icon.
#include "views3d/Render3D.h"

#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "charts/PlotGeometry.h"

#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <exception>

namespace {
constexpr int TextPointInTime = TextNo(161), TextCategory = TextNo(782), TextMinTemperature = TextNo(845),
              TextMaxTemperature = TextNo(846), TextMaterial = TextNo(847), TextTemperature = TextNo(848),
              TextLegend = TextNo(849), TextDistribution = TextNo(850), TextTitleTemperatures = TextNo(851),
              TextTitleGrid = TextNo(852), TextTemperatureScale = TextNo(856), TextFileName = TextNo(857),
              TextGridPointCount = TextNo(989);

int Round(double v)
{
    return int(RoundHalfEven(v));
}

const QString TimesNewRoman = QStringLiteral("Times New Roman");
} // namespace

void TRender3D::DrawTemperatureRange3D()
{
    Max_ = -1e20;
    Min_ = 1e20;
    const auto widen = [&](size_t row) {
        if (row >= M_.TN3D.size())
            return;
        const auto& r = M_.TN3D[row];
        const size_t end = std::min(r.size(), size_t(N_) + 1);
        for (size_t n = 1; n < end; ++n) {
            Max_ = std::max(Max_, r[n]);
            Min_ = std::min(Min_, r[n]);
        }
    };
    if (M_.OverallesSchalen) {
        for (int t = 0; t <= OutputTimeCount; ++t)
            widen(size_t(t));
    } else if (TimeIndex_ >= 0) {
        widen(size_t(TimeIndex_));
    }
    // The texts stand in the title band, outside the picture area the scene is kept to.
    Painter_.save();
    Painter_.setClipping(false);
    const int x = Round(0.55 * Vp_.Width), b = Round(0.0175 * Vp_.Height), y0 = Round(0.1 * Vp_.TopBand);
    const int size = std::max(MinimumTextPoints3D, Zoomed(FigureFontSize - 3) - 1);
    CanvasFont(Canvas_, QStringLiteral("Courier new"), size, TemperatureColour3D(0), true);
    CanvasText(Canvas_, x, y0, LoadUIText(TextMinTemperature));
    CanvasText(Canvas_, x, y0 + b, RealToStr(8, 8, 2, Min_) + QStringLiteral(" °C"));
    CanvasFont(Canvas_, QStringLiteral("Courier new"), size, TemperatureColour3D(1), true);
    CanvasText(Canvas_, x, y0 + 2 * b, LoadUIText(TextMaxTemperature));
    CanvasText(Canvas_, x, y0 + 3 * b, RealToStr(8, 8, 2, Max_) + QStringLiteral(" °C"));
    Painter_.restore();
}

void TRender3D::DrawTitleBlock3D()
{
    const int L = Vp_.LeftMargin, T = Vp_.TopBand, W = Vp_.Width;
    CanvasPen(Canvas_, ToQColor(Red3D), Qt::SolidLine, pmCopy, PenWidth(1, 3));
    CanvasRectangle(Canvas_, -L, 0, W - 4, T - 1);
    CanvasLine(Canvas_, -L, T - 1, W - 2, T - 1);
    const int xs = -L + Round(0.8 * (Vp_.AreaRight - Vp_.AreaLeft));
    CanvasLine(Canvas_, xs, 0, xs, T - 1);
    // The title keeps clear of the temperature range (or of the file name) to its
    // right, also where the picture is small for the figure font.
    const QString title = LoadUIText(PlotTemperatures3D ? TextTitleTemperatures : TextTitleGrid);
    const int right = PlotTemperatures3D ? Round(0.55 * W) : -L + Round(0.85 * (Vp_.AreaRight - Vp_.AreaLeft));
    const int room = right - Round(1.2 * L) - Round(0.01 * W);
    int size = TextPoints(FigureFontSize + 1);
    CanvasFont(Canvas_, TimesNewRoman, size, ToQColor(Red3D), true);
    while (size > MinimumTextPoints3D && Painter_.fontMetrics().horizontalAdvance(title) > room)
        CanvasFont(Canvas_, TimesNewRoman, --size, ToQColor(Red3D), true);
    CanvasText(Canvas_, Round(1.2 * L), Round(0.3 * T), title);
    if (!PlotTemperatures3D) {
        CanvasFont(Canvas_, TimesNewRoman, TextPoints(FigureFontSize - 3), ToQColor(Red3D), true);
        CanvasText(Canvas_, Round(1.2 * L), Round(0.6 * T),
                   QStringLiteral("(") + LoadUIText(TextGridPointCount) + QStringLiteral(" ") +
                       QString::number(N_) + QStringLiteral(")"));
    }
    if (!JobFileName.isEmpty()) {
        const int xf = -L + Round(0.85 * (Vp_.AreaRight - Vp_.AreaLeft));
        CanvasFont(Canvas_, TimesNewRoman, TextPoints(FigureFontSize - 2), ToQColor(Blue3D), true);
        CanvasText(Canvas_, xf, Round(0.25 * T), LoadUIText(TextFileName));
        CanvasText(Canvas_, xf, Round(0.45 * T), QFileInfo(JobFileName).fileName());
    }
}

void TRender3D::DrawLegend3D()
{
    try {
        const int L = Vp_.LeftMargin, T = Vp_.TopBand, W = Vp_.Width, H = Vp_.Height;
        CanvasPen(Canvas_, ToQColor(Red3D), Qt::SolidLine, pmCopy, PenWidth(1, 3));
        CanvasRectangle(Canvas_, 0, 0, L, T);
        CanvasRectangle(Canvas_, 0, T, L, H - 4);
        CanvasLine(Canvas_, 0, Round(1.6 * T), L, Round(1.6 * T));
        CanvasFont(Canvas_, TimesNewRoman, 10, ToQColor(Red3D), true);
        CanvasText(Canvas_, 2, Round(1.05 * T),
                   LoadUIText(PlotTemperatures3D ? TextTemperature : TextMaterial));
        CanvasText(Canvas_, 2, Round(1.3 * T),
                   LoadUIText(PlotTemperatures3D ? TextDistribution : TextLegend));
        const int s = Round(H / 40.0), x0 = Round(0.005 * W);
        if (PlotTemperatures3D) {
            CanvasFont(Canvas_, TimesNewRoman, 10, ToQColor(Blue3D), true);
            CanvasText(Canvas_, x0, Round(1.7 * T), LoadUIText(TextPointInTime));
            CanvasText(Canvas_, x0, Round(1.9 * T), Window_.TimeText);
            CanvasFont(Canvas_, TimesNewRoman, 10, Qt::black, true);
            CanvasText(Canvas_, x0, Round(2.4 * T), LoadUIText(TextTemperatureScale));
            int y = Round(2.6 * T);
            for (int i = 1; i <= 8; ++i) {
                const double f = (i - 1) / 7.0;
                const QColor c = TemperatureColour3D(f);
                CanvasPen(Canvas_, c, Qt::SolidLine, pmCopy, Round(0.0075 * H));
                y += s;
                CanvasLine(Canvas_, x0, y, x0 + Round(0.015 * W), y);
                CanvasFont(Canvas_, QStringLiteral("Courier New"), TextPoints(FigureFontSize - 3), c, true);
                CanvasText(Canvas_, x0 + Round(0.02 * W), y - 5,
                           QStringLiteral(" ") + RealToStr(7, 7, 2, Min_ + (Max_ - Min_) * f) +
                               QStringLiteral("°C"));
            }
        } else {
            int y = Round(1.9 * T);
            for (int i = 1; i <= M_.NCategorien; ++i) {
                CanvasFont(Canvas_, TimesNewRoman, 9, ToQColor(CategoryColour(i)), true);
                CanvasText(Canvas_, 2, y,
                           LoadUIText(TextCategory) + QStringLiteral(" ") + QString::number(i));
                y += s;
            }
        }
    } catch (const std::exception& e) {
        qWarning() << "3D picture: the legend was not completed:" << e.what();
    }
}

QString PlotIconFile3D()
{
    return ProgramStartDirectory() + QStringLiteral("/CalidrexIconPlot3D.bmp");
}

void TRender3D::DrawPlotIcon3D()
{
    const int right = Round(0.1 * Vp_.Width) - 2, bottom = Round(0.08 * Vp_.Height);
    if (right <= 2 || bottom <= 2)
        return;
    const QRectF box(2, 2, right - 2, bottom - 2);
    // A bitmap beside the program, stretched into the corner; a file that is
    // missing or unreadable leaves the built-in icon.
    const QString file = PlotIconFile3D();
    if (QFileInfo(file).isFile()) {
        QImageReader reader(file);
        const QImage bitmap = reader.read();
        if (!bitmap.isNull()) {
            Painter_.drawImage(box, bitmap);
            return;
        }
    }
    QSvgRenderer icon(QStringLiteral(":/views3d/CalidrexIconPlot3D.svg"));
    if (icon.isValid())
        icon.render(&Painter_, box);
}
