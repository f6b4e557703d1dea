/*
 * Keeps a copy of the global layer and job values named in CALIDREX_LAYER_BACKUP_FIELDS so they
 * can be taken and put back. Take copies each global into a new backup, Restore writes every one
 * back, and SameData compares two backups while ignoring the JobModified and ResultsUpToDate
 * flags. MarkLayerDataChanged sets those two flags after a change. A name added to the list is
 * copied by both Take and Restore.
 */
#include "editors/LayerBackup.h"

// The fields copied in both directions.
#define CALIDREX_LAYER_BACKUP_FIELDS(X)                                                                           \
    X(LayerCount) X(LayerThickness) X(LayerStartTemperature) X(LayerDensity) X(LayerIsCavity)                      \
    X(CavityRadiationOnly) X(LayerSpareFlag) X(LayerMax100) X(CavityEmission) X(LayerDescriptions)                 \
    X(ConductivityPoints) X(SpecificHeatPoints) X(EModulusPoints) X(ExpansionPoints) X(CompressiveStrengthPoints)  \
    X(ConductivityTable) X(SpecificHeatTable) X(EModulusTable) X(ExpansionTable) X(CompressiveStrengthTable)       \
    X(EmissionLeft) X(EmissionRight) X(EquivalentLoadRequested) X(ReferencePoint) X(ExternalNormalForce)           \
    X(ExternalMoment) X(JobModified) X(ResultsUpToDate)

TLayerBackup TLayerBackup::Take()
{
    TLayerBackup b;
// The :: prefix names the global, while b.field is the member of the same name.
#define CALIDREX_TAKE(field) b.field = ::field;
    CALIDREX_LAYER_BACKUP_FIELDS(CALIDREX_TAKE)
#undef CALIDREX_TAKE
    return b;
}

void TLayerBackup::Restore() const
{
// Here the bare name is this backup's member and ::field is the global it overwrites.
#define CALIDREX_PUT(field) ::field = field;
    CALIDREX_LAYER_BACKUP_FIELDS(CALIDREX_PUT)
#undef CALIDREX_PUT
}

bool TLayerBackup::SameData(const TLayerBackup& other) const
{
    // Copying this backup's two flags into the other lets only the data decide; backups that
    // differ only in JobModified compare equal.
    TLayerBackup flagsAlike = other;
    flagsAlike.JobModified = JobModified;
    flagsAlike.ResultsUpToDate = ResultsUpToDate;
    return *this == flagsAlike;
}

void MarkLayerDataChanged()
{
    JobModified = true;
    ResultsUpToDate = false;
}
