#pragma once
// The download behind the check for a newer version: one small text file over
// https (plain http only to this computer), certificates verified, nothing else
// fetched or run.

#include <QByteArray>
#include <QString>

// The most a download keeps of the response body.
inline constexpr qint64 MaxVersionFileBytes = 4096;
// Milliseconds a download may stall before it is given up.
inline constexpr int DownloadTimeoutMs = 15000;
// Milliseconds a whole download may take, also while bytes keep trickling in.
inline constexpr int DownloadDeadlineMs = 30000;

// Fetches URL afresh (no cache) and writes at most MaxVersionFileBytes of the
// body to FileName (replacing it). False when the address is not allowed, the
// server cannot be reached or answers with an error, the download takes longer
// than deadlineMs, or the file cannot be written. User input waits while the
// download runs.
bool DownloadToFile(const QString& URL, const QString& FileName, int deadlineMs = DownloadDeadlineMs);

// The first word of the file as a number with "." as decimal separator. False
// when the file cannot be opened or does not start with a number.
bool ReadVersionNumber(const QString& FileName, double& Version);
// The same for the downloaded bytes themselves (at most MaxVersionFileBytes are looked at).
bool ParseVersionNumber(const QByteArray& Bytes, double& Version);

// True when Newest, a number read from the version file, is later than the
// running program's version (ProgramVersion).
bool IsNewerVersion(double Newest);
// A version number as the announcement shows it: 2 decimals, at least 5 wide.
QString VersionNumberText(double Version);

// Name of the local copy of the version file in ProgramFolder.
inline const QString VersionCheckFileName = QStringLiteral("VersieCalidrexCheck.txt");
