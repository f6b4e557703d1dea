#pragma once
// What the plot-options dialog of the 3D picture writes into the model and the
// view globals, without the dialog: node marks, visible lists, section limits
// and the rotation vector that follows the axis directions.

#include "app/CalidrexDecla.h"
#include "model3d/NodeListParser.h"

// Node number of the 0-based grid index: X outermost, Z fastest, from 1.
std::uint32_t NodeNumberOf3D(int i, int j, int k);

// TekenenKnopen := NX·NY·NZ entries, marked for the node indications: every
// node; or the nodes on the outside of the grid box (AlleenBuitenOmtrek); or the
// nodes of face VlakNrContourlijnen (VlakBuitenOmtrek: 0 first Z, 1 last Z,
// 2 first Y, 3 last Y, 4 first X, 5 last X, 6 all outside nodes). Without
// KnoopnummersIndicatie none is marked. Clears SelectieKnopen where every node
// (or none) is marked.
void MarkIndicatedNodes3D();

// TekenenKnopen (NX·NY·NZ entries) or TekenenCategorie (NCategorien entries)
// true exactly for the numbers Numbers[0..LastIndex].
void ShowListedNodes3D(const TNGelijk& Numbers, int LastIndex);
void ShowListedCategories3D(const TNGelijk& Numbers, int LastIndex);

// The categories the picture shows as a list ("1,3-5"), empty while it shows
// every category of the model; "-" when it shows none.
QString ShownCategoryList3D();

// The rotation vector of the axis directions: X 1 (-1 reversed), Y -1 (1
// reversed), Z 1 (-1 reversed).
VectorType RotationFromAxisNormals3D();

// Section limits of axis 0 (x), 1 (y) or 2 (z) and the model's extent along it.
double& SectionMin3D(int axis);
double& SectionMax3D(int axis);
double ModelMin3D(int axis);
double ModelMax3D(int axis);
double ModelSpacing3D(int axis);

// The limits at the dialog's creation: Y and Z := the model's extent, X kept;
// then a minimum below 0 := 0 and a maximum not above 0 := the model's maximum.
void ResetSectionLimits3D();

// Checks the stored limits of an axis: a limit outside the model shows text 888,
// a minimum above the maximum text 899 (both error, OK; both may appear).
// Returns true when neither was shown.
bool CheckSectionLimits3D(int axis);
