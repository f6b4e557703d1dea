// The results of one output time: temperatures over the construction and the
// equivalent temperature load.

#include "report/ReportParts.h"

#include "app/ResourceLocalizer.h"
#include "solver1d/EquivalentLoad.h"

#include <algorithm>

using namespace report;

// In a 3D job this hands over to Results3DAtOutputTime; otherwise it computes the equivalent load
// when asked, takes up the report, and appends the node table and, with the stress column, the
// load summary.
bool WriteReportAtOutputTime(int OutputIndex)
{
    if (Mode3D)
        return Results3DAtOutputTime(OutputIndex);
    // A cavity drops the stress column and the load summary, though the load is still computed
    // when it is requested.
    const bool stressColumn = EquivalentLoadRequested && !AnyCavity();
    TEquivalentLoad load;
    TEquivalentRise rise;
    if (EquivalentLoadRequested && !Mode3D) {
        ComputeEquivalentTemperatureLoad(OutputIndex, TotalThickness, load.Pn, load.Me, load.am, load.EaA, load.Nr,
                                         load.Mr, load.N0, load.M0, load.EA, load.ES, load.EI, load.r13, load.r14);
        load.d = TotalThickness;
        rise = DeriveEquivalentRise(load);
    }
    if (!ContinueDocument(true))
        return false;

    TReportLines r;
    // The node count heads the first output time, or any output time while PlaceStepsPending is
    // set.
    if (OutputIndex == 1 || PlaceStepsPending) {
        r.P() << LoadUIText(71) << QString::number(NodeCount);
        r.E();
    }
    r.P();
    r.E();
    // An index outside 1..MaxOutputTimes prints time 0.
    const double time = OutputIndex >= 1 && OutputIndex <= MaxOutputTimes ? OutputTimes[size_t(OutputIndex)] : 0.0;
    r.P() << LoadUIText(72) << R(time, 8, 2) << LoadUIText(73);
    r.E();
    r.P() << LoadUIText(74);
    r.E();
    r.P();
    r.E();
    r.P() << LoadUIText(75);
    if (stressColumn)
        r << LoadUIText(663);
    r.E();
    r.P() << " [m]        [°C]";
    r.E();
    if (stressColumn)
        r << "       [N/mm2] ";
    r.E();
    r.S(CN, 10, Black) << Repeat('-', stressColumn ? 37 : 23);
    r.E();

    const int N = std::clamp(NodeCount, 0, MaxNodes1D);
    const auto stressAt = [&](int n) {
        if (OutputIndex < 0 || size_t(OutputIndex) >= StressAtOutputs.size())
            return 0.0;
        const auto& s = StressAtOutputs[size_t(OutputIndex)];
        return size_t(n) < s.size() ? s[size_t(n)] : 0.0;
    };
    const auto& temperatures = At(TemperatureAtOutputs, OutputIndex);

    WalkLayer = 1;
    NextInterfaceNode = LayerElementCount[1] + 1;
    // Starting one element back makes the first node's place 0, since the loop adds an element
    // size before printing.
    WalkPlace = -LayerElementSize[1];
    int skip = 1;
    for (int n = 1; n <= N; ++n) {
        // Past the interface node the walk moves to the next layer: with 4 elements in layer 1,
        // node 5 is the interface and node 6 takes layer 2's element size.
        if (NextInterfaceNode < n && WalkLayer < MaxLayers) {
            ++WalkLayer;
            NextInterfaceNode += LayerElementCount[size_t(WalkLayer)];
        }
        WalkPlace += LayerElementSize[size_t(WalkLayer)];
        bool listed = true;
        // First, last and interface nodes are always listed; others only every
        // PlaceStepInterval-th: with interval 3, node 2 is skipped, node 3 is listed and the count
        // restarts.
        if (n != 1 && n != N && n != NextInterfaceNode) {
            ++skip;
            listed = skip >= PlaceStepInterval;
        }
        if (!listed)
            continue;
        skip = 1;
        r.P() << R(WalkPlace, 8, 4) << "  " << R(At(temperatures, n), 8, 2);
        if (stressColumn)
            r << "    " << R(-stressAt(n), 8, 4);
        r.E();
    }

    if (stressColumn) {
        const QString notComputable = LoadUIText(1301);
        r.P();
        r.E();
        // Text 1301 stands in for a rise or gradient that cannot be derived.
        r.P() << LoadUIText(76) << (rise.RiseComputable ? R(rise.MeanRise, 8, 3) : notComputable);
        r.E();
        r.P() << LoadUIText(77) << (rise.GradientComputable ? R(rise.Gradient, 8, 3) : notComputable);
        r.E();
        r.P() << LoadUIText(652) << R(-load.Nr, 10, 3);
        r.E();
        r.P() << LoadUIText(653) << R(-load.Mr, 10, 3);
        r.E();
        r.P() << LoadUIText(655) << R(-load.N0, 10, 3);
        r.E();
        r.P() << LoadUIText(656) << R(-load.M0, 10, 3);
        r.E();
    }
    r.P();
    r.E();
    return Append(r);
}
