/*
 * Defines the window instance pointers the header declares, each nullptr until its window is
 * created.
 */
#include "app/FormInstances.h"

TMDIAppForm* MDIAppForm = nullptr;
TAboutBox* AboutBox = nullptr;
TForm2* Form2 = nullptr;
TEditForm* EditForm = nullptr;
TVoortgang* Voortgang = nullptr;
TGeometrie3D* Geometrie3D = nullptr;
TPlotGeometrie3D* PlotGeometrie3D = nullptr;
TCalidrexZichtBareKnopen* CalidrexZichtBareKnopen = nullptr;
TGeneratieCategorien* GeneratieCategorien = nullptr;
TVolgensEurocode3D* VolgensEurocode3D = nullptr;
TCalidrexMateriaalCategorie* CalidrexMateriaalCategorie = nullptr;
