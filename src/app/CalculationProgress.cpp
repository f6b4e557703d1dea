#include "app/CalculationProgress.h"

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
