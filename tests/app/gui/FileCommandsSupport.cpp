/*
 * Supports the file-command tests. ScriptedChooser installs itself as the file chooser for its
 * lifetime, records every request and answers from a queue. FileCommandsTest registers the file
 * commands and gives each test a temporary folder and a chooser. Its helpers write or read job
 * files and put the global job state back afterwards.
 */
#include "FileCommandsSupport.h"

#include "app/gui/FileCommands.h"
#include "app/JobFile1D.h"
#include "app/gui/MainCommands.h"
#include "app/ResourceLocalizer.h"

// The chooser that was in place is kept and is put back by the destructor, so nested choosers
// unwind in reverse order.
ScriptedChooser::ScriptedChooser()
    : previous_(SetFileChooser(this))
{
}

ScriptedChooser::~ScriptedChooser()
{
    SetFileChooser(previous_);
}

TFileChoice ScriptedChooser::ChooseFile(const TFileChooserRequest& request)
{
    requests.push_back(request);
    // With no queued answer, a default TFileChoice is returned, which counts as a cancel.
    if (answers.empty())
        return {};
    const TFileChoice answer = answers.front();
    answers.pop_front();
    return answer;
}

void FileCommandsTest::SetUp()
{
    MainWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    RegisterFileCommands();
    chooser = std::make_unique<ScriptedChooser>();
}

void FileCommandsTest::TearDown()
{
    MainWindowTest::TearDown();
    // Destroying the chooser restores the one before it; the chooser is then set to nullptr.
    chooser.reset();
    SetFileChooser(nullptr);
    for (const char* name : {"Nieuwprobleem1Click", "OpenItemClick", "SaveItemClick", "BewaarAls1Click",
                             "MRUGOpenChild", "About1Click"})
        RegisterMainCommand(QString::fromLatin1(name), nullptr);
}

void FileCommandsTest::WriteJob(const QString& path, int layers)
{
    // Job and JobFailed are saved and restored around the write, so only the file changes. Layers
    // are counted from 1; with 3 layers the thicknesses are 0.01, 0.02 and 0.03.
    const TJobData saved = Job;
    const bool failed = JobFailed;
    LayerCount = layers;
    for (int L = 1; L <= layers; ++L)
        LayerThickness[L] = 0.01 * L;
    EXPECT_TRUE(Write1DJobFile(path)) << qPrintable(path);
    Job = saved;
    JobFailed = failed;
}

int FileCommandsTest::LayersInFile(const QString& path)
{
    const TJobData saved = Job;
    const bool failed = JobFailed, readFailed = JobReadFailed;
    // The presenter is removed during the read, so read errors do not land among the test's
    // recorded messages. A failed read gives 0.
    IMessagePresenter* presenter = SetMessagePresenter(nullptr);
    const int layers = Read1DJobFile(path) ? LayerCount : 0;
    SetMessagePresenter(presenter);
    Job = saved;
    JobFailed = failed;
    JobReadFailed = readFailed;
    return layers;
}

void FileCommandsTest::MakeCurrentJob(const QString& path, int layers)
{
    LayerCount = layers;
    for (int L = 1; L <= layers; ++L)
        LayerThickness[L] = 0.01 * L;
    JobFileName = path;
    JobModified = true;
}
