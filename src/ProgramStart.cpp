#include "ProgramStart.h"

#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexMain.h"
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
#include <QTimer>

void StartCalidrexProgram()
{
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

namespace {

// Ends the event loop once no modal box is open, so that a message shown after
// the main window closed (the home page's failure after closing for an
// update) is read before the program ends.
void QuitAfterModalBoxes()
{
    if (QApplication::activeModalWidget())
        QTimer::singleShot(100, qApp, &QuitAfterModalBoxes);
    else
        QCoreApplication::quit();
}

} // namespace

int RunCalidrexMainWindow(const QStringList& arguments, std::unique_ptr<TMDIAppForm>& form)
{
    form = std::make_unique<TMDIAppForm>(arguments);
    QObject::connect(form.get(), &TMDIAppForm::Closed, qApp, &QuitAfterModalBoxes, Qt::QueuedConnection);
    form->showMaximized();
    return QApplication::exec();
}

void EndCalidrexProgram()
{
    FinalizeDeclarations();
}

void FreeCalidrexProgram()
{
    FreeChartDialogs();
}
