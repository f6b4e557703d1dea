#pragma once
// Runs a reader of outside files on fuzz input: the bytes become a file of their
// own, the program's state is fresh for every input, and messages are answered
// silently.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

// A file in this process's own temporary folder, named `name`, holding `bytes`.
QString FuzzInputFile(const QString& name, const QByteArray& bytes);

// Resets the program's state to that of a fresh start (one-dimensional mode) and
// installs the silent message presenter. Costly: it reads the settings file.
void FuzzFreshState();

// Puts the job, run results, session, user settings and 3D view back to a copy
// of the fresh state made on the first call. Cheap; for readers that change no
// other state.
void FuzzRestoreState();

// Writes the input to a file named "input" + `suffix` and calls `reader` on it
// from a fresh state. Returns what the reader returned.
bool FuzzReadInput(const std::uint8_t* data, std::size_t size, const QString& suffix,
                   const std::function<bool(const QString&)>& reader);

// The whole file, or an empty array.
QByteArray FuzzFileBytes(const QString& path);

// Stops the run with a message: a property of the code under test was broken.
[[noreturn]] void FuzzFail(const char* what);
