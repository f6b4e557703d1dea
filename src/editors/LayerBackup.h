#pragma once
// What the layer form edits, copied so that Cancel can put it back: the layer
// data of all layers, the surface emissions, the equivalent-load data, and the
// job's modified and up-to-date flags.

#include "app/CalidrexDecla.h"

struct TLayerBackup {
    int LayerCount = 1;
    LayerDoubles LayerThickness{}, LayerStartTemperature{}, LayerDensity{};
    LayerBools LayerIsCavity{}, CavityRadiationOnly{}, LayerSpareFlag{}, LayerMax100{};
    std::array<double, 2 * MaxLayers + 1> CavityEmission{};
    std::vector<LaagBeschrijving> LayerDescriptions;
    LayerInts ConductivityPoints{}, SpecificHeatPoints{}, EModulusPoints{}, ExpansionPoints{},
        CompressiveStrengthPoints{};
    TPropertyTable ConductivityTable{}, SpecificHeatTable{}, EModulusTable{}, ExpansionTable{},
        CompressiveStrengthTable{};
    double EmissionLeft = 0, EmissionRight = 0;
    bool EquivalentLoadRequested = false;
    double ReferencePoint = 0, ExternalNormalForce = 0, ExternalMoment = 0;
    bool JobModified = false, ResultsUpToDate = false;

    // Copies the job's current data.
    static TLayerBackup Take();
    // Puts the copy back into the job.
    void Restore() const;
    // The same layer data, whatever the job's flags.
    bool SameData(const TLayerBackup& other) const;
    bool operator==(const TLayerBackup&) const = default;
};

// A stored change of the job: the job is modified and its results are out of date.
void MarkLayerDataChanged();

// Assigns and marks the job changed when the value differs.
template <class T>
bool StoreJobValue(T& target, const T& value)
{
    if (target == value)
        return false;
    target = value;
    MarkLayerDataChanged();
    return true;
}
