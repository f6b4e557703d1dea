/*
 * Serves the geometry window's node tables straight from Model3D. Refill resets the node table
 * after the grid changes: it sets the row count from NX·NY·NZ, grows CategorieNummer so every row
 * has a slot, and rebuilds per-axis coordinates from the blocks. data then works out each node's
 * coordinates on demand. Category edits pass through StoreJobValue. The list model scans
 * CategorieNummer again on each List call.
 */
#include "model3d/gui/NodeTables3D.h"

#include "app/CalidrexDecla.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "editors/LayerBackup.h"
#include "model3d/Grid3D.h"

#include <algorithm>
#include <climits>

namespace {

// Node number n (1-based) as grid indices, 0-based.
void NodeIndices(int n, int& i, int& j, int& k)
{
    const TData3D& m = Model3D;
    const int plane = m.NY * m.NZ;
    // Nodes run with k fastest, then j, then i. With NY=3 and NZ=4, plane is 12, so node 30 gives
    // n-1=29, i=2, j=(29-24)/4=1 and k=29-24-4=1.
    i = (n - 1) / plane;
    j = (n - 1 - i * plane) / m.NZ;
    k = n - 1 - i * plane - j * m.NZ;
}

bool GridMatchesCounts()
{
    const TData3D& m = Model3D;
    // The sizes of the first inner vectors are taken as those of the whole array.
    return m.NX > 0 && m.NY > 0 && m.NZ > 0 && m.RasterCoordinaten.size() == size_t(m.NX) &&
           m.RasterCoordinaten[0].size() == size_t(m.NY) && m.RasterCoordinaten[0][0].size() == size_t(m.NZ);
}

} // namespace

void TNodeTableModel3D::Refill(bool withCoordinates)
{
    beginResetModel();
    const TData3D& m = Model3D;
    // Negative counts count as zero. The product is formed in long long, so 2000×2000×1000 does
    // not overflow int, and the rows are capped at INT_MAX.
    const long long nodes = (long long)std::max(m.NX, 0) * std::max(m.NY, 0) * std::max(m.NZ, 0);
    fRows = int(std::min<long long>(nodes, INT_MAX));
    // A job that holds its grid: the categories of its nodes came with it.
    const bool stored = GridBlocksValid3D() && m.CategorieNummer.size() == size_t(nodes) + 1 &&
                        FirstInvalidNodeCategory3D() == 0;
    // Index 0 is unused and node n's category sits at index n, so fRows+1 entries are needed.
    // Added entries are zero, which lies outside 1..NCategorien.
    if (Model3D.CategorieNummer.size() < size_t(fRows) + 1)
        Model3D.CategorieNummer.resize(size_t(fRows) + 1);
    for (auto& axis : fAxes)
        axis.clear();
    if (GridBlocksValid3D()) {
        fAxes[0] = AxisCoordinates3D(m.BlokXCoord, m.NXBlok, m.AantalBlokkenXRichting);
        fAxes[1] = AxisCoordinates3D(m.BlokYCoord, m.NYBlok, m.AantalBlokkenYRichting);
        fAxes[2] = AxisCoordinates3D(m.BlokZCoord, m.NZBlok, m.AantalBlokkenZRichting);
    }
    // Within this model fCoordinates is only ever set, never cleared, so once coordinates have
    // been shown they stay shown after later refills without them.
    if (withCoordinates || stored)
        fCoordinates = true;
    endResetModel();
}

int TNodeTableModel3D::rowCount(const QModelIndex& parent) const
{
    // At least one row is reported, so an empty grid still shows row 1 with text 1103 in the
    // coordinate column.
    return parent.isValid() ? 0 : std::max(fRows, 1);
}

int TNodeTableModel3D::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

int TNodeTableModel3D::Category(int node) const
{
    const auto& c = Model3D.CategorieNummer;
    // Node 0 and nodes past the end of the array read as category 0.
    return node >= 1 && size_t(node) < c.size() ? c[size_t(node)] : 0;
}

QVariant TNodeTableModel3D::data(const QModelIndex& index, int role) const
{
    const int node = index.row() + 1;
    if (role == Qt::TextAlignmentRole && index.column() != 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // This is the placeholder row that an empty grid shows.
    if (node > fRows)
        return index.column() == 1 && !fCoordinates ? LoadUIText(1103) : QVariant();
    switch (index.column()) {
    case 0:
        return QStringLiteral("%1").arg(node, 5);
    case 1: {
        if (!fCoordinates)
            return node == 1 ? LoadUIText(1103) : QString();
        int i = 0, j = 0, k = 0;
        NodeIndices(node, i, j, k);
        VectorType p;
        // Generated coordinates are used first, then the block axes from Refill; a node that
        // neither covers is shown blank.
        if (GridMatchesCounts())
            p = Model3D.RasterCoordinaten[size_t(i)][size_t(j)][size_t(k)];
        else if (size_t(i) < fAxes[0].size() && size_t(j) < fAxes[1].size() && size_t(k) < fAxes[2].size())
            p = {fAxes[0][size_t(i)], fAxes[1][size_t(j)], fAxes[2][size_t(k)]};
        else
            return QString();
        return RealToStr(8, 8, 3, p.x).trimmed() + QLatin1Char(',') + RealToStr(8, 8, 1, p.y).trimmed() +
               QLatin1Char(',') + RealToStr(8, 8, 1, p.z).trimmed();
    }
    default:
        return QString::number(Category(node));
    }
}

QVariant TNodeTableModel3D::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static constexpr int texts[] = {802, 765, 803};
    // Sections past 2 are clamped and show the category header text.
    QString text = LoadUIText(texts[std::clamp(section, 0, 2)]);
    if (section == 1)
        text += QStringLiteral(" (X,Y,Z)[m]");
    return text;
}

Qt::ItemFlags TNodeTableModel3D::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the category column of real grid rows is editable; the placeholder row is not.
    if (index.column() == 2 && index.row() < fRows)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TNodeTableModel3D::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != 2 || index.row() >= fRows)
        return false;
    TData3D& m = Model3D;
    m.NCategorien = std::clamp(m.NCategorien, 1, MaxCategories);
    bool ok = false;
    QString text = value.toString().trimmed();
    const long long typed = text.toLongLong(&ok);
    // With 4 categories, typing "7" stores 4, "0" stores 1 and "abc" stores 1.
    const int category = ok ? int(std::clamp<long long>(typed, 1, m.NCategorien)) : 1;
    const size_t node = size_t(index.row()) + 1;
    // The array is grown so that index node exists, in case it is shorter than the row count.
    if (m.CategorieNummer.size() <= node)
        m.CategorieNummer.resize(node + 1);
    StoreJobValue(m.CategorieNummer[node], std::uint8_t(category));
    emit dataChanged(index, index);
    return true;
}

void TNodeListModel3D::List(int category)
{
    beginResetModel();
    fNodes.clear();
    fCategory = category;
    const auto& c = Model3D.CategorieNummer;
    // A category outside 1..NCategorien leaves the list empty. The scan starts at 1 because index
    // 0 holds no node.
    if (category >= 1 && category <= Model3D.NCategorien)
        for (size_t n = 1; n < c.size(); ++n)
            if (c[n] == category)
                fNodes.push_back(std::uint32_t(n));
    endResetModel();
}

int TNodeListModel3D::rowCount(const QModelIndex& parent) const
{
    // Rows are capped at INT_MAX because the view counts rows in int.
    return parent.isValid() ? 0 : int(std::min<size_t>(fNodes.size(), INT_MAX));
}

int TNodeListModel3D::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TNodeListModel3D::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || size_t(index.row()) >= fNodes.size())
        return {};
    return QString::number(fNodes[size_t(index.row())]);
}

QVariant TNodeListModel3D::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return QStringLiteral("Nr. ") + QString::number(fCategory);
}
