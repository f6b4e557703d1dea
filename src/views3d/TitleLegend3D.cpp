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

#include <algorithm>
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
const QString CourierNew = QStringLiteral("Courier New");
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
    const QString texts[] = {LoadUIText(TextMinTemperature), RealToStr(8, 8, 2, Min_) + QStringLiteral(" °C"),
                             LoadUIText(TextMaxTemperature), RealToStr(8, 8, 2, Max_) + QStringLiteral(" °C")};
    // Four lines above the band's lower edge, each below the one before.
    const QString courier = QStringLiteral("Courier new");
    const int size = FittingPoints(courier, std::max(MinimumTextPoints3D, Zoomed(FigureFontSize - 3) - 1),
                                   (Vp_.TopBand - 1 - y0) / 4.0, Vp_.Width, {});
    const int h = LineHeight(), top = std::max(1, std::min(y0, Vp_.TopBand - 1 - 4 * h));
    int y = top;
    for (int i = 0; i < 4; ++i) {
        if (i % 2 == 0)
            CanvasFont(Canvas_, courier, size, TemperatureColour3D(i / 2), true);
        CanvasText(Canvas_, x, y, texts[i]);
        y = std::max(y + h, top + (i + 1) * b);
    }
    Painter_.restore();
}

int TRender3D::LineHeight() const
{
    return Painter_.fontMetrics().height();
}

int TRender3D::FittingPoints(const QString& Family, int Wanted, double Pitch, double Room, const QStringList& Texts)
{
    // The frame texts may go one point below the other texts rather than overlap.
    constexpr int Smallest = MinimumTextPoints3D - 1;
    int size = std::max(Wanted, Smallest);
    for (;; --size) {
        CanvasFont(Canvas_, Family, size, Qt::black, true);
        const QFontMetrics metrics = Painter_.fontMetrics();
        const bool fits = metrics.height() <= Pitch &&
                          std::all_of(Texts.begin(), Texts.end(),
                                      [&](const QString& t) { return metrics.horizontalAdvance(t) <= Room; });
        if (fits || size <= Smallest)
            return size;
    }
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
        // The texts keep to the column and each stands below the one before, in a
        // smaller font where the picture is small for them (a scaled screen).
        const QString headings[] = {LoadUIText(PlotTemperatures3D ? TextTemperature : TextMaterial),
                                    LoadUIText(PlotTemperatures3D ? TextDistribution : TextLegend)};
        const int headingTop = Round(1.05 * T), rule = Round(1.6 * T);
        const int headingSize = FittingPoints(TimesNewRoman, 10, (rule - headingTop - 1) / 2.0, L - 4,
                                              {headings[0], headings[1]});
        CanvasFont(Canvas_, TimesNewRoman, headingSize, ToQColor(Red3D), true);
        CanvasText(Canvas_, 2, headingTop, headings[0]);
        CanvasText(Canvas_, 2, std::max(Round(1.3 * T), headingTop + LineHeight()), headings[1]);
        const int s = Round(H / 40.0), x0 = Round(0.005 * W);
        if (PlotTemperatures3D) {
            const QString time[] = {LoadUIText(TextPointInTime), Window_.TimeText, LoadUIText(TextTemperatureScale)};
            const int top = Round(1.7 * T);
            const int size = FittingPoints(TimesNewRoman, 10, (Round(2.4 * T) - top) / 2.0, L - x0 - 2,
                                           {time[0], time[1], time[2]});
            CanvasFont(Canvas_, TimesNewRoman, size, ToQColor(Blue3D), true);
            const int h = LineHeight();
            CanvasText(Canvas_, x0, top, time[0]);
            const int timeY = std::max(Round(1.9 * T), top + h);
            CanvasText(Canvas_, x0, timeY, time[1]);
            CanvasFont(Canvas_, TimesNewRoman, size, Qt::black, true);
            const int scaleY = std::max(Round(2.4 * T), timeY + h);
            CanvasText(Canvas_, x0, scaleY, time[2]);
            const int labelX = x0 + Round(0.02 * W);
            QStringList labels;
            for (int i = 1; i <= 8; ++i)
                labels << QStringLiteral(" ") + RealToStr(7, 7, 2, Min_ + (Max_ - Min_) * (i - 1) / 7.0) +
                              QStringLiteral("°C");
            const int labelSize = FittingPoints(CourierNew, TextPoints(FigureFontSize - 3), s, L - labelX - 1, labels);
            const int pitch = std::max(s, LineHeight());
            // The first label (5 pixels above its bar) below the scale's heading.
            int y = std::max(Round(2.6 * T), scaleY + h + 5 - pitch);
            for (int i = 1; i <= 8; ++i) {
                const double f = (i - 1) / 7.0;
                const QColor c = TemperatureColour3D(f);
                CanvasPen(Canvas_, c, Qt::SolidLine, pmCopy, Round(0.0075 * H));
                y += pitch;
                CanvasLine(Canvas_, x0, y, x0 + Round(0.015 * W), y);
                CanvasFont(Canvas_, CourierNew, labelSize, c, true);
                CanvasText(Canvas_, labelX, y - 5, labels[i - 1]);
            }
        } else {
            QStringList names;
            for (int i = 1; i <= M_.NCategorien; ++i)
                names << LoadUIText(TextCategory) + QStringLiteral(" ") + QString::number(i);
            const int size = FittingPoints(TimesNewRoman, 9, s, L - 4, names);
            const int pitch = std::max(s, LineHeight());
            int y = Round(1.9 * T);
            for (int i = 1; i <= M_.NCategorien; ++i) {
                CanvasFont(Canvas_, TimesNewRoman, size, ToQColor(CategoryColour(i)), true);
                CanvasText(Canvas_, 2, y, names[i - 1]);
                y += pitch;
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
