#pragma once
// What the utility library does once at start-up (processor features, the shared
// code-page engines) and at shutdown (objects and variables freed last first).

#include "utility/Crc.h" // processor features, InitCpuDependentFunctions
#include "utility/Persistent.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qul {


// Objects and variables to free at shutdown, last registered first.
class TShutdownList {
public:
    ~TShutdownList() { Run(); }
    // The list owns the object from now on.
    void AddObject(TQulPersistent* object) { fObjects.Add(object); }
    // Stores the object in the variable; at shutdown the variable is cleared and the
    // object freed.
    template <class T>
    void RegisterFreeAtShutdown(T*& variable, T* object)
    {
        variable = object;
        T** address = &variable;
        fVariables.push_back([address] {
            T* held = *address;
            *address = nullptr;
            delete held;
        });
    }
    // Runs once.
    void Run();

private:
    bool fDone = false;
    TQulObjectList fObjects{true};
    std::vector<std::function<void()>> fVariables;
};

TShutdownList& ShutdownList();

template <class T>
void RegisterFreeAtShutdown(T*& variable, T* object)
{
    ShutdownList().RegisterFreeAtShutdown(variable, object);
}

// Start-up and shutdown of the library; each runs its body once.
void InitializeQulLibrary();
void FinalizeQulLibrary();

} // namespace qul
