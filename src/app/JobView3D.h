#pragma once
// The view of a body that the job keeps. The picture of a body and its
// options change the view to show the body (a section, the categories shown);
// that is looking, not a change of the job: the job keeps its own view until
// the user applies another one.

#include "app/CalidrexDecla.h"

// The view as the model shows it now.
TJobView3D ShownView3D(const TData3D& m);
// The view the job file keeps: the one kept while the windows show the body
// another way, else the one shown.
TJobView3D JobView3D(const TData3D& m);
// Called before a window changes the view only to show the body: the job keeps
// the view it has (a view kept already stays kept).
void KeepJobView3D();
// The user applied a view: the view shown is the job's from now on.
void TakeShownView3D();
// A new picture shows every category, unless its opener chooses others for
// it; the job keeps the categories it shows.
void ShowEveryCategory3D();
