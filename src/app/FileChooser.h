#pragma once
// Choosing a file name. The core asks through a chooser that the GUI installs
// (a file dialog); tests install one that answers as scripted.

#include <QString>
#include <QStringList>

struct TFileChooserRequest {
    enum TMode { OpenExisting, Save };
    TMode Mode = OpenExisting;
    QString Title;
    QString Folder;          // start folder; empty: the current folder
    QString FileName;        // proposed name, may be empty
    QStringList NameFilters; // "Description (pattern)"
    int FilterIndex = 1;     // 1-based, into NameFilters
    QString DefaultSuffix;   // without the dot; added to a name typed without one
};

struct TFileChoice {
    bool Accepted = false;
    QString FileName;    // absolute path
    int FilterIndex = 1; // the filter in effect when the user confirmed
};

class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    virtual TFileChoice ChooseFile(const TFileChooserRequest& request) = 0;
};

// Installs the chooser (nullptr: every request is cancelled). Returns the previous one.
IFileChooser* SetFileChooser(IFileChooser* chooser);
IFileChooser* FileChooser();

// Asks the installed chooser; not accepted when there is none.
TFileChoice ChooseFile(const TFileChooserRequest& request);

// A save writes under `FileName`, made from the chosen name `Chosen` (an
// extension swapped or added); the chooser asked only about replacing the
// chosen file. True when FileName is the chosen name, does not exist yet, or
// the user agrees to replace it (text 1592, No the default).
bool MayReplaceOtherThanChosen(const QString& FileName, const QString& Chosen);
