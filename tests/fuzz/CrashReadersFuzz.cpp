// The readers the crash-report library runs on outside data at the moment of a
// crash, one per build (CRASH_READER): 0 DWARF of an ELF file, 1 the ELF symbol
// table, 2 /proc/<pid>/maps texts, 3 SMTP server replies, 4 /etc/resolv.conf.
// None may crash, hang or throw; what they return stays within the input.

#include "FuzzSupport.h"

#include "crash/KrlCodeMemory.h"
#include "crash/KrlCrashHelper.h"
#include "crash/KrlInlineSource.h"
#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"
#include "crash/KrlMemory.h"
#include "crash/KrlNetProbe.h"
#include "crash/KrlReportHeader.h"
#include "crash/KrlSmtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

using namespace krl;

namespace {

// Writes the input bytes to a file through FuzzInputFile and returns its path as a standard
// string, so that readers which take only a path still get the fuzz data.
std::string InputPath(const std::string& bytes, const char* name)
{
    return FuzzInputFile(QString::fromLatin1(name), QByteArray(bytes.data(), qsizetype(bytes.size())))
        .toStdString();
}

[[maybe_unused]] void Dwarf(const std::string& bytes)
{
    const std::string path = InputPath(bytes, "input.elf");
    TMapFile model;
    if (ReadDwarfDebugInfo(path, model)) {
        // Orders the lines and publics before FindPublic and FindLine run below, so that those
        // look-ups see sorted tables.
        model.OrderLines(0, model.LineCount() - 1);
        model.OrderAllPublics();
        TInlineSourceReader inlined(path);
        for (int i = 0; i < model.PublicCount(); ++i) {
            const TAddress address = model.FindPublic(i).Address;
            (void)model.FindLine(address);
            TInlinedSource found;
            // Asks for the inlined source one byte past each public's address. Any hit must carry
            // a line number above zero.
            if (inlined.OwnSourceAt(address + 1, found) && found.line <= 0)
                FuzzFail("an inlined line of the program without a line number");
        }
        (void)model.Export(true, false, false);
    }
    (void)ElfTopOfCode(path);
    std::string section;
    // A section read out of the file can never be larger than the whole file.
    if (ReadElfSection(path, ".debug_line", section) && section.size() > bytes.size())
        FuzzFail("a section larger than its file");
}

[[maybe_unused]] void ElfSymbols(const std::string& bytes)
{
    const std::vector<TFunctionSymbol> symbols = ReadElfFunctionSymbols(InputPath(bytes, "input.elf"));
    // The symbols must come back in ascending start order. An empty list or a single symbol passes
    // at once.
    for (std::size_t i = 1; i < symbols.size(); ++i)
        if (symbols[i].Start < symbols[i - 1].Start)
            FuzzFail("symbols out of address order");
}

[[maybe_unused]] void ProcMaps(const std::string& text)
{
    const TDATryRead runs = ParseReadableRegions(text);
    // The readable runs must tile without gaps. For example, [0x1000,0x2000) followed by
    // [0x2000,0x3000) passes, while an empty run, an overlap or a jump fails.
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].areaBegin >= runs[i].areaEnd || (i > 0 && runs[i].areaBegin != runs[i - 1].areaEnd))
            FuzzFail("readable runs that are empty, overlap or leave gaps");
    for (const TMapsLine& l : ParseMapsText(text))
        if (l.end < l.start || l.path.size() > text.size())
            FuzzFail("a mapping that ends before it starts");
    std::uint64_t allocated = 0, largest = 0;
    ScanAddressSpaceText(text, allocated, largest);
    (void)SignalExceptionText(SIGSEGV, SEGV_MAPERR, 0x401000, 0x7fff0000, true, 0x7ffe0000, text);
}

// A server on this computer answers with the input, then closes its side.
[[maybe_unused]] void SmtpReplies(const std::string& replies)
{
    // Runs once through the static initializer. Ignoring SIGPIPE makes a send to a closed peer
    // return an error instead of killing the process. The two-second timeout bounds a reply that
    // never ends.
    static const bool setUp = [] {
        std::signal(SIGPIPE, SIG_IGN);
        SmtpTimeoutSecs = 2;
        SocketLoopbackOnly = true;
        return true;
    }();
    (void)setUp;
    // The address is left zeroed apart from family and host, so bind takes port 0 and the kernel
    // picks a free port. getsockname then writes that port back into address for the client.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        FuzzFail("no listening socket");
    // The thread reads replies by reference, and replies stays alive until server.join() returns
    // below.
    std::thread server([listener, &replies] {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            return;
        (void)!::send(client, replies.data(), replies.size(), MSG_NOSIGNAL);
        ::shutdown(client, SHUT_WR);
        // After the input is sent and the write side is shut, the client sees end of stream. The
        // server then reads and discards whatever the client sends until the client closes or the
        // read fails.
        char sink[4096];
        while (::recv(client, sink, sizeof sink, 0) > 0) {
        }
        ::close(client);
    });
    TMailMessage message;
    message.sender = u"crash@example.org";
    message.recipients = u"support@example.org";
    message.subject = u"Bug report";
    message.body = u"text";
    std::string error;
    (void)SendViaSmtp(message, "127.0.0.1", ntohs(address.sin_port), false, false, u"", u"", &error);
    server.join();
    ::close(listener);
}

[[maybe_unused]] void ResolvConf(const std::string& bytes)
{
    // The global path must point at the input file before GetDnsServers reads it.
    ResolvConfPath = InputPath(bytes, "resolv.conf");
    for (const AnsiString& server : GetDnsServers())
        if (server.empty() || server.size() > bytes.size())
            FuzzFail("a name server that is not in the file");
}

} // namespace

// CRASH_READER picks one reader per build. Any value other than 0 to 3 runs ResolvConf.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
#if CRASH_READER == 0
    Dwarf(bytes);
#elif CRASH_READER == 1
    ElfSymbols(bytes);
#elif CRASH_READER == 2
    ProcMaps(bytes);
#elif CRASH_READER == 3
    SmtpReplies(bytes);
#else
    ResolvConf(bytes);
#endif
    return 0;
}
