#pragma once
// The download behind the check for a newer version: one small text file over
// https (plain http only to this computer), certificates verified, nothing else
// fetched or run.

#include <QString>

// The most a download keeps of the response body.
inline constexpr qint64 MaxVersionFileBytes = 4096;
// Milliseconds a download may stall before it is given up.
inline constexpr int DownloadTimeoutMs = 15000;

// Fetches URL afresh (no cache) and writes at most MaxVersionFileBytes of the
// body to FileName (replacing it). False when the address is not allowed, the
// server cannot be reached or answers with an error, or the file cannot be
// written. User input waits while the download runs.
bool DownloadToFile(const QString& URL, const QString& FileName);

// The first word of the file as a number with "." as decimal separator. False
// when the file cannot be opened or does not start with a number.
bool ReadVersionNumber(const QString& FileName, double& Version);

// Name of the local copy of the version file in ProgramFolder.
inline const QString VersionCheckFileName = QStringLiteral("VersieCalidrexCheck.txt");
