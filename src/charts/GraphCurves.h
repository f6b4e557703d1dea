#pragma once
// The curves the graph window draws, built from the job and the results
// without any window: the input curves of kinds 3 to 12 and the thinned node
// walk, history sampling and heat-flux sampling of the result kinds.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct TCurvePoint {
    double X = 0, Y = 0;
};

// A curve and the axis limits that go with it. `Drawn` is false when the kind
// or the input gives no curve (the plot stays empty).
struct TInputCurve {
    std::vector<TCurvePoint> Points;
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    bool Drawn = false;
};

// Gas-temperature curve of `Side` (kind 3). `SineTab` picks curve 1, curve 2
// or their sum of a double sine (-1: none selected, nothing drawn).
TInputCurve GasTemperatureCurve(int Side, int SineTab);
// Radiation curve of `Side` (kind 4).
TInputCurve RadiationCurve(int Side);
// Property table of `Layer` (kinds 5, 6, 7, 10, 11; 8 and 9 give nothing).
TInputCurve PropertyCurve(int Kind, int Layer);

// Temperature history of one node of the three-dimensional body (kind 12):
// (time [min], temperature [°C]) pairs, set by the window that picked the node
// (which also writes the two title parts into the graph window's Label4 and Label5).
struct TNodeHistory3D {
    std::vector<TCurvePoint> Points;
};
TNodeHistory3D& NodeHistory3D();
TInputCurve NodeHistoryCurve();

// ---- results ---------------------------------------------------------------

// Sizes of the results in memory, each bounded by what the arrays hold, so a
// walk never leaves them whatever the job says since the calculation.
struct TResultShape {
    int NodeCount = 0;       // nodes walked (at most the grid's limit)
    int OutputTimeCount = 0; // rows of TemperatureAtOutputs
    int LayerCount = 0;      // layers of the grid
    int PlaneCount = 0;      // columns of InterfaceHistory walked
    int HistoryRows = 0;     // rows of InterfaceHistory
    int StoredRowCount = 0, StoreInterval = 1, PlaceStepInterval = 1;
    double TimeStep = 0;
    double TotalTime = 0;    // min
    std::vector<double> OutputTimes; // [1..OutputTimeCount]
    std::vector<double> PlanePlace;  // [1..PlaneCount]: X of plane v
    std::vector<double> NodePlace;   // [1..NodeCount]
    std::vector<bool> NodeIsInterface; // [1..NodeCount]
};
// The shape of the results of the last calculation (empty when there are none).
TResultShape CurrentResultShape();

// True while the result arrays still cover the shape (a later calculation may
// have made them smaller).
bool ShapeFits(const TResultShape& Shape);

// Nodes kept by the thinning to about 250 points: the first node, one in
// step + 1, every interface and the last node.
std::vector<int> ThinnedNodes(const TResultShape& Shape);

// History rows sampled for kind 2: (row index, time [min]). `EndTime` gets
// (time after the walk + one step) / 60, the end of the bottom axis.
struct THistorySample {
    int Row = 0;
    double Minutes = 0;
};
std::vector<THistorySample> SampledHistoryRows(const TResultShape& Shape, double& EndTime);

// Heat-flux samples of kind 13 from one array: (min, kW/m²).
std::vector<TCurvePoint> SampledHeatFlux(const TResultShape& Shape, const std::vector<float>& Flux);
// Range of the left and right heat flux over the steps up to TotalTime (W/m²).
bool HeatFluxRange(const TResultShape& Shape, double& Min, double& Max);

// Temperature of plane `Plane` at `Minutes`, between the stored history rows
// that bracket it (kind 2 read-off); nothing outside the rows or the planes.
std::optional<double> PlaneTemperatureAt(const TResultShape& Shape, int Plane, double Minutes);
// The place X read off on the node walk: X from 0 to the place of the last
// node walked, a place a rounding outside taken as that end; nothing further out.
std::optional<double> ReadOffPlace(const TResultShape& Shape, double X);
// Temperature at place X of output time `Output` (kind 1 read-off), linear
// between the nodes around it; nothing for another output or place.
std::optional<double> TemperatureAtPlace(const TResultShape& Shape, int Output, double X);

// The graph window's size file: four lines of one decimal integer each (top,
// left, width, height). False, with Values untouched, for anything else.
bool ParseGraphSizeFile(const QByteArray& Bytes, int (&Values)[4]);
