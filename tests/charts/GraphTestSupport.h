#pragma once
// Results of a made-up calculation in the result globals, so graph tests
// control every node, output time and history row.

#include "app/CalidrexDecla.h"
#include "charts/Calidrexgrafisch.h"
#include "controls/PushBtn.h"
#include "solver1d/Solver1D.h"

#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

struct TLayerGrid {
    double Thickness;
    int Elements;
};

// Layers, output times and a temperature T(output k, place x) at every node;
// the history holds `steps` steps of `timeStep` seconds with every row at 20 + step.
inline void MakeResults(const std::vector<TLayerGrid>& layers, const std::vector<double>& times,
                        const std::function<double(int, double)>& T, int steps = 10, double timeStep = 60)
{
    Mode3D = false;
    LayerCount = int(layers.size());
    int nodes = 1;
    for (int L = 1; L <= LayerCount; ++L) {
        LayerThickness[size_t(L)] = layers[size_t(L - 1)].Thickness;
        LayerElementCount[size_t(L)] = layers[size_t(L - 1)].Elements;
        LayerElementSize[size_t(L)] = layers[size_t(L - 1)].Thickness / layers[size_t(L - 1)].Elements;
        nodes += layers[size_t(L - 1)].Elements;
    }
    NodeCount = nodes;
    OutputTimeCount = int(times.size());
    for (int k = 1; k <= OutputTimeCount; ++k)
        OutputTimes[size_t(k)] = times[size_t(k - 1)];
    TemperatureAtOutputs.assign(size_t(OutputTimeCount + 1), std::vector<float>(size_t(nodes + 1), 0.0f));
    for (int k = 1; k <= OutputTimeCount; ++k) {
        int i = 1;
        double x = 0;
        TemperatureAtOutputs[size_t(k)][1] = float(T(k, 0));
        for (int L = 1; L <= LayerCount; ++L)
            for (int e = 1; e <= LayerElementCount[size_t(L)]; ++e) {
                ++i;
                x += LayerElementSize[size_t(L)];
                TemperatureAtOutputs[size_t(k)][size_t(i)] = float(T(k, x));
            }
    }
    TimeStep = timeStep;
    TotalTime = steps * timeStep / 60;
    StoreInterval = 1;
    PlaceStepInterval = 0;
    StoredRowCount = steps;
    InterfaceHistory.assign(size_t(steps + 2), std::vector<float>(size_t(LayerCount + 2), 0.0f));
    for (int r = 1; r <= steps + 1; ++r)
        for (int v = 1; v <= LayerCount + 1; ++v)
            InterfaceHistory[size_t(r)][size_t(v)] = float(20 + r - 1);
    HeatFluxLeft.assign(size_t(steps + 1), 0.0f);
    HeatFluxRight.assign(size_t(steps + 1), 0.0f);
    HeatFluxAux1.assign(size_t(steps + 1), 0.0f);
    HeatFluxAux2.assign(size_t(steps + 1), 0.0f);
    RecordResultDimensions();
    ResultsUpToDate = true;
}

// Points of a series as (x, y) pairs.
inline std::vector<std::pair<double, double>> PointsOf(const Tsp_XYLine* s)
{
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < s->Count(); ++i)
        p.emplace_back(s->GetX(i), s->GetY(i));
    return p;
}

inline QStringList TabsOf(const TForm2& f)
{
    QStringList t;
    for (int i = 0; i < f.TabControl1->count(); ++i)
        t << f.TabControl1->tabText(i);
    return t;
}

// One layer with constant E-modulus and expansion coefficient, no external load.
inline void UniformLayerProperties()
{
    EModulusPoints[1] = 2;
    PropertyTemp(EModulusTable, 1, 1) = 0;
    PropertyValue(EModulusTable, 1, 1) = 1000;
    PropertyTemp(EModulusTable, 1, 2) = 1200;
    PropertyValue(EModulusTable, 1, 2) = 1000;
    ExpansionPoints[1] = 2;
    PropertyTemp(ExpansionTable, 1, 1) = 0;
    PropertyValue(ExpansionTable, 1, 1) = 1;
    PropertyTemp(ExpansionTable, 1, 2) = 1200;
    PropertyValue(ExpansionTable, 1, 2) = 1;
    CompressiveStrengthPoints[1] = 1;
    PropertyTemp(CompressiveStrengthTable, 1, 1) = 0;
    PropertyValue(CompressiveStrengthTable, 1, 1) = 1e6;
    LayerStartTemperature[1] = 20;
    LayerIsCavity[1] = false;
    EquivalentLoadRequested = true;
}

// 20 °C plus 100 °C per metre at output time k, times k.
inline double RisingTemperature(int k, double x)
{
    return 20 + 100 * k * x;
}

// A graph window of a result kind, opened and shown as after a calculation.
inline std::unique_ptr<TForm2> ShowResultGraph(int kind)
{
    GraphKind = kind;
    GraphOfResults = true;
    auto f = std::make_unique<TForm2>();
    f->show();
    return f;
}

// A click on one of the window's lamps (equivalent load, restrained stresses).
inline void ClickLamp(TPushBtn* lamp)
{
    QTest::mouseClick(lamp, Qt::LeftButton, Qt::NoModifier, lamp->rect().center());
}
