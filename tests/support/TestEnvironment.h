#pragma once
#include <QString>

// Points the user's configuration, cache and data folders at a private
// temporary folder. Call before any Qt object is created.
void SetUpTestUserFolders();

// The private folder of this test process.
QString TestUserFolder();

// Folder of the checked-in test files (tests/data).
QString TestDataFolder();

// Registers a listener that gives every test a fresh job, fresh settings (with
// the update check switched off) and no message presenter.
void InstallPerTestReset();

// The run's exit code: 77 (ctest's "skipped") when every case that ran was skipped.
int TestRunExitCode(int runResult);

// English texts, fixed number format right-aligned, "." as separator.
void UseFixedEnglishNumbers();
