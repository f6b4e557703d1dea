// The crash library's settings-resource parser on any bytes: it never reads
// outside them (the sanitizers watch), keeps the capacity above the count, and
// every property it reports has a name and a type that fits its value.

#include "FuzzSupport.h"

#include "crash/KrlSettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        krl::SetLibraryMessageSink([](const krl::AnsiString&, const krl::AnsiString&) {});
        return true;
    }();
    (void)quiet;
    int cap = 0;
    std::vector<krl::TKXProperty> props;
    const bool headOk = krl::ParseSettingsResource({data, size}, cap, props);
    if (!headOk && (!props.empty() || cap != 0))
        FuzzFail("a resource with a foreign head gave properties");
    if (int(props.size()) > cap)
        FuzzFail("more properties than capacity");
    if (headOk && (cap - krl::InitialPropCapacity) % krl::PropCapacityStep != 0)
        FuzzFail("the capacity grew by another step than 20");
    for (const krl::TKXProperty& p : props) {
        if (p.name.empty())
            FuzzFail("a property without a name");
        if (p.typ != krl::TPropertyType::ptString && !p.vStr.empty())
            FuzzFail("a number or boolean carries a text");
        if (p.typ != krl::TPropertyType::ptInteger && p.vInt != 0)
            FuzzFail("a text or boolean carries a number");
    }
    return 0;
}
