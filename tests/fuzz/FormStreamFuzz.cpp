// Assistant forms from any bytes: the reader never reads outside them (the
// sanitizers watch), opens and closes objects in pairs, names every fault with
// its message, and the form built from them always keeps its three main buttons.

#include "FuzzSupport.h"

#include "crash/KrlFormStream.h"
#include "crash/KrlSettingsStore.h"
#include "crash/gui/KrlAssistant.h"

namespace {

class TPairs final : public krl::IFormStreamVisitor {
public:
    int depth = 0;
    int objects = 0;
    void BeginObject(const krl::WideString&, const krl::WideString&) override
    {
        ++depth;
        ++objects;
    }
    void Property(const krl::WideString& name, const krl::WideString&) override
    {
        if (depth <= 0)
            FuzzFail("a property outside every object");
        if (name.empty())
            FuzzFail("a property without a name");
    }
    void EndObject() override
    {
        if (--depth < 0)
            FuzzFail("an object closed twice");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        krl::SetLibraryMessageSink([](const krl::AnsiString&, const krl::AnsiString&) {});
        // The built-in handlers read the user's settings; forms here get none.
        krl::ContactFormAction = nullptr;
        krl::ScreenshotFormAction = nullptr;
        return true;
    }();
    (void)quiet;
    TPairs pairs;
    const krl::WideString error = krl::ReadFormStream({data, size}, pairs);
    if (pairs.depth != 0)
        FuzzFail("an object left open");
    if (!error.empty() && error.rfind(u"Internal error: Invalid assistant resource (", 0) != 0)
        FuzzFail("a fault without its message");
    const bool isForm = size >= 4 && data[0] == 'T' && data[1] == 'P' && data[2] == 'F' && data[3] == '0';
    if (!isForm && (pairs.objects != 0 || !error.empty()))
        FuzzFail("bytes without the signature were read");

    auto form = krl::MakeFormFromStream({data, size}, nullptr);
    if (form->ItemCount() < 3 || form->Item(0)->name != QLatin1String("ContinueBtn") ||
        form->Item(1)->name != QLatin1String("SkipBtn") || form->Item(2)->name != QLatin1String("CancelBtn"))
        FuzzFail("the main buttons were lost");
    if (form->LoadError().toStdU16String() != error)
        FuzzFail("the form and the reader disagree on the fault");
    return 0;
}
