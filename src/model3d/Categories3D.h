#pragma once
// The material categories and grid blocks of the three-dimensional model as the
// geometry window edits them: checks, the number of categories, copying, the
// node counts and the material files of one category.

#include "solver1d/MaterialFile.h"

#include <QString>

#include <cstddef>
#include <vector>

inline constexpr int MaxCategoryPoints3D = 25;

// ---- Grid blocks of an axis (0 X, 1 Y, 2 Z)

struct TAxisBlocks3D {
    int& Count;
    std::vector<double>& Lengths;  // m
    std::vector<int>& Intervals;
};
TAxisBlocks3D AxisBlocks3D(int axis);
// "X", "Y" or "Z".
QString AxisLetter3D(int axis);
// The message for the first unusable block of the axis (at least 1 block, each
// of at least 2 intervals and a length above 0), empty when all are fine.
QString CheckAxisBlocks3D(int axis);
// NX, NY, NZ from the intervals and MaxXCoord, MaxYCoord, MaxZCoord from the
// lengths of the blocks.
void UpdateNodeCounts3D();

// ---- Categories

// Sizes the per-category arrays to NCategorien + 1 (contents kept) and brings
// every description's line count into 0..10 (a new category's into 1..10).
void SizeCategoryArrays3D();
// A point of a category's table: the category, the table (1 conductivity,
// 2 specific heat) and the row (from 1).
struct TCategoryRow3D {
    int Category = 0, Table = 0, Row = 0;
};
// The temperatures of each category's tables may not fall (equal ones make a
// step); conductivity values, specific-heat values and density of each
// category must be above 0. Returns the message of the first that is not (a
// falling temperature names its field, and `where` gets its row; else 913,
// 914, 915), or an empty text.
QString CheckCategoryProperties3D(TCategoryRow3D* where = nullptr);
// Sets the number of categories (brought into 1..15). Nodes and volumes of a
// category above it get the base category (itself brought into range); returns
// how many nodes moved.
std::size_t SetCategoryCount3D(int count);
// Copies counts, tables, density, start temperature and description of
// category `from` to `to`.
void CopyCategory3D(int from, int to);

// False (with text 2852 naming the node) when a node's category lies outside
// 1..NCategorien; a calculation must not start then.
bool CheckNodeCategoriesForRun3D();

// ---- Material files

// Reads description, density, conductivity and specific heat. Tables of more
// than 25 points are cut to 25 with a notice (text 2851). Failures show their
// message and return false.
bool ReadMaterialFile3D(const QString& FileName, TMaterialProperties& Material);
// Writes description, density, conductivity and specific heat, up to the
// E-modulus title, through a temporary file. A failure shows text 1304 and
// returns false.
bool WriteMaterialFile3D(const QString& FileName, const TMaterialProperties& Material);
