#pragma once
// The section and label lines of the three-dimensional job file, as the writer
// writes them; the reader compares them trimmed. Internal to the job file.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace jobfile3d {

// Section and label lines, as written. The reader compares them trimmed.
inline const QString FirstLine = QStringLiteral("Calidrex 3D program by Vendraak.");
inline const QString EndLabel = QStringLiteral("&End");

inline const QString SecHeaderText = QStringLiteral("&HeaderText");
inline const QString SecMesh = QStringLiteral("&Mesh properties");
inline const QString SecMaterial = QStringLiteral("&Material properties");
inline const QString SecTimes = QStringLiteral("&Times of output");
inline const QString SecBaseCategory = QStringLiteral("&General base material category");
inline const QString Sec8Point = QStringLiteral("&8PointVolumes");
inline const QString SecCylinder = QStringLiteral("&CilinderVolumes");
inline const QString SecLayer = QStringLiteral("&LayerVolumes");
inline const QString SecBorder = QStringLiteral("&Border temperature conditions");
inline const QString SecGraphics = QStringLiteral("&Job dependent graphical setups");

inline const QString LblBlocksX = QStringLiteral("  Mesh blocks X-direction");
inline const QString LblBlocksY = QStringLiteral("  Mesh blocks Y-direction");
inline const QString LblBlocksZ = QStringLiteral("  Mesh blocks Z-direction");
inline const QString LblTotal = QStringLiteral("  Mesh blocks total dimensions");
inline const QString LblMethod = QStringLiteral("  Calculation method");

inline const QString LblConduction = QStringLiteral("   Heat conduction coefficient");
inline const QString LblCapacity = QStringLiteral("   Heat capacity coefficient");
inline const QString LblMass = QStringLiteral("   Specific mass");
inline const QString LblCategoryStart = QStringLiteral("   Start temperature");
inline const QString LblDescription = QStringLiteral("   Properties description");

inline const QString LblTimeCounts = QStringLiteral("  Number of times");
inline const QString LblTimes = QStringLiteral("  Time periods");

inline const QString Lbl8Coords = QStringLiteral("   8Point volume coordinates");
inline const QString Lbl8Categories = QStringLiteral("   8Point material categories");
inline const QString LblCylCoords = QStringLiteral("   Cilinder volume coordinates");
inline const QString LblCylRadius = QStringLiteral("   Radius Cilinder volume");
inline const QString LblCylCategories = QStringLiteral("   Cilinder material categories");
inline const QString LblLayerCoords = QStringLiteral("   Layer volume coordinates");

inline const QString LblPlane = QStringLiteral("Plane no.");
inline const QString LblKind = QStringLiteral("  Type of border condition");
inline const QString LblAir = QStringLiteral("  Air temperature  Transition coefficient");
inline const QString LblTableCounts = QStringLiteral("  Numbers Arbitrary distribution");
inline const QString LblGasTable = QStringLiteral("  Arbitrary temperature distribution");
inline const QString LblRadTable = QStringLiteral("  Arbitrary radiation distribution");
inline const QString LblBlock = QStringLiteral("  Block shaped temperature and radiation distribution");
inline const QString LblIsoEuro = QStringLiteral("  Time ISO and Eurocode curves");
inline const QString LblSine = QStringLiteral("  Two sinus shaped temperature distribution");
inline const QString LblHalfSine = QStringLiteral("  Half sinus shaped temperature distribution");
inline const QString LblRws = QStringLiteral("  RWS fire curve");
inline const QString LblRwsCooling = QStringLiteral("  RWS fire curve; cooling down");
inline const QString LblPlaneStart = QStringLiteral("  Start temperature");
inline const QString LblVirtual = QStringLiteral("  Virtual edge plane");
inline const QString LblDirect = QStringLiteral("Direct temperature border condition");
inline const QString LblConstant = QStringLiteral("  Constant temperature");
inline const QString LblBoltzmann = QStringLiteral("Boltzmann radiation included");
inline const QString LblEmission = QStringLiteral("Emission of surface");
inline const QString LblPartKind = QStringLiteral("Type border temperature conditions partly");
inline const QString LblPartPoints = QStringLiteral("Number of polygon points");
inline const QString LblPartLoads = QStringLiteral("Border temperature conditions partly");

inline const QString LblShowCategories = QStringLiteral("   Showing material categories");
inline const QString LblShowPlane = QStringLiteral("   Showing plane perpendicular to which axis");
inline const QString LblShowOuter = QStringLiteral("   Showing outer surfaces only");
inline const QString LblShowLattice = QStringLiteral("   Showing plane in which lattice points");

inline constexpr int PolygonPoints = 4;

// "length of the body along X [m]" (Y and Z follow), the values of the total
// dimensions line.
inline constexpr int BodyLengthX = 4661;
// "%1 is not the length of the grid blocks together; the job takes their length, %2."
inline constexpr int BodyLengthTaken = 4660;

// Reads the bytes of a three-dimensional job file into the job (reset before);
// throws TJobFileFormatError when the file is refused. A body length that is
// not the length of its grid blocks together is replaced by that length;
// `notes` (when given) receives a line for each, naming its line and field.
void Parse3DJobFile(QByteArray bytes, QStringList* notes = nullptr);

} // namespace jobfile3d
