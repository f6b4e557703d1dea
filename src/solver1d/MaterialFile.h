#pragma once
// Material-property files (".TempData"): the description, density and five
// temperature tables of one material, as Windows-1252 text with CR LF line ends.
//
//   Calidrex material properties for a certain material
//   <description lines>
//   Specific mass
//   <density>
//   Temperature   Heat conduction coefficients
//   <temperature> <value>            (one line per point)
//   Temperature   Specific heat
//   ...
//   E-modulus
//   ...
//   Expansion coefficient
//   ...
//   Compression strength
//   ...                              (up to the end of the file)
//
// Every table also ends at the end of the file, so a file that stops early (the
// three-dimensional window writes only up to the "E-modulus" title) reads with
// the missing tables empty. Empty lines are skipped.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

enum TMaterialTableKind : int {
    MaterialConductivity,
    MaterialSpecificHeat,
    MaterialEModulus,
    MaterialExpansion,
    MaterialCompressiveStrength,
    MaterialTableCount
};

struct TMaterialPoint {
    double Temperature = 0;
    double Value = 0;
    bool operator==(const TMaterialPoint&) const = default;
};

struct TMaterialProperties {
    QStringList Description;
    double Density = 0; // kg/m³
    std::array<std::vector<TMaterialPoint>, MaterialTableCount> Tables;
    bool operator==(const TMaterialProperties&) const = default;
};

inline constexpr int MaxMaterialPoints = 50;

enum class TMaterialReadResult {
    Ok,
    CannotOpen,     // missing or unreadable file
    NotMaterial,    // ends before the density, a density or point that is not a number, or far too large
    TooManyPoints,  // a table of more than 50 points
};

// Lets the common save check refuse material files to every other writer
// (JobFileGuard.h); done when the program starts. A program that links no
// other part of this unit calls it.
void GuardMaterialFiles();

// The file format, without messages.
TMaterialReadResult ParseMaterialFile(const QByteArray& bytes, TMaterialProperties& material);
// The file's bytes. Tables are expected to hold at most 50 points.
QByteArray FormatMaterialFile(const TMaterialProperties& material);
// `material` is changed only when the result is Ok.
TMaterialReadResult ReadMaterialFile(const QString& FileName, TMaterialProperties& material);
// Writes through a temporary file; false (and an existing file untouched) when
// that fails, the file may not be written (SaveTargetFault: a job's file, say;
// `reason` then says why) or a table holds more than 50 points.
bool WriteMaterialFile(const QString& FileName, const TMaterialProperties& material, QString* reason = nullptr);

// The file a material save writes for the name the user chose: a name ending
// in ".TempData" (in any letter case) as it is, one ending in ".txt" with that
// replaced by ".TempData", one ending in a dot with "TempData" after it, any
// other with ".TempData" appended ("concrete 0.3" gives
// "concrete 0.3.TempData", never "concrete 0.TempData").
QString MaterialSaveName(const QString& chosen);

// ---------------------------------------------------------------------------
// Hand-over to the layer form's fields, as texts.

// One property grid with its point-count spin edit: Rows[r - 1] holds grid row
// r (column 1 temperature, column 2 value).
struct TMaterialFormGrid {
    QString Count;
    std::vector<std::pair<QString, QString>> Rows;
    bool operator==(const TMaterialFormGrid&) const = default;
};

// The layer form's fields of one material: description (Memo1), density
// (MaskEdit3) and the grids of conductivity (HyperGrid1, SpinEdit2), specific
// heat (HyperGrid2, SpinEdit3), E-modulus (HyperGrid3, SpinEdit4), expansion
// coefficient (HyperGrid6, SpinEdit7) and compressive strength (StringGrid1,
// SpinEdit5), in the order of TMaterialTableKind.
struct TMaterialFormFields {
    QStringList Memo1;
    QString MaskEdit3;
    std::array<TMaterialFormGrid, MaterialTableCount> Grids;
    bool operator==(const TMaterialFormFields&) const = default;
};

// Texts as the form shows a material: density and temperatures RealToStr(8, 8, 3),
// values RealToStr(7, 7, 3), counts as integers.
TMaterialFormFields MaterialFormFields(const TMaterialProperties& material);
// The material the fields hold: numbers by StrToReal, each table of as many
// points as its count field says (0 to 50; missing cells read as 0).
TMaterialProperties MaterialFromFormFields(const TMaterialFormFields& form);

// Writes the material of the form's fields. On failure tells the user and
// returns false.
bool WriteMaterialPropertiesFile(const QString& FileName, const TMaterialFormFields& Form);
// The same for a material held as numbers.
bool WriteMaterialPropertiesFile(const QString& FileName, const TMaterialProperties& Material);
bool ReadMaterialPropertiesFile(const QString& FileName, TMaterialProperties& Material);
// Fills the form's fields from a file. On failure tells the user, leaves the
// fields as they were and returns false.
bool ReadMaterialPropertiesFile(const QString& FileName, TMaterialFormFields& Form);
