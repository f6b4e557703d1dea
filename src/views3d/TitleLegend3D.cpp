// The frame texts of the 3D picture: the temperature range with its two texts,
// the title band, the legend column and the icon.
#include "views3d/Render3D.h"

#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "charts/PlotGeometry.h"

#include <QDebug>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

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

// Tops of lines of the given heights, stacked downwards: each at its wanted top
// or below the line before it, moved up where the last would reach past Bottom,
// never above Top.
std::vector<int> StackLines(int Top, int Bottom, const std::vector<int>& Wanted,
                            const std::vector<int>& Heights)
{
    const size_t n = Wanted.size();
    std::vector<int> y(n);
    for (size_t i = 0; i < n; ++i)
        y[i] = std::max(Wanted[i], i ? y[i - 1] + Heights[i - 1] : Top);
    for (size_t i = n; i-- > 0;)
        y[i] = std::min(y[i], (i + 1 < n ? y[i + 1] : Bottom) - Heights[i]);
    for (size_t i = 0; i < n; ++i)
        y[i] = std::max(y[i], i ? y[i - 1] + Heights[i - 1] : Top);
    return y;
}

// The texts without the leading blanks they all have.
QStringList WithoutCommonLeadingBlanks(QStringList Texts)
{
    qsizetype common = -1;
    for (const QString& t : Texts) {
        qsizetype blanks = 0;
        while (blanks < t.size() && t[blanks] == QLatin1Char(' '))
            ++blanks;
        common = common < 0 ? blanks : std::min(common, blanks);
    }
    for (QString& t : Texts)
        t.remove(0, std::max<qsizetype>(common, 0));
    return Texts;
}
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
    const QStringList texts = {
        LoadUIText(TextMinTemperature), RealToStr(8, 8, 2, Min_) + QStringLiteral(" °C"),
        LoadUIText(TextMaxTemperature), RealToStr(8, 8, 2, Max_) + QStringLiteral(" °C")};
    // Four lines above the band's lower edge, each below the one before, left of the split line.
    const QString courier = QStringLiteral("Courier new");
    const double room = SplitX() - x - PenWidth(1, 3);
    const int size = FittingPoints(courier, std::max(MinimumTextPoints3D, Zoomed(FigureFontSize - 3.0) - 1),
                                   (BandBottom() - y0) / 4.0, room, texts);
    const int h = LineHeight();
    const std::vector<int> y =
        StackLines(BandTop(), BandBottom(), {y0, y0 + b, y0 + 2 * b, y0 + 3 * b}, {h, h, h, h});
    for (int i = 0; i < 4; ++i) {
        if (i % 2 == 0)
            CanvasFont(Canvas_, courier, size, TemperatureColour3D(i / 2), true);
        FrameText(x, y[size_t(i)], room, texts[i]);
    }
    Painter_.restore();
}

int TRender3D::LineHeight() const
{
    return int(std::ceil(QFontMetricsF(Painter_.font(), Painter_.device()).height()));
}

int TRender3D::FittingPoints(const QString& Family, int Wanted, double Pitch, double Room, const QStringList& Texts)
{
    // The frame texts may go one point below the other texts rather than overlap.
    constexpr int Smallest = MinimumTextPoints3D - 1;
    int size = std::max(Wanted, Smallest);
    for (;; --size) {
        CanvasFont(Canvas_, Family, size, Qt::black, true);
        const QFontMetricsF metrics(Painter_.font(), Painter_.device());
        const bool fits = std::ceil(metrics.height()) <= Pitch &&
                          std::all_of(Texts.begin(), Texts.end(),
                                      [&](const QString& t) { return metrics.horizontalAdvance(t) <= Room; });
        if (fits || size <= Smallest)
            return size;
    }
}

void TRender3D::FrameText(int X, int Y, double Room, const QString& Text)
{
    const QFontMetricsF metrics(Painter_.font(), Painter_.device());
    QString shown = Text;
    if (metrics.horizontalAdvance(shown) > Room) {
        shown = shown.trimmed();
        if (metrics.horizontalAdvance(shown) > Room)
            shown = metrics.elidedText(shown, Qt::ElideRight, std::max(0.0, Room));
    }
    if (!shown.isEmpty())
        CanvasText(Canvas_, X, Y, shown);
}

int TRender3D::SplitX() const
{
    return -Vp_.LeftMargin + Round(0.8 * (Vp_.AreaRight - Vp_.AreaLeft));
}

int TRender3D::BandTop() const
{
    return PenWidth(1, 3);
}

int TRender3D::BandBottom() const
{
    return Vp_.TopBand - PenWidth(1, 3);
}

void TRender3D::DrawTitleBlock3D()
{
    const int L = Vp_.LeftMargin, T = Vp_.TopBand, W = Vp_.Width, pen = PenWidth(1, 3);
    CanvasPen(Canvas_, ToQColor(Red3D), Qt::SolidLine, pmCopy, pen);
    CanvasRectangle(Canvas_, -L, 0, W - 4, T - 1);
    CanvasLine(Canvas_, -L, T - 1, W - 2, T - 1);
    const int xs = SplitX();
    CanvasLine(Canvas_, xs, 0, xs, T - 1);
    // The title (and the grid's second line) keeps clear of the temperature range
    // to its right and of the split line, also where the picture is small for the
    // figure font; the second line stands below the title, both above the band's line.
    const QString title = LoadUIText(PlotTemperatures3D ? TextTitleTemperatures : TextTitleGrid);
    const int titleX = Round(1.2 * L);
    const int right = PlotTemperatures3D ? Round(0.55 * W) : xs;
    const double room = right - titleX - std::max(Round(0.01 * W), pen);
    const int band = BandBottom() - BandTop();
    int subtitleSize = 0, subtitleHeight = 0;
    const QString subtitle = QStringLiteral("(") + LoadUIText(TextGridPointCount) + QStringLiteral(" ") +
                             QString::number(N_) + QStringLiteral(")");
    if (!PlotTemperatures3D) {
        subtitleSize =
            FittingPoints(TimesNewRoman, TextPoints(FigureFontSize - 3.0), band / 2.0, room, {subtitle});
        subtitleHeight = LineHeight();
    }
    const int titleSize =
        FittingPoints(TimesNewRoman, TextPoints(FigureFontSize + 1.0), band - subtitleHeight, room, {title});
    const int titleHeight = LineHeight();
    const std::vector<int> y =
        StackLines(BandTop(), BandBottom(), {Round(0.3 * T), Round(0.6 * T)}, {titleHeight, subtitleHeight});
    CanvasFont(Canvas_, TimesNewRoman, titleSize, ToQColor(Red3D), true);
    FrameText(titleX, y[0], room, title);
    if (!PlotTemperatures3D) {
        CanvasFont(Canvas_, TimesNewRoman, subtitleSize, ToQColor(Red3D), true);
        FrameText(titleX, y[1], room, subtitle);
    }
    if (!JobFileName.isEmpty()) {
        // Two lines between the split line and the frame's right edge.
        const int xf = -L + Round(0.85 * (Vp_.AreaRight - Vp_.AreaLeft));
        const double fileRoom = W - 4 - xf - pen;
        const QStringList texts = {LoadUIText(TextFileName), QFileInfo(JobFileName).fileName()};
        const int size =
            FittingPoints(TimesNewRoman, TextPoints(FigureFontSize - 2.0), band / 2.0, fileRoom, texts);
        const int h = LineHeight();
        const std::vector<int> at =
            StackLines(BandTop(), BandBottom(), {Round(0.25 * T), Round(0.45 * T)}, {h, h});
        CanvasFont(Canvas_, TimesNewRoman, size, ToQColor(Blue3D), true);
        FrameText(xf, at[0], fileRoom, texts[0]);
        FrameText(xf, at[1], fileRoom, texts[1]);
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
        // smaller font where the picture is small for them (a scaled screen), and
        // cut at their end where even that is too wide.
        const int pen = PenWidth(1, 3);
        const QStringList headings = {LoadUIText(PlotTemperatures3D ? TextTemperature : TextMaterial),
                                      LoadUIText(PlotTemperatures3D ? TextDistribution : TextLegend)};
        const int headingTop = Round(1.05 * T), rule = Round(1.6 * T);
        const double headingRoom = L - 2 - pen;
        const int headingSize =
            FittingPoints(TimesNewRoman, 10, (rule - headingTop - 1) / 2.0, headingRoom, headings);
        const int headingHeight = LineHeight();
        const std::vector<int> headingY =
            StackLines(T, rule, {headingTop, Round(1.3 * T)}, {headingHeight, headingHeight});
        CanvasFont(Canvas_, TimesNewRoman, headingSize, ToQColor(Red3D), true);
        FrameText(2, headingY[0], headingRoom, headings[0]);
        FrameText(2, headingY[1], headingRoom, headings[1]);
        const int s = Round(H / 40.0), x0 = Round(0.005 * W);
        if (PlotTemperatures3D) {
            const QStringList time = {LoadUIText(TextPointInTime), Window_.TimeText,
                                      LoadUIText(TextTemperatureScale)};
            const int top = Round(1.7 * T);
            const double timeRoom = L - x0 - pen - 1;
            const int size = FittingPoints(TimesNewRoman, 10, (Round(2.4 * T) - top) / 2.0, timeRoom, time);
            CanvasFont(Canvas_, TimesNewRoman, size, ToQColor(Blue3D), true);
            const int h = LineHeight();
            FrameText(x0, top, timeRoom, time[0]);
            const int timeY = std::max(Round(1.9 * T), top + h);
            FrameText(x0, timeY, timeRoom, time[1]);
            CanvasFont(Canvas_, TimesNewRoman, size, Qt::black, true);
            const int scaleY = std::max(Round(2.4 * T), timeY + h);
            FrameText(x0, scaleY, timeRoom, time[2]);
            const int labelX = x0 + Round(0.02 * W);
            const double labelRoom = L - labelX - pen;
            QStringList labels;
            for (int i = 1; i <= 8; ++i)
                labels << QStringLiteral(" ") + RealToStr(7, 7, 2, Min_ + (Max_ - Min_) * (i - 1) / 7.0) +
                              QStringLiteral("°C");
            const int labelSize =
                FittingPoints(CourierNew, TextPoints(FigureFontSize - 3.0), s, labelRoom, labels);
            // Where even the smallest font is too wide the labels give up the
            // blanks before their numbers (all alike, so they stay aligned),
            // then the unit, before a number is cut.
            const QFontMetricsF labelMetrics(Painter_.font(), Painter_.device());
            const auto tooWide = [&] {
                return std::any_of(labels.begin(), labels.end(), [&](const QString& t) {
                    return labelMetrics.horizontalAdvance(t) > labelRoom;
                });
            };
            if (tooWide())
                labels = WithoutCommonLeadingBlanks(labels);
            if (tooWide())
                for (QString& t : labels)
                    t.chop(2); // "°C"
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
                FrameText(labelX, y - 5, labelRoom, labels[i - 1]);
            }
        } else {
            QStringList names;
            for (int i = 1; i <= M_.NCategorien; ++i)
                names << LoadUIText(TextCategory) + QStringLiteral(" ") + QString::number(i);
            const double nameRoom = L - 2 - pen;
            int size = FittingPoints(TimesNewRoman, 9, s, nameRoom, names);
            // Where even the smallest font is too wide the entries show their
            // numbers alone, which tell the categories apart, rather than cut.
            const QFontMetricsF nameMetrics(Painter_.font(), Painter_.device());
            if (std::any_of(names.begin(), names.end(),
                            [&](const QString& t) { return nameMetrics.horizontalAdvance(t) > nameRoom; })) {
                for (int i = 1; i <= M_.NCategorien; ++i)
                    names[i - 1] = QString::number(i);
                size = FittingPoints(TimesNewRoman, 9, s, nameRoom, names);
            }
            const int pitch = std::max(s, LineHeight());
            int y = Round(1.9 * T);
            for (int i = 1; i <= M_.NCategorien; ++i) {
                CanvasFont(Canvas_, TimesNewRoman, size, ToQColor(CategoryColour(i)), true);
                FrameText(2, y, nameRoom, names[i - 1]);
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
