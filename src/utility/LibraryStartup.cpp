#include "utility/LibraryStartup.h"

#include "utility/Aes.h"
#include "utility/CodePages.h"
#include "utility/Compression.h"
#include "utility/Emoji.h"
#include "utility/InvokeableVariant.h"
#include "utility/JsonSerializers.h"
#include "utility/SystemInfo.h"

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
        // The system and the executable, the LZ algorithm, the document kind.
        SystemDescription();
        ExecutableInfo();
        AlgoQulLZ();
        DocVariantType();
        RegisterLibraryJSONSerializers();
        InitEmojiTables();
        AesTables();
    });
}

void FinalizeQulLibrary()
{
    std::call_once(gFinished, [] { ShutdownList().Run(); });
}

} // namespace qul
