// Call-stack lines while no stack tracer is plugged in: the calling thread's
// return addresses from the unwinder, module-relative for the hashes.
#include "crash/KrlReportTypes.h"

#include "crash/KrlZip.h"

#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>

namespace krl {

// Pads the address to at least eight hex digits, then appends the file name of the module that
// holds it when dladdr finds one. For example, 0x401a2c inside /usr/bin/app gives "00401a2c app".
WideString DefaultFormatStackLine(std::uintptr_t address)
{
    Dl_info info{};
    char hex[32];
    std::snprintf(hex, sizeof hex, "%08llx", static_cast<unsigned long long>(address));
    WideString line = AnsiToWide(hex);
    if (dladdr(reinterpret_cast<void*>(address), &info) && info.dli_fname)
        line += u' ' + FileNameOfPath(Utf8ToWideStr(info.dli_fname));
    return line;
}

WideString StackInternalErrorText(const char* stepName)
{
    return u">> internal error in " + AnsiToWide(stepName);
}

// backtrace reads only the calling thread's stack. For any other tid the result is a single text
// line, with an empty callstack and zero CRCs.
TTraceResult DefaultTraceStack(const TTraceRequest& request)
{
    TTraceResult result;
    if (request.tid != CurrentThreadId()) {
        result.text = u">> stack not accessible";
        return result;
    }
    void* frames[64];
    const int n = backtrace(frames, 64);
    // Both hashes run over each frame's offset from its module base, or over the absolute address
    // when no module is found. This keeps them equal across runs that load modules at different
    // bases. chainCrc is the complemented running value over all frames; topCrc covers the first
    // frame alone.
    std::uint32_t chain = 0xFFFFFFFFu;
    for (int i = 0; i < n; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        const WideString line = DefaultFormatStackLine(address);
        TStackItem item;
        item.Addr = address;
        result.callstack.push_back(item);
        result.text += (i ? u"\r\n" : u"") + line;
        Dl_info info{};
        const std::uint64_t relative =
            dladdr(frames[i], &info) ? address - reinterpret_cast<std::uintptr_t>(info.dli_fbase)
                                     : address;
        chain = Crc32Update(chain, &relative, sizeof relative);
        if (i == 0) {
            result.firstAddr = address;
            result.topCrc = Crc32Of(&relative, sizeof relative);
        }
    }
    result.chainCrc = ~chain;
    return result;
}

} // namespace krl
