#include "platform/richtext/RtfWords.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using TEntry = std::pair<std::string_view, TRtfWord>;

// Sorted by name for the binary search.
constexpr auto Words = [] {
    // The count 104 is part of the type, so an entry added without raising it makes the
    // initialiser fail to compile; the lambda runs at compile time.
    std::array<TEntry, 104> w{{
        {"aftncn", TRtfWord::Skipped}, {"aftnsep", TRtfWord::Skipped}, {"aftnsepc", TRtfWord::Skipped},
        {"annotation", TRtfWord::Skipped}, {"atnauthor", TRtfWord::Skipped}, {"atndate", TRtfWord::Skipped},
        {"atnid", TRtfWord::Skipped}, {"atnref", TRtfWord::Skipped}, {"author", TRtfWord::Skipped},
        {"b", TRtfWord::B}, {"bin", TRtfWord::Bin}, {"blue", TRtfWord::Blue}, {"bullet", TRtfWord::Bullet},
        {"cell", TRtfWord::Cell}, {"cellx", TRtfWord::Cellx}, {"cf", TRtfWord::Cf},
        {"clbrdrb", TRtfWord::CellBorder}, {"clbrdrl", TRtfWord::CellBorder}, {"clbrdrr", TRtfWord::CellBorder},
        {"clbrdrt", TRtfWord::CellBorder}, {"colorschememapping", TRtfWord::Skipped}, {"colortbl", TRtfWord::ColourTable},
        {"comment", TRtfWord::Skipped}, {"datastore", TRtfWord::Skipped}, {"deff", TRtfWord::Deff},
        {"dibitmap", TRtfWord::DiBitmap}, {"doccomm", TRtfWord::Skipped}, {"emdash", TRtfWord::EmDash},
        {"emfblip", TRtfWord::OtherPicture}, {"emspace", TRtfWord::EmSpace}, {"endash", TRtfWord::EnDash},
        {"enspace", TRtfWord::EnSpace}, {"f", TRtfWord::F}, {"fi", TRtfWord::Fi}, {"filetbl", TRtfWord::Skipped},
        {"fldinst", TRtfWord::Skipped}, {"fonttbl", TRtfWord::FontTable}, {"footer", TRtfWord::Skipped},
        {"footerf", TRtfWord::Skipped}, {"footerl", TRtfWord::Skipped}, {"footerr", TRtfWord::Skipped},
        {"footnote", TRtfWord::Skipped}, {"fs", TRtfWord::Fs}, {"ftncn", TRtfWord::Skipped},
        {"ftnsep", TRtfWord::Skipped}, {"ftnsepc", TRtfWord::Skipped}, {"generator", TRtfWord::Skipped},
        {"green", TRtfWord::Green}, {"header", TRtfWord::Skipped}, {"headerf", TRtfWord::Skipped},
        {"headerl", TRtfWord::Skipped}, {"headerr", TRtfWord::Skipped}, {"i", TRtfWord::I},
        {"info", TRtfWord::Skipped}, {"intbl", TRtfWord::Intbl}, {"jpegblip", TRtfWord::JpegBlip}, {"keywords", TRtfWord::Skipped},
        {"latentstyles", TRtfWord::Skipped}, {"ldblquote", TRtfWord::LDblQuote}, {"li", TRtfWord::Li},
        {"line", TRtfWord::Line}, {"listoverridetable", TRtfWord::Skipped}, {"listtable", TRtfWord::Skipped},
        {"lquote", TRtfWord::LQuote}, {"macpict", TRtfWord::OtherPicture}, {"nonshppict", TRtfWord::Skipped},
        {"objdata", TRtfWord::Skipped}, {"operator", TRtfWord::Skipped}, {"page", TRtfWord::Par},
        {"par", TRtfWord::Par}, {"pard", TRtfWord::Pard}, {"pich", TRtfWord::PicH},
        {"pichgoal", TRtfWord::PicHGoal}, {"picscalex", TRtfWord::PicScaleX}, {"picscaley", TRtfWord::PicScaleY},
        {"pict", TRtfWord::Pict}, {"picw", TRtfWord::PicW}, {"picwgoal", TRtfWord::PicWGoal},
        {"plain", TRtfWord::Plain}, {"pmmetafile", TRtfWord::OtherPicture}, {"pngblip", TRtfWord::PngBlip},
        {"pntext", TRtfWord::Skipped}, {"private", TRtfWord::Skipped}, {"qc", TRtfWord::Qc},
        {"qj", TRtfWord::Qj}, {"ql", TRtfWord::Ql}, {"qr", TRtfWord::Qr}, {"rdblquote", TRtfWord::RDblQuote},
        {"red", TRtfWord::Red}, {"revtbl", TRtfWord::Skipped}, {"ri", TRtfWord::Ri},
        {"row", TRtfWord::Row}, {"rquote", TRtfWord::RQuote}, {"rsidtbl", TRtfWord::Skipped}, {"sect", TRtfWord::Par},
        {"shppict", TRtfWord::ShpPict}, {"strike", TRtfWord::Strike}, {"stylesheet", TRtfWord::Skipped},
        {"subject", TRtfWord::Skipped}, {"tab", TRtfWord::Tab}, {"themedata", TRtfWord::Skipped},
        {"title", TRtfWord::Skipped}, {"trleft", TRtfWord::Trleft}, {"trowd", TRtfWord::Trowd},
    }};
    return w;
}();

// Uses the same plain byte order as the lookup's comparator, so an entry inserted out of place
// stops the build instead of being missed by the search.
static_assert(std::is_sorted(Words.begin(), Words.end(),
                             [](const TEntry& a, const TEntry& b) { return a.first < b.first; }));

} // namespace

TRtfWord LookUpRtfWord(std::string_view name)
{
    const auto it = std::lower_bound(Words.begin(), Words.end(), name,
                                     [](const TEntry& e, std::string_view n) { return e.first < n; });
    // The search only yields a position, so the name must still match exactly: "cel" lands on
    // "cell", fails here and falls through to the rules below.
    if (it != Words.end() && it->first == name)
        return it->second;
    // The underline kinds (dotted, double, wave, ...) all underline; \ulnone
    // and \ulc (underline colour) do not.
    if (name.size() > 2 && name.starts_with("ul") && name != "ulc")
        return name == "ulnone" ? TRtfWord::UlNone : TRtfWord::Ul;
    if (name == "ul")
        return TRtfWord::Ul;
    if (name == "u")
        return TRtfWord::U;
    if (name == "uc")
        return TRtfWord::Uc;
    // \striked is read as plain strike-out.
    if (name == "striked")
        return TRtfWord::Strike;
    // These join emfblip, macpict and pmmetafile under OtherPicture.
    if (name == "wbitmap" || name == "wmetafile")
        return TRtfWord::OtherPicture;
    return TRtfWord::Unknown;
}
