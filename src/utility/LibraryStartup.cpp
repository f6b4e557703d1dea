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
    // A destructor may register more: both lists are emptied, the variables one
    // by one from the last, until nothing is left.
    while (fObjects.Count() > 0 || !fVariables.empty()) {
        fObjects.ClearFromLast();
        while (!fVariables.empty()) {
            const std::function<void()> free = std::move(fVariables.back());
            fVariables.pop_back();
            free();
        }
    }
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
