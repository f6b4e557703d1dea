#pragma once
// The geometry window's tables over the grid nodes, read straight from
// Model3D so that grids of millions of nodes need no copy: every node with its
// coordinates and category, and the nodes of one category.

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

// Columns: node number (right-aligned in 5), "x,y,z" [m], category (editable).
class TNodeTableModel3D : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rebuilds from the current grid; without coordinates the coordinate
    // column keeps what it showed (text 1103 in row 1 until a grid was shown),
    // except that a job which holds its grid (its blocks and a valid category
    // for every node, as an opened job has them) shows that grid's coordinates.
    void Refill(bool withCoordinates);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A typed category: an integer is brought into 1..NCategorien, anything
    // else gives 1.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The category shown for node `node` (1-based).
    int Category(int node) const;

private:
    int fRows = 0;
    bool fCoordinates = false;
    // Node coordinates along X, Y and Z from the blocks, for a grid that was
    // not generated in this session.
    std::vector<double> fAxes[3];
};

// One column: the nodes of one category in node order, header "Nr. " + category.
class TNodeListModel3D : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Lists the nodes of `category`; none outside 1..NCategorien.
    void List(int category);
    const std::vector<std::uint32_t>& Nodes() const { return fNodes; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::uint32_t> fNodes;
    int fCategory = 0;
};
