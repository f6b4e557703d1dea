#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexMain.h"
#include "app/gui/CalidrexVoortgang.h"
#include "app/gui/DialogCommands.h"
#include "app/gui/FileCommands.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/gui/Wallpaper.h"
#include "charts/Calidrexgrafisch.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/LayerCommands.h"
#include "model3d/gui/Model3DCommands.h"
#include "report_editor/CalculationCommands.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calidrex"));
    InitializeDeclarations();
    InstallGuiMessagePresenter();
    InstallGuiCalculationProgress();
    InstallWallpaperFetcher();
    RegisterDialogCommands();
    RegisterFileCommands();
    RegisterLayerCommands();
    RegisterModel3DCommands();
    RegisterBoundaryConditionCommand();
    RegisterGraphWindow();
    CreateChartDialogs();
    RegisterCalculationCommands();

    auto* form = new TMDIAppForm(QCoreApplication::arguments());
    QObject::connect(form, &TMDIAppForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form->showMaximized();
    const int rc = app.exec();

    // The job's globals go before the remaining windows.
    FinalizeDeclarations();
    delete form;
    FreeChartDialogs();
    return rc;
}
