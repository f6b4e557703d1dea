#pragma once
// Material categories of the grid nodes by shapes: layers across an axis,
// volumes of eight corner points, node-number lists and cylinders. The shape
// tests are plain geometry; the generation works on Model3D and reports refused
// input with messages.
//
// Every generation starts again from the base category (or, when the user
// keeps them, from the categories the nodes have) and then applies the kinds
// asked for in their precedence: layers, eight-point volumes, the node list,
// cylinders (a later kind wins where shapes overlap, and within a kind a later
// shape wins). Refused input changes no category.

#include "app/CalidrexDecla.h"

#include <QString>

#include <cstddef>
#include <functional>

// ---- Shapes

// Side of P to the plane through A, B, C with normal (B - A) × (C - A): -1 when
// P lies more than 1e-10 on the other side of the normal, +1 otherwise, 0 when
// the three points span no plane.
int PlaneSide(const VectorType& A, const VectorType& B, const VectorType& C, const VectorType& P);

// The twelve triangles bounding an eight-point volume (corner numbers 1..8):
// corners 1-4 the lower face counter-clockwise seen from +Z, 5-8 above them.
extern const int Volume8Triangles[12][3];

// True when no bounding triangle has P on its outer side. Corners entered in the
// opposite order contain no point.
bool InsideVolume8(const TPrismaVorm8& Volume, const VectorType& P);

// True when a bounding triangle spans no plane or the volume encloses nothing
// (tolerances relative to the volume's size).
bool Volume8Degenerate(const TPrismaVorm8& Volume);

// True when P lies within the cylinder of radius R around the axis P1-P2, the
// ends included and the radius widened by 0.005 %. False for an axis of no length.
bool InsideCylinder(const VectorType& P1, const VectorType& P2, double R, const VectorType& P);

// True when the coordinate C lies within the layer from Low to High (by a
// relative 1e-7).
bool InsideLayer(double Low, double High, double C);

// ---- Checks (messages shown inside; true when the input may be used)

// Order and overlap of the layer volumes of one direction, then the numbers of
// grid intervals before and within each layer (a question: Yes goes on).
bool CheckLayerVolumes();
// Every cylinder's radius must be above 0 and its axis of some length; each
// refused cylinder is reported.
bool CheckCylinderRadii();
// No eight-point volume may be degenerate (each one refused is reported).
bool CheckVolumes8();

// ---- Generation

struct TCategoryKinds3D {
    bool Layers = false, Volumes8 = false, NodeList = false, Cylinders = false;
    bool Any() const { return Layers || Volumes8 || NodeList || Cylinders; }
};

struct TNodeListShape3D {
    QString Text;     // "1,3-6"
    int Category = 1;
};

// The base category of a generation: `Chosen` when it lies in 1..NCategorien, else 1.
int GeneratorBaseCategory3D(int Chosen);

// Checks every kind asked for first; a refusal shows its message and changes
// nothing. Then every node gets `Base` and the shapes of the kinds give their
// categories. `StartFromBase`, when given, is asked once the input is accepted:
// false lays the shapes over the categories the nodes have instead (a node
// without a valid category gets `Base`). Sizes CategorieNummer to the grid and
// sets TekenenCategorie (NCategorien entries) True for the categories the
// applied shapes carry. The grid must have been generated (RasterCoordinaten
// [NX][NY][NZ]); false when it was not.
bool GenerateCategories3D(const TCategoryKinds3D& Kinds, int Base, const TNodeListShape3D& List,
                          const std::function<bool()>& StartFromBase = {});

// Gives every node `Base`.
void ResetCategories3D(int Base);

// The number of nodes whose category lies in 1..NCategorien, differs from
// `Base` and was not given by the generator: 0 while the nodes hold what the
// last generation or reset gave them. Categories a job was opened with, typed
// in the node table or given to a picked node count.
std::size_t NodesWithOwnCategory3D(int Base);

// True when RasterCoordinaten holds the NX·NY·NZ nodes of the blocks.
bool GridCoordinatesCurrent3D();
