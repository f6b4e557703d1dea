// The page's size and text state, and measuring 8-bit text in its current font.
#include "pdf/PdfDocument.h"

#include <algorithm>
#include <cmath>

namespace qpdf {

void TPdfPage::SetPageWidth(int v)
{
    if (auto* box = PdfArrayByName("MediaBox"))
        if (auto* n = dynamic_cast<TPdfNumber*>(box->Items(2)))
            n->SetValue(v);
}

void TPdfPage::SetPageHeight(int v)
{
    if (auto* box = PdfArrayByName("MediaBox"))
        if (auto* n = dynamic_cast<TPdfNumber*>(box->Items(3)))
            n->SetValue(v);
}

// Both sizes are read before either is written, because after SetPageWidth(h) PageWidth() would
// already return h. Nothing changes when the page already has the asked orientation.
void TPdfPage::SetPageLandscape(bool v)
{
    if (v == PageLandscape())
        return;
    const int w = PageWidth(), h = PageHeight();
    SetPageWidth(h);
    SetPageHeight(w);
}

void TPdfPage::SetCharSpace(double v)
{
    // NaN and infinities are refused along with values outside -30..300. A negative spacing is
    // allowed and draws characters closer together.
    if (!std::isfinite(v) || v < -30 || v > 300)
        throw EPdfInvalidValue("SetCharSpace");
    FCharSpace = v;
}

void TPdfPage::SetWordSpace(double v)
{
    if (!std::isfinite(v) || v < 0)
        throw EPdfInvalidValue("SetWordSpace");
    FWordSpace = v;
}

void TPdfPage::SetFontSize(double v)
{
    if (!std::isfinite(v) || v < 0 || v > 2000)
        throw EPdfInvalidValue("SetFontSize");
    FFontSize = v;
}

void TPdfPage::SetLeading(double v)
{
    if (!std::isfinite(v) || v < 0 || v > 300)
        throw EPdfInvalidValue("SetLeading");
    FLeading = v;
}

void TPdfPage::SetHorizontalScaling(double v)
{
    if (!std::isfinite(v))
        throw EPdfInvalidValue("SetHorizontalScaling");
    // Out-of-range values are clamped rather than refused: 5 becomes 10 and 500 becomes 300.
    FHorizontalScaling = std::clamp(v, 10.0, 300.0);
}

namespace {
// Width of byte `i` with spacing, as the text state adds it up.
double CharAdvance(const TPdfPage& page, std::string_view text, std::size_t i)
{
    // Font widths are in thousandths of the font size. For example, a glyph width of 500 at font
    // size 12 gives 6 points.
    double w = page.Font()->GetAnsiCharWidth(text, i) * page.FontSize() / 1000;
    const double scaling = page.HorizontalScaling();
    // A scaling of 0 or 100 leaves the width as it is. Otherwise, 6 points at 150 becomes 9.
    if (scaling != 0 && scaling != 100)
        w = w * scaling / 100;
    // Character spacing is added only after glyphs of positive width, so a zero-width byte adds
    // nothing at all.
    double c = w > 0 ? w + page.CharSpace() : 0;
    // Word spacing goes to each space except one in the last position of the text.
    if (text[i] == ' ' && i + 1 < text.size() && page.WordSpace() > 0)
        c += page.WordSpace();
    return c;
}
} // namespace

double TPdfPage::TextWidth(std::string_view text) const
{
    if (!FFont)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        sum += CharAdvance(*this, text, i);
    // Removes the character spacing counted after the last character. For example, advances of
    // 6+0.5 and 5+0.5 give 11.5.
    return sum - FCharSpace;
}

int TPdfPage::MeasureText(std::string_view text, double width) const
{
    if (!FFont)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        sum += CharAdvance(*this, text, i);
        // Stops at the first byte whose advance, with its spacing, overruns `width`, and returns
        // the number of bytes before it. For example, advances of 6, 6 and 6 against width 13
        // return 2, because the sum reaches 18 at index 2.
        if (sum > width)
            return int(i);
    }
    return int(text.size());
}

} // namespace qpdf
