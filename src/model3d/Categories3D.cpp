/*
 * Keeps the global Model3D consistent while the geometry window edits it. Each axis's grid blocks
 * are reached through reference views, and the node counts and body sizes are derived from them.
 * The per-category arrays are grown to NCategorien + 1 entries, with index 0 unused, before any
 * category is checked or copied. Lowering the category count moves nodes and volumes of dropped
 * categories to the base category. Material files of one category are read and written with their
 * mechanical tables cleared, and a write is committed only after all its bytes are written.
 */
#include "model3d/Categories3D.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "model3d/Grid3D.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int TextPointsCut = 2851, TextNodeCategoryInvalid = 2852;
constexpr int TextMaterialNotWritten = 1304;

// Only grows: a vector of 5 entries asked for 3 stays at 5, so entries beyond n keep their
// contents.
template <class T>
void SizeAtLeast(std::vector<T>& v, size_t n)
{
    if (v.size() < n)
        v.resize(n);
}

} // namespace

// The fields are references into Model3D, so writing through Count, Lengths or Intervals changes
// the model itself; any axis other than 0 or 1 gives the Z blocks.
TAxisBlocks3D AxisBlocks3D(int axis)
{
    TData3D& m = Model3D;
    switch (axis) {
    case 0:
        return {m.AantalBlokkenXRichting, m.BlokXCoord, m.NXBlok};
    case 1:
        return {m.AantalBlokkenYRichting, m.BlokYCoord, m.NYBlok};
    default:
        return {m.AantalBlokkenZRichting, m.BlokZCoord, m.NZBlok};
    }
}

QString AxisLetter3D(int axis)
{
    // The axis is clamped, so 3 gives "Z" and -1 gives "X".
    return QString(QChar(u'X' + std::clamp(axis, 0, 2)));
}

QString CheckAxisBlocks3D(int axis)
{
    const TAxisBlocks3D b = AxisBlocks3D(axis);
    const QString letter = AxisLetter3D(axis);
    const auto t = [](int n) { return LoadUIText(n); };
    // No blocks at all gives one message naming only the axis letter; block messages below number
    // the blocks from 1.
    if (b.Count < 1)
        return t(949) + QLatin1Char(' ') + letter + t(950);
    for (int k = 0; k < b.Count; ++k) {
        const QString block = QString::number(k + 1);
        // A block with no Intervals entry counts as unusable, just like one with fewer than 2
        // intervals.
        if (size_t(k) >= b.Intervals.size() || b.Intervals[size_t(k)] < 2)
            return t(951) + QLatin1Char(' ') + letter + t(952) + block + t(953);
        // Written as !(x > 0) so that a NaN length fails as well.
        if (size_t(k) >= b.Lengths.size() || !(b.Lengths[size_t(k)] > 0))
            return t(954) + letter + t(955) + block + t(956);
    }
    return {};
}

void UpdateNodeCounts3D()
{
    TData3D& m = Model3D;
    int* nodes[3] = {&m.NX, &m.NY, &m.NZ};
    double* sizes[3] = {&m.MaxXCoord, &m.MaxYCoord, &m.MaxZCoord};
    for (int axis = 0; axis < 3; ++axis) {
        const TAxisBlocks3D b = AxisBlocks3D(axis);
        // Intervals are summed in long long and clamped into int, so even a huge sum never wraps
        // round.
        long long intervals = 0;
        double length = 0;
        const int count = std::max(b.Count, 0);
        for (size_t k = 0; k < size_t(count); ++k) {
            intervals += k < b.Intervals.size() ? b.Intervals[k] : 0;
            length += k < b.Lengths.size() ? b.Lengths[k] : 0.0;
        }
        *nodes[axis] = int(std::clamp<long long>(1 + intervals, INT_MIN, INT_MAX));
        *sizes[axis] = length;
    }
}

void SizeCategoryArrays3D()
{
    TData3D& m = Model3D;
    // Category numbers run from 1, so index 0 of each array is unused; NCategorien 3 gives 4
    // entries.
    const size_t entries = size_t(std::max(m.NCategorien, 0)) + 1;
    SizeAtLeast(m.LabdaN, entries);
    SizeAtLeast(m.SWN, entries);
    SizeAtLeast(m.Labda, entries);
    SizeAtLeast(m.SW, entries);
    SizeAtLeast(m.SM, entries);
    SizeAtLeast(m.StartTemp, entries);
    const size_t described = m.CategorieBeschrijvingen.size();
    SizeAtLeast(m.CategorieBeschrijvingen, entries);
    for (size_t c = 1; c < entries; ++c) {
        // A new category gets one (empty) description line; one without
        // description, as read from a file, keeps none.
        LaagBeschrijving& d = m.CategorieBeschrijvingen[c];
        // Where the description vector was already long enough, a Count of 0 read from a file
        // stays 0; a newly added entry gets at least 1 line. The tables get LabdaN + 1 and SWN + 1
        // rows, row 0 unused.
        d.Count = std::clamp(d.Count, c < described ? 0 : 1, MaxDescriptionLines);
        SizeAtLeast(m.Labda[c], size_t(m.LabdaN[c]) + 1);
        SizeAtLeast(m.SW[c], size_t(m.SWN[c]) + 1);
    }
}

QString CheckCategoryProperties3D()
{
    // Sizing first keeps the indexing below in range. For each category, conductivity rows are
    // checked first, then specific-heat rows, then density; the first value that is not above 0
    // (NaN included) returns its text.
    SizeCategoryArrays3D();
    const TData3D& m = Model3D;
    for (int c = 1; c <= m.NCategorien; ++c) {
        for (int p = 1; p <= m.LabdaN[size_t(c)]; ++p)
            if (!(m.Labda[size_t(c)][size_t(p)].Waarde > 0))
                return LoadUIText(913);
        for (int p = 1; p <= m.SWN[size_t(c)]; ++p)
            if (!(m.SW[size_t(c)][size_t(p)].Waarde > 0))
                return LoadUIText(914);
        if (!(m.SM[size_t(c)] > 0))
            return LoadUIText(915);
    }
    return {};
}

std::size_t SetCategoryCount3D(int count)
{
    TData3D& m = Model3D;
    // Every category in the new count is marked to be drawn, and with a single category the volume
    // counts drop to 0.
    m.NCategorien = std::clamp(count, 1, MaxCategories);
    SizeCategoryArrays3D();
    m.TekenenCategorie.assign(size_t(m.NCategorien), true);
    if (m.NCategorien == 1)
        m.NVolumesLagen = m.NVolumes8Point = m.NVolumesCilinder = 0;
    m.BasisMatCat = ValidBaseCategory3D();
    const auto base = std::uint8_t(m.BasisMatCat);
    // Volumes and nodes of a dropped category get the base category. Lowering 5 categories to 3
    // turns a node of 4 and one of 5 into the base and returns 2; entry 0 of CategorieNummer is
    // skipped.
    for (auto* list : {&m.LagenVormCategorie, &m.PrismaVormCategorie, &m.CilinderCategorie})
        for (std::uint8_t& c : *list)
            if (c > m.NCategorien)
                c = base;
    std::size_t moved = 0;
    for (size_t n = 1; n < m.CategorieNummer.size(); ++n) {
        if (m.CategorieNummer[n] > m.NCategorien) {
            m.CategorieNummer[n] = base;
            ++moved;
        }
    }
    return moved;
}

void CopyCategory3D(int from, int to)
{
    // The indices are not range-checked here, so both must lie in 1..NCategorien; whole tables are
    // copied, not just their counts.
    SizeCategoryArrays3D();
    TData3D& m = Model3D;
    const auto f = size_t(from), t = size_t(to);
    m.LabdaN[t] = m.LabdaN[f];
    m.SWN[t] = m.SWN[f];
    m.Labda[t] = m.Labda[f];
    m.SW[t] = m.SW[f];
    m.SM[t] = m.SM[f];
    m.StartTemp[t] = m.StartTemp[f];
    m.CategorieBeschrijvingen[t] = m.CategorieBeschrijvingen[f];
}

bool CheckNodeCategoriesForRun3D()
{
    const std::uint32_t node = FirstInvalidNodeCategory3D();
    // A result of 0 means every node's category is valid; any other value is the node that is
    // named in the message.
    if (node == 0)
        return true;
    // The grid is generated in the window of the menu item that opens the geometry.
    const QString where = MenuItemPath(QStringLiteral("GroothedenLagen"), 15, 740);
    LocalizedMessageDlg(LoadUIText(TextNodeCategoryInvalid).arg(node).arg(Model3D.NCategorien).arg(where), mtError,
                        mbOK);
    return false;
}

bool ReadMaterialFile3D(const QString& FileName, TMaterialProperties& Material)
{
    // Reads into a local, so Material is left as it was when the read fails.
    TMaterialProperties material;
    if (!ReadMaterialPropertiesFile(FileName, material))
        return false;
    bool cut = false;
    for (auto kind : {MaterialConductivity, MaterialSpecificHeat}) {
        auto& table = material.Tables[kind];
        // A table of 30 points keeps its first 25 (MaxCategoryPoints3D), and one warning naming
        // the file is shown after both tables are done.
        if (table.size() > size_t(MaxCategoryPoints3D)) {
            table.resize(MaxCategoryPoints3D);
            cut = true;
        }
    }
    // The mechanical tables are cleared, so they never reach the caller.
    for (auto kind : {MaterialEModulus, MaterialExpansion, MaterialCompressiveStrength})
        material.Tables[kind].clear();
    if (cut)
        LocalizedMessageDlg(LoadUIText(TextPointsCut) + FileName, mtWarning, mbOK);
    Material = material;
    return true;
}

bool WriteMaterialFile3D(const QString& FileName, const TMaterialProperties& Material)
{
    // Works on a copy, so the caller's object keeps its mechanical tables.
    TMaterialProperties material = Material;
    for (auto kind : {MaterialEModulus, MaterialExpansion, MaterialCompressiveStrength})
        material.Tables[kind].clear();
    QByteArray bytes = FormatMaterialFile(material);
    // This window's files end with the E-modulus title.
    const QByteArray last = "E-modulus\r\n";
    // Everything that the formatter writes after the last "E-modulus\r\n" is dropped; without that
    // title the bytes are written whole.
    const qsizetype at = bytes.lastIndexOf(last);
    if (at >= 0)
        bytes.truncate(at + last.size());
    // The guard lives until the function returns, so it spans the whole save.
    const TOwnFileSave materialWriter(TOwnFile::Material);
    QSaveFile file(FileName);
    QString refused;
    // Short-circuiting means a short write skips the commit. The reason OpenSaveFile gives is
    // added on its own line of the error message.
    const bool written = OpenSaveFile(file, &refused) && file.write(bytes) == bytes.size() && CommitSaveFile(file);
    if (!written)
        LocalizedMessageDlg(LoadUIText(TextMaterialNotWritten) + FileName +
                                (refused.isEmpty() ? QString() : QLatin1Char('\n') + refused),
                            mtError, mbOK);
    return written;
}


