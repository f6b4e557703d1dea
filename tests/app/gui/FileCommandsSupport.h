#pragma once
// A main window with the file commands and the About box registered, a file
// chooser that answers as scripted, and a private folder of job files.

#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FileChooser.h"

#include <QTemporaryDir>

#include <deque>
#include <vector>

class ScriptedChooser : public IFileChooser {
public:
    ScriptedChooser();
    ~ScriptedChooser() override;
    TFileChoice ChooseFile(const TFileChooserRequest& request) override;

    // The next request is answered with this file; without an answer it is cancelled.
    void Choose(const QString& fileName, int filterIndex = 1) { answers.push_back({true, fileName, filterIndex}); }

    std::vector<TFileChooserRequest> requests;
    std::deque<TFileChoice> answers;

private:
    IFileChooser* previous_;
};

class FileCommandsTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Path(const QString& name) const { return dir.filePath(name); }
    // Writes a job of `layers` layers to `path`; the job in memory stays as it was.
    static void WriteJob(const QString& path, int layers);
    // The number of layers of the job in a file (0 when it does not read).
    static int LayersInFile(const QString& path);
    // Makes the current job one of `layers` layers, named `path` and changed since it was saved.
    static void MakeCurrentJob(const QString& path, int layers);

    QTemporaryDir dir;
    std::unique_ptr<ScriptedChooser> chooser;
};

