/*
 * Turns a 1-based entry number into a colour and point shape, applies such an entry to a line
 * series, and builds axis captions and plane labels from localized texts by graph kind. The result
 * palette and the plane palette share one lookup, so they differ only in the order of their
 * fourteen colours. The six point shapes repeat every six entries. The captions hold the units of
 * each kind; kinds without a caption of their own fall back to an empty string on the left axis
 * and a temperature caption on the bottom axis.
 */
#include "charts/GraphPalette.h"

#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"

#include <array>

namespace {

constexpr QRgb Aqua = 0x00FFFF, Blue = 0x0000FF, Fuchsia = 0xFF00FF, Gray = 0x808080, Green = 0x008000,
               Lime = 0x00FF00, Maroon = 0x800000, Navy = 0x000080, Olive = 0x808000, Purple = 0x800080,
               Red = 0xFF0000, Silver = 0xC0C0C0, Yellow = 0xFFFF00, Black = 0x000000;

constexpr std::array<TPointKind, 6> Shapes = {ptRectangle, ptCross, ptDiamond, ptDownTriangle, ptEllipse,
                                              ptTriangle};

// Entries 15 to 20 fold onto 1 to 6 before the range check, so e = 17 becomes 3: the third colour
// and Shapes[2], the diamond. Zero, negatives and 21 or more give a black rectangle.
TPaletteEntry Entry(const std::array<QRgb, 14>& colours, int e)
{
    if (e >= 15 && e <= 20)
        e -= 14;
    if (e < 1 || e > 14)
        return {QColor(Qt::black), ptRectangle};
    // Shapes repeat every six entries. Entry 7 takes (7 - 1) % 6 = 0, the same rectangle as entry
    // 1, but a different colour.
    return {QColor::fromRgb(colours[size_t(e - 1)]), Shapes[size_t((e - 1) % 6)]};
}

} // namespace

TPaletteEntry ResultPalette(int e)
{
    static constexpr std::array<QRgb, 14> colours = {Aqua, Blue, Fuchsia, Gray, Green, Lime, Maroon,
                                                     Navy, Olive, Purple, Red, Silver, Yellow, Black};
    return Entry(colours, e);
}

TPaletteEntry PlanePalette(int e)
{
    // Red leads this palette, and black is fourth, so the first planes are told apart by colour
    // alone.
    static constexpr std::array<QRgb, 14> colours = {Red, Blue, Fuchsia, Black, Green, Lime, Maroon,
                                                     Navy, Olive, Purple, Aqua, Silver, Yellow, Gray};
    return Entry(colours, e);
}

void ApplyPalette(Tsp_XYLine& Line, const TPaletteEntry& Entry, bool AllBlack)
{
    // AllBlack overrides only the colour: the shape still comes from the entry, so black lines
    // stay distinguishable by their points.
    const QColor c = AllBlack ? QColor(Qt::black) : Entry.Colour;
    Line.LineAttr().SetColor(c);
    Line.LineAttr().SetWidth(1);
    Line.PointAttr().SetKind(Entry.Shape);
    Line.PointAttr().SetBorderColor(c);
    Line.PointAttr().SetColor(c);
}

QString LeftAxisCaption(int Kind)
{
    switch (Kind) {
    case 1: case 2: case 3: case 12:
        return LoadUIText(158) + QStringLiteral(" [°C]");
    case 4:
        return LoadUIText(166) + QStringLiteral(" [kW/m2]");
    case 5:
        return LoadUIText(167) + QStringLiteral(" [W/m°C]");
    case 6:
        return LoadUIText(168) + QStringLiteral(" [J/kg°C]");
    case 7:
        return LoadUIText(169) + QStringLiteral(" [N/mm2]");
    case 8: case 11:
        return LoadUIText(170) + QStringLiteral(" [N/mm2]");
    case 9:
        return LoadUIText(171) + QStringLiteral(" [N/mm2]");
    case 10:
        return LoadUIText(172) + QStringLiteral(" [-](* 1E-5)");
    case 13:
        return LoadUIText(1142) + QStringLiteral(" [kW/m2]");
    default:
        return {};
    }
}

// Any kind not listed gets a temperature caption here, including the property tables of kinds 5 to
// 11, which plot over temperature.
QString BottomAxisCaption(int Kind)
{
    switch (Kind) {
    case 1:
        return LoadUIText(159) + QStringLiteral(" [m]");
    case 2: case 3: case 4: case 12: case 13:
        return LoadUIText(160) + QStringLiteral(" [min.]");
    default:
        return LoadUIText(158) + QStringLiteral(" [°C]");
    }
}

QString PlaneLabel(int Plane, double X)
{
    // arg(Plane, 2) right-aligns the number in two characters, so plane 3 reads " 3" and labels up
    // to 99 line up.
    return LoadUIText(163) + QStringLiteral("%1").arg(Plane, 2) + QStringLiteral(" (X=") + RealToStr(8, 8, 4, X)
         + QStringLiteral(")");
}
