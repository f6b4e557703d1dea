/*
 * Runs the program's start-up and shutdown. StartCalidrexProgram names the application,
 * initializes the job's globals, installs the GUI services and registers each part's commands.
 * EndCalidrexProgram resets the globals, and FreeCalidrexProgram frees the chart dialogs it
 * created.
 */
#include "ProgramStart.h"

#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexVoortgang.h"
#include "app/gui/DialogCommands.h"
#include "app/gui/DialogSupport.h"
#include "app/gui/FileCommands.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/gui/StandardDialogTexts.h"
#include "app/gui/Wallpaper.h"
#include "charts/Calidrexgrafisch.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/LayerCommands.h"
#include "model3d/gui/Model3DCommands.h"
#include "report_editor/CalculationCommands.h"
#include "report_editor/ReportPdfEngine.h"

#include <QApplication>

void StartCalidrexProgram()
{
    // The name must be set before InitializeDeclarations. Its ResetSession takes the program
    // folder from Qt's cache location, which includes the application name.
    QApplication::setApplicationName(QStringLiteral("Calidrex"));
    InitializeDeclarations();
    InstallGuiMessagePresenter();
    InstallStandardDialogTexts();
    InstallGuiCalculationProgress();
    InstallJobInputLock();
    InstallWallpaperFetcher();
    RegisterDialogCommands();
    RegisterFileCommands();
    RegisterLayerCommands();
    RegisterModel3DCommands();
    RegisterBoundaryConditionCommand();
    RegisterGraphWindow();
    CreateChartDialogs();
    RegisterCalculationCommands();
    InstallReportPdfEngine();
}

void EndCalidrexProgram()
{
    FinalizeDeclarations();
}

void FreeCalidrexProgram()
{
    FreeChartDialogs();
}
