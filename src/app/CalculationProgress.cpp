/*
 * Holds the installed progress window, falling back to a do-nothing one so that
 * CalculationProgress never returns null. It also counts running calculations and calls an
 * optional hook when the count goes from 0 to 1 and from 1 back to 0. RefusedWhileCalculating
 * warns the user while the count is above zero.
 */
#include "app/CalculationProgress.h"

#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"

#include <utility>

namespace {

class SilentProgress final : public ICalculationProgress {
public:
    void Open() override {}
    void SetGauge(int) override {}
    void BepalenRestDuur(double, double) override {}
    void NogEvenGeduld() override {}
    void ProcessMessages() override {}
    void Close() override {}
};

SilentProgress g_silent;
ICalculationProgress* g_progress = nullptr;

} // namespace

ICalculationProgress* SetCalculationProgress(ICalculationProgress* progress)
{
    ICalculationProgress* old = g_progress;
    g_progress = progress;
    return old;
}

ICalculationProgress& CalculationProgress()
{
    return g_progress ? *g_progress : g_silent;
}

namespace {
int g_running = 0;
TCalculationRunningHook g_runningHook = nullptr;
} // namespace

bool CalculationRunning()
{
    return g_running > 0;
}

TCalculationRunning::TCalculationRunning()
{
    // Only the outermost of nested marks calls the hook with true, and only the last destructor
    // calls it with false. Two nested runs therefore produce one true and one false.
    if (g_running++ == 0 && g_runningHook)
        g_runningHook(true);
}

TCalculationRunning::~TCalculationRunning()
{
    if (--g_running == 0 && g_runningHook)
        g_runningHook(false);
}

TCalculationRunningHook SetCalculationRunningHook(TCalculationRunningHook hook)
{
    // Returns the previous hook so that a caller can put it back.
    return std::exchange(g_runningHook, hook);
}

bool RefusedWhileCalculating()
{
    if (!CalculationRunning())
        return false;
    LocalizedMessageDlg(LoadUIText(TextCalculationRunning), mtWarning, mbOK);
    return true;
}
