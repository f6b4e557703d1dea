#pragma once
// The three-dimensional calculation as the Calculation command runs it (the
// main window and the test driver share it).

// The grid of the job ready for a calculation or a picture: sizes the node
// arrays, clears the generator kind flags, gives an empty PrismaVormCategorie
// one element 1 and generates the grid keeping the node categories. False when
// the grid could not be generated (the user was told).
bool Prepare3DGrid();

// The checks of the current three-dimensional job before anything is
// calculated or written: every value lies in its range (as in one dimension),
// the grid can be generated and the calculation's own checks pass (CheckJob3D).
// On a fault tells the user, sets StopRequested and returns false.
bool CheckJobBeforeCalculation3D();

// CheckJobBeforeCalculation3D, then Calculate3D into Model3D.TN3D. True after a
// complete run (StopRequested False). An exception of the calculation stops it
// (StopRequested True) with the error's message; running out of memory is said
// as such.
bool RunCalculation3D();
