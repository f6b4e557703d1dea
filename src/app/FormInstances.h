#pragma once
// The global instance variable of each window: the open window of that class,
// or nullptr. A window clears its own variable when it is destroyed.

class TMDIAppForm;
class TAboutBox;
class TForm2;
class TEditForm;
class TVoortgang;
class TGeometrie3D;
class TPlotGeometrie3D;
class TCalidrexZichtBareKnopen;
class TGeneratieCategorien;
class TVolgensEurocode3D;
class TCalidrexMateriaalCategorie;

extern TMDIAppForm* MDIAppForm;
extern TAboutBox* AboutBox;
extern TForm2* Form2;
extern TEditForm* EditForm;
extern TVoortgang* Voortgang;
extern TGeometrie3D* Geometrie3D;
extern TPlotGeometrie3D* PlotGeometrie3D;
extern TCalidrexZichtBareKnopen* CalidrexZichtBareKnopen;
extern TGeneratieCategorien* GeneratieCategorien;
extern TVolgensEurocode3D* VolgensEurocode3D;
extern TCalidrexMateriaalCategorie* CalidrexMateriaalCategorie;
