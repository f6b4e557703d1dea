#pragma once
// The settings store: each module's settings resource (a binary form stream
// "TPF0" / "TKrellix" / "Krellix" followed by typed properties) read once into
// a reference-counted block, shared by every settings object of that module.

#include "crash/KrlStrings.h"

#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <span>
#include <vector>

namespace krl {

// A module of the process, named by its load address (0 = the executable).
using KrlModule = std::uintptr_t;

enum class TPropertyType : std::uint8_t { ptString, ptInteger, ptBoolean, ptBinary };

struct TKXProperty {
    AnsiString name;
    TPropertyType typ = TPropertyType::ptString;
    bool vBool = false;
    std::int32_t vInt = 0;
    WideString vStr;
};

// The settings block of one module. Single values are read and written under
// `lock`; the chain fields belong to the store.
struct TKXSettingsModule {
    int refCount = 0;
    KrlModule module = 0;
    int propCap = 0;
    std::vector<TKXProperty> props; // props.size() is the property count
    mutable std::shared_mutex lock;
};

inline constexpr int InitialPropCapacity = 147;
inline constexpr int PropCapacityStep = 20;

// Messages of the library ("Krellix" caption); replaceable so that tests and a
// process without a GUI can take them.
using LibraryMessageSink = std::function<void(const AnsiString& text, const AnsiString& caption)>;
void SetLibraryMessageSink(LibraryMessageSink sink);
void ShowLibraryMessage(const AnsiString& text, const AnsiString& caption);

// Parses a settings resource. Returns false when the head does not match.
// Reading stops at the end of the list, at an unknown value type (with the
// invalid-resource message) or where the bytes end; what was read stays.
bool ParseSettingsResource(std::span<const std::uint8_t> resource, int& cap,
                           std::vector<TKXProperty>& props);
int AppendProp(int& cap, std::vector<TKXProperty>& props, const AnsiString& name,
               TPropertyType typ, bool vBool, std::int32_t vInt, const WideString& text);
int IndexOfProp(const std::vector<TKXProperty>& props, const AnsiString& name);
WideString ReadPropText(const TKXSettingsModule& block, const AnsiString& name);
void WritePropText(TKXSettingsModule& block, const AnsiString& name, const WideString& text);

// Module handles of this process.
KrlModule ExecutableModule();
KrlModule LibraryModule();
KrlModule ModuleOfAddress(const void* address);

// The settings resource of exactly that module (empty span when it has none).
// The executable carries the program's settings; other modules register theirs.
std::span<const std::uint8_t> FindSettingsResource(KrlModule module);
void RegisterSettingsResource(KrlModule module, std::vector<std::uint8_t> resource);
void UnregisterSettingsResource(KrlModule module);

TKXSettingsModule* AcquireModuleSettings(KrlModule module);
void ReleaseModuleSettings(TKXSettingsModule* block);
void ReloadModuleSettings(KrlModule module, TKXSettingsModule* block);
void UnlinkSettingsModule(KrlModule module);
void FreeModuleProps(TKXSettingsModule& block);
// Number of blocks in the chain (for checks).
int SettingsModuleCount();

} // namespace krl
