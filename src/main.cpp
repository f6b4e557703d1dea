#include "CalidrexDecla.h"
#include "CalidrexMain.h"
#include "CalidrexVoortgang.h"
#include "DialogCommands.h"
#include "FileCommands.h"
#include "GuiMessageDlg.h"
#include "Wallpaper.h"
#include "charts/Calidrexgrafisch.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/LayerCommands.h"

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
    RegisterBoundaryConditionCommand();
    RegisterGraphWindow();
    CreateChartDialogs();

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
