/*
 * Keeps the job's 3D view apart from the view shown. KeepJobView3D copies the shown fields into
 * Model3D.KeptView once, JobView3D prefers that copy, and TakeShownView3D drops it so that the
 * shown view counts again.
 */
#include "app/JobView3D.h"

#include <algorithm>

TJobView3D ShownView3D(const TData3D& m)
{
    TJobView3D v;
    v.TekenenCategorie = m.TekenenCategorie;
    v.KeuzePlotVlak = m.KeuzePlotVlak;
    v.MinXPlotVlak = m.MinXPlotVlak;
    v.MaxXPlotVlak = m.MaxXPlotVlak;
    v.MinYPlotVlak = m.MinYPlotVlak;
    v.MaxYPlotVlak = m.MaxYPlotVlak;
    v.MinZPlotVlak = m.MinZPlotVlak;
    v.MaxZPlotVlak = m.MaxZPlotVlak;
    v.AlleenBuitenOmtrek = m.AlleenBuitenOmtrek;
    v.WelkVlakKnopenZichtbaar = m.WelkVlakKnopenZichtbaar;
    return v;
}

TJobView3D JobView3D(const TData3D& m)
{
    return m.KeptView ? *m.KeptView : ShownView3D(m);
}

void KeepJobView3D()
{
    if (!Model3D.KeptView)
        Model3D.KeptView = ShownView3D(Model3D);
}

void TakeShownView3D()
{
    Model3D.KeptView.reset();
}

void ShowEveryCategory3D()
{
    KeepJobView3D();
    // A negative NCategorien leaves the list empty.
    Model3D.TekenenCategorie.assign(size_t(std::max(Model3D.NCategorien, 0)), true);
}
