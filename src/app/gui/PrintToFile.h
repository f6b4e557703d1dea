#pragma once
// A print to a file goes to a new file beside it, which takes the file's place
// only when the whole print reached the disk: a print that fails part-way
// keeps the old file and leaves nothing behind. The job paints on a copy of
// the printer that writes the new file, so a failed write leaves the printer
// itself as it was (a PDF printer whose write once failed writes nothing more).

#include "platform/SaveFile.h"

#include <QString>

#include <memory>

class QPrinter;

class TPrintToFile {
public:
    // A printer that prints on paper (no output file name) is left alone.
    explicit TPrintToFile(QPrinter* printer);
    // A file not put in place goes.
    ~TPrintToFile();
    TPrintToFile(const TPrintToFile&) = delete;
    TPrintToFile& operator=(const TPrintToFile&) = delete;

    bool ToFile() const { return !fTarget.isEmpty(); }
    const QString& Target() const { return fTarget; }
    // The printer the job paints on: after Start, for a file, the copy.
    QPrinter* Printer() const;
    // The printer given.
    QPrinter* Original() const { return fPrinter; }

    // Before the job starts: the target must take a save, and a new file is
    // made beside it for the copy. False with Failure() set.
    bool Start();
    // After the job ended: the file, when the copy wrote it whole, takes the
    // target's place. False with Failure() set.
    bool Finish();
    // Learns why the writing stopped (a page could not be added): Failure()
    // names the file and the system's reason.
    void WritingFailed();

    // "Not be able to print to a file." with the file and the reason.
    const QString& Failure() const { return fFailure; }

private:
    void Fail(const QString& reason);

    QPrinter* fPrinter = nullptr;
    std::unique_ptr<QPrinter> fCopy;
    QString fTarget;
    TReplacementFile fFile;
    QString fFailure;
};
