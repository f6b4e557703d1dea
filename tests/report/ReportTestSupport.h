#pragma once
// Helpers of the report tests: files, the hand-built one-layer job with its
// results, and a run of the independent RTF reader.

#include "TestEnvironment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

// Texts in test failures.
void PrintTo(const QString& s, std::ostream* os);

// The whole file, or an empty array.
QByteArray FileBytes(const QString& path);

// The names in `folder` that end in ".part" (the scratch files of growing reports).
QStringList PartFiles(const QString& folder);

// The expected report: the golden text tests/data/report/<golden> with its
// placeholders filled, in Windows-1252 with CR LF line ends.
QByteArray ExpectedReport(const QString& golden, const QString& reportPath);

// The first line in which two texts differ, for the failure message.
std::string FirstDifference(const QByteArray& actual, const QByteArray& expected);

// One layer of 0.2 m with two conductivity points, one specific-heat point,
// constant E-modulus 30000 N/mm², expansion 1e-5/°C and strength 40 N/mm²; an
// ISO fire on the left, a constant temperature with block radiation on the
// right; output times 6 and 12 min; the equivalent load asked for.
void BuildOneLayerJob();

// Results of that job as a calculation would leave them: five nodes, linear
// and capped profiles at the output times, seven history rows one
// StoreInterval (2 steps of 60 s) apart and heat fluxes per step.
void SetOneLayerResults();

// Runs every report routine of a completed calculation; false when one failed.
bool WriteWholeReport();

// True when the program unrtf is installed.
bool UnrtfAvailable();
// The text unrtf makes of an RTF file (UTF-8), and whether it succeeded
// without complaint.
struct TUnrtfResult {
    bool ok = false;
    QString text;
    QString errors;
};
TUnrtfResult RunUnrtf(const QString& path);

// Checks the group structure of an RTF document: it opens with "{\rtf1", no
// group closes the document before its end, and the last "}" (followed only by
// CR LF) closes it. Returns what is wrong, or an empty text.
QString RtfStructureFault(const QByteArray& rtf);

// The text with every run of white space made one blank.
QString Simplified(const QString& text);
