#pragma once
// The three-dimensional calculation as the Calculation command runs it (the
// main window and the test driver share it).

// The grid of the job ready for a calculation or a picture: sizes the node
// arrays, clears the generator kind flags, gives an empty PrismaVormCategorie
// one element 1 and generates the grid keeping the node categories. False when
// the grid could not be generated (the user was told).
bool Prepare3DGrid();

// Prepare3DGrid, then Calculate3D into Model3D.TN3D. True after a complete run
// (StopRequested False). An exception of the calculation stops it (StopRequested
// True) with the error's message.
bool RunCalculation3D();
