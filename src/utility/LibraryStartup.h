#pragma once
// What the utility library does once at start-up (processor features, the shared
// code-page engines) and at shutdown (objects and variables freed last first).

#include "utility/Persistent.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qul {

// Processor identification: leaf 1 EDX and ECX, leaf 7 EBX, ECX and EDX, as 160 bits.
struct TCpuFeatures {
    uint32_t Words[5] = {};
    bool Has(int bit) const { return (Words[bit / 32] >> (bit % 32)) & 1; }
    void Clear(int bit) { Words[bit / 32] &= ~(1u << (bit % 32)); }
};

namespace CpuFeature {
inline constexpr int SSE2 = 26;          // leaf 1 EDX
inline constexpr int FMA = 32 + 12;      // leaf 1 ECX
inline constexpr int SSE42 = 32 + 20;
inline constexpr int POPCNT = 32 + 23;
inline constexpr int OSXSAVE = 32 + 27;
inline constexpr int AVX = 32 + 28;
inline constexpr int RDRAND = 32 + 30;
inline constexpr int AVX2 = 64 + 5;      // leaf 7 EBX
} // namespace CpuFeature

// Filled by InitCpuDependentFunctions: AVX, AVX2 and FMA cleared unless the system
// saves the vector registers; RDRAND cleared when it repeats itself; SSE4.2 cleared
// when its crc32c step gives a wrong value.
extern TCpuFeatures CpuFeatures;
void InitCpuDependentFunctions();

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
