/*
 * Reads settings resources, which are binary property streams kept per module, into blocks of
 * typed properties, and keeps those blocks in a reference-counted chain inside a process-wide
 * store. A resource registered for a module takes precedence, and the executable module otherwise
 * gets the compiled program resource. AcquireModuleSettings loads or shares a block,
 * ReleaseModuleSettings frees it once the count falls to zero, and UnlinkSettingsModule takes a
 * block out of the chain while its holders still use it. The store's mutex is taken before any
 * block's own lock. Library messages go to a replaceable sink, or to stderr when none is set.
 */
#include "crash/KrlSettingsStore.h"

#include "crash/KrlMemCheck.h"
#include "crash/KrlSettingsKeys.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace krl {
namespace {

// A resource must begin with exactly these 21 bytes; any other start makes ParseSettingsResource
// return false with no properties.
constexpr std::uint8_t ResourceHead[21] = {'T', 'P', 'F', '0', 8, 'T', 'K', 'r', 'e', 'l', 'l',
                                           'i', 'x', 7, 'K', 'r', 'e', 'l', 'l', 'i', 'x'};

// A function-local static, so it exists before the first call from any static initializer.
std::mutex& SinkMutex()
{
    static std::mutex m;
    return m;
}

LibraryMessageSink& Sink()
{
    static LibraryMessageSink sink;
    return sink;
}

// Reads the stream with every step checked against its end.
class ResourceReader {
public:
    explicit ResourceReader(std::span<const std::uint8_t> bytes) : fBytes(bytes) {}

    // fPos never exceeds the span size, so the subtraction cannot wrap; it returns false for any
    // request beyond the remaining bytes.
    bool Has(std::size_t n) const { return n <= fBytes.size() - fPos; }
    bool Byte(std::uint8_t& b)
    {
        if (!Has(1))
            return false;
        b = fBytes[fPos++];
        return true;
    }
    // Little-endian with sign extension from the top byte read. For bytes=2 and FF FF, u is 0xFFFF
    // and shift is 16, and the arithmetic right shift of 0xFFFF0000 gives -1. For bytes=4 the
    // shift is 0.
    bool Int(int bytes, std::int32_t& v)
    {
        if (!Has(std::size_t(bytes)))
            return false;
        std::uint32_t u = 0;
        for (int i = bytes - 1; i >= 0; --i)
            u = (u << 8) | fBytes[fPos + std::size_t(i)];
        fPos += std::size_t(bytes);
        const int shift = 32 - 8 * bytes;
        v = static_cast<std::int32_t>(u << shift) >> shift;
        return true;
    }
    bool Bytes(std::size_t n, std::string& out)
    {
        if (!Has(n))
            return false;
        out.assign(reinterpret_cast<const char*>(fBytes.data() + fPos), n);
        fPos += n;
        return true;
    }
    // A 32-bit count of units of the given byte size. A negative count, or one whose bytes are not
    // all present, fails without moving past the count's own bytes back.
    bool Length32(std::size_t unit, std::size_t& n)
    {
        std::int32_t v = 0;
        if (!Int(4, v) || v < 0 || !Has(std::size_t(v) * unit))
            return false;
        n = std::size_t(v) * unit;
        return true;
    }

private:
    std::span<const std::uint8_t> fBytes;
    std::size_t fPos = 0;
};

// The loop in ParseSettingsResource continues only on Ok. End and BadType both stop it, and the
// properties read so far are kept.
enum class ReadResult { Ok, End, BadType };

// One property entry; End when the list ends or the bytes run out.
ReadResult ReadEntry(ResourceReader& in, int& cap, std::vector<TKXProperty>& props)
{
    // A zero-length name ends the list. A truncated name or type also counts as the end, not as an
    // error.
    std::uint8_t nameLen = 0;
    std::string name;
    std::uint8_t type = 0;
    if (!in.Byte(nameLen) || nameLen == 0 || !in.Bytes(nameLen, name) || !in.Byte(type))
        return ReadResult::End;
    std::int32_t v = 0;
    std::uint8_t len8 = 0;
    std::size_t n = 0;
    std::string text;
    switch (type) {
    // Types 2, 3 and 4 read signed integers of 1, 2 and 4 bytes.
    case 2: case 3: case 4:
        if (!in.Int(type == 2 ? 1 : type == 3 ? 2 : 4, v))
            return ReadResult::End;
        AppendProp(cap, props, name, TPropertyType::ptInteger, false, v, WideString());
        return ReadResult::Ok;
    // No payload: the type code itself is the value, with 9 as true and 8 as false.
    case 8: case 9:
        AppendProp(cap, props, name, TPropertyType::ptBoolean, type == 9, 0, WideString());
        return ReadResult::Ok;
    // A text with a one-byte length, so at most 255 bytes.
    case 6: case 7:
        if (!in.Byte(len8) || !in.Bytes(len8, text))
            return ReadResult::End;
        break;
    case 12: case 20:
        if (!in.Length32(1, n) || !in.Bytes(n, text))
            return ReadResult::End;
        break;
    // The count is in 2-byte units, so the length here is always even.
    case 18:
        if (!in.Length32(2, n) || !in.Bytes(n, text))
            return ReadResult::End;
        break;
    // Unknown type codes stop the parse after a message, because the payload size of an unknown
    // type cannot be skipped.
    default:
        ShowLibraryMessage("Internal error: Invalid settings resource (" + UIntToHexPadA(type, 1, '0')
                               + ").",
                           "Krellix");
        return ReadResult::BadType;
    }
    WideString value;
    // Types 6 and 12 are converted as ANSI, type 18 as little-endian 16-bit units (the bytes 41 00
    // give the unit 0x0041), and types 7 and 20 as UTF-8.
    if (type == 6 || type == 12) {
        value = AnsiToWide(text);
    } else if (type == 18) {
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            value += static_cast<char16_t>(static_cast<unsigned char>(text[i])
                                           | (static_cast<unsigned char>(text[i + 1]) << 8));
    } else {
        value = Utf8ToWideStr(text);
    }
    AppendProp(cap, props, name, TPropertyType::ptString, false, 0, value);
    return ReadResult::Ok;
}

// resources holds resources registered per module, which override the program resource for the
// executable. chain owns the loaded blocks, in load order.
struct SettingsStore {
    std::mutex mutex; // guards the chain and the loading of blocks
    std::list<std::unique_ptr<TKXSettingsModule>> chain;
    std::map<KrlModule, std::vector<std::uint8_t>> resources;
};

SettingsStore& Store()
{
    // Never deleted, so calls made while static objects are being destroyed still find the store.
    static SettingsStore* store = new SettingsStore; // lives until the process ends
    return *store;
}

// The module's resource; the store's mutex is held.
std::span<const std::uint8_t> ResourceLocked(KrlModule module)
{
    // Lookup order: the registered resource, then the program resource only for the executable
    // module, then an empty span.
    const auto it = Store().resources.find(module);
    if (it != Store().resources.end())
        return it->second;
    if (module == ExecutableModule())
        return ProgramSettingsResource();
    return {};
}

// Reads the block's properties afresh; the store's mutex is held.
void LoadBlock(TKXSettingsModule& block)
{
    // The exclusive block lock keeps ReadPropText from seeing props while they are cleared and
    // refilled.
    std::unique_lock lock(block.lock);
    ParseSettingsResource(ResourceLocked(block.module), block.propCap, block.props);
}

} // namespace

void SetLibraryMessageSink(LibraryMessageSink sink)
{
    // A null sink restores the stderr fallback in ShowLibraryMessage.
    std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

void ShowLibraryMessage(const AnsiString& text, const AnsiString& caption)
{
    // The sink may show a modal window: it runs outside the lock.
    LibraryMessageSink sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    if (sink)
        sink(text, caption);
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool ParseSettingsResource(std::span<const std::uint8_t> resource, int& cap,
                           std::vector<TKXProperty>& props)
{
    // Clearing first means a header mismatch leaves an empty list with capacity 0.
    cap = 0;
    props.clear();
    if (resource.size() < sizeof ResourceHead
        || std::memcmp(resource.data(), ResourceHead, sizeof ResourceHead) != 0)
        return false;
    // The recorded capacity starts at InitialPropCapacity and grows only through AppendProp.
    cap = InitialPropCapacity;
    props.reserve(std::size_t(cap));
    ResourceReader in(resource.subspan(sizeof ResourceHead));
    // Every entry is read in ReadEntry; the loop only repeats until it stops returning Ok.
    while (ReadEntry(in, cap, props) == ReadResult::Ok) {
    }
    // True whenever the header matched, even if reading stopped early or on an unknown type.
    return true;
}

int AppendProp(int& cap, std::vector<TKXProperty>& props, const AnsiString& name,
               TPropertyType typ, bool vBool, std::int32_t vInt, const WideString& text)
{
    // Grows in PropCapacityStep amounts once size reaches cap. From cap 0, as after
    // FreeModuleProps, the first append reserves one step.
    if (int(props.size()) >= cap) {
        cap += PropCapacityStep;
        props.reserve(std::size_t(cap));
    }
    props.push_back(TKXProperty{name, typ, vBool, vInt, text});
    // The index of the new entry. A name already present is appended again, and IndexOfProp then
    // finds the earlier one.
    return int(props.size()) - 1;
}

int IndexOfProp(const std::vector<TKXProperty>& props, const AnsiString& name)
{
    // A linear scan that returns the first entry equal to the name, or -1 when there is none.
    for (std::size_t i = 0; i < props.size(); ++i)
        if (props[i].name == name)
            return int(i);
    return -1;
}

WideString ReadPropText(const TKXSettingsModule& block, const AnsiString& name)
{
    std::shared_lock lock(block.lock);
    const int i = IndexOfProp(block.props, name);
    // A missing name gives an empty text. vStr is returned whatever the entry's type.
    return i < 0 ? WideString() : block.props[std::size_t(i)].vStr;
}

void WritePropText(TKXSettingsModule& block, const AnsiString& name, const WideString& text)
{
    std::unique_lock lock(block.lock);
    const int i = IndexOfProp(block.props, name);
    // Only an existing entry is changed; a missing name is ignored and not appended.
    if (i >= 0)
        block.props[std::size_t(i)].vStr = text;
}

KrlModule ExecutableModule()
{
    Dl_info info{};
    // AT_PHDR gives the main program's program headers, so dladdr on that address finds the
    // executable's base. When that fails, the library's own module stands in.
    const auto phdr = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    if (phdr && dladdr(phdr, &info) != 0 && info.dli_fbase)
        return reinterpret_cast<KrlModule>(info.dli_fbase);
    return LibraryModule();
}

KrlModule LibraryModule()
{
    return ModuleOfAddress(reinterpret_cast<const void*>(&LibraryModule));
}

KrlModule ModuleOfAddress(const void* address)
{
    Dl_info info{};
    // An address outside every loaded object gives module 0.
    if (dladdr(address, &info) == 0)
        return 0;
    return reinterpret_cast<KrlModule>(info.dli_fbase);
}

std::span<const std::uint8_t> FindSettingsResource(KrlModule module)
{
    std::lock_guard lock(Store().mutex);
    return ResourceLocked(module);
}

void RegisterSettingsResource(KrlModule module, std::vector<std::uint8_t> resource)
{
    std::lock_guard lock(Store().mutex);
    Store().resources[module] = std::move(resource);
}

void UnregisterSettingsResource(KrlModule module)
{
    std::lock_guard lock(Store().mutex);
    Store().resources.erase(module);
}

TKXSettingsModule* AcquireModuleSettings(KrlModule module)
{
    // A module with no resource gets no block and null, so its callers must handle null.
    if (FindSettingsResource(module).empty())
        return nullptr;
    std::lock_guard lock(Store().mutex);
    for (auto& block : Store().chain)
        if (block->module == module) {
            // A block already loaded for the module is shared: it is counted, not reparsed.
            ++block->refCount;
            return block.get();
        }
    auto block = std::make_unique<TKXSettingsModule>();
    block->module = module;
    block->refCount = 1;
    LoadBlock(*block);
    // The block lives as long as its holders, which may be past any leak report, so the leak check
    // skips it.
    ExcludeFromLeakCheck(block.get());
    Store().chain.push_back(std::move(block));
    return Store().chain.back().get();
}

void ReleaseModuleSettings(TKXSettingsModule* block)
{
    if (!block)
        return;
    std::lock_guard lock(Store().mutex);
    // A zero count frees the block, and the chain's erase deletes it through the unique_ptr.
    if (--block->refCount > 0)
        return;
    auto& chain = Store().chain;
    for (auto it = chain.begin(); it != chain.end(); ++it)
        if (it->get() == block) {
            chain.erase(it);
            return;
        }
    // An unlinked block is no longer in the chain; its last holder frees it.
    delete block;
}

// Rebinds the block to the module and reparses it in place, so existing holders see the new
// properties; the reference count is unchanged.
void ReloadModuleSettings(KrlModule module, TKXSettingsModule* block)
{
    if (!block)
        return;
    std::lock_guard lock(Store().mutex);
    // Set under the store mutex, which AcquireModuleSettings also holds while matching blocks by
    // module.
    block->module = module;
    LoadBlock(*block);
}

void UnlinkSettingsModule(KrlModule module)
{
    std::lock_guard lock(Store().mutex);
    auto& chain = Store().chain;
    for (auto it = chain.begin(); it != chain.end(); ++it)
        if ((*it)->module == module) {
            // Only the first block for the module is taken out. A later AcquireModuleSettings for
            // that module builds a new block, since the old one is no longer in the chain.
            it->release(); // the holders keep it; the last release frees it
            chain.erase(it);
            return;
        }
}

void FreeModuleProps(TKXSettingsModule& block)
{
    std::unique_lock lock(block.lock);
    block.props.clear();
    // Frees the memory as well as the entries. With propCap at 0, AppendProp starts growing again
    // from one step.
    block.props.shrink_to_fit();
    block.propCap = 0;
}

int SettingsModuleCount()
{
    std::lock_guard lock(Store().mutex);
    // Counts chained blocks only; unlinked blocks still held elsewhere are not included.
    return int(Store().chain.size());
}

} // namespace krl
