#include "utility/LibraryStartup.h"

#include "utility/CodePages.h"
#include "utility/Emoji.h"
#include "utility/JsonSerializers.h"

#include <mutex>

namespace qul {

void TShutdownList::Run()
{
    if (fDone)
        return;
    fDone = true;
    fObjects.ClearFromLast();
    for (auto it = fVariables.rbegin(); it != fVariables.rend(); ++it)
        (*it)();
    fVariables.clear();
}

TShutdownList& ShutdownList()
{
    static TShutdownList list;
    return list;
}

namespace {
std::once_flag gStarted;
std::once_flag gFinished;
} // namespace

void InitializeQulLibrary()
{
    std::call_once(gStarted, [] {
        InitCpuDependentFunctions();
        ShutdownList();
        // The three shared engines exist from the start.
        DefaultAnsiConverter();
        WinAnsiConverter();
        UTF8Converter();
        RegisterLibraryJSONSerializers();
        InitEmojiTables();
    });
}

void FinalizeQulLibrary()
{
    std::call_once(gFinished, [] { ShutdownList().Run(); });
}

} // namespace qul
