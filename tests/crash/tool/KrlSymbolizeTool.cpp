// krl_symbolize [--dwarf] <program> <hex address>...: for each address (a link
// address of the program) prints the function and "unit:line", like addr2line -f.
// --dwarf reads only the DWARF; otherwise the program's sources are searched in order.

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    int arg = 1;
    const bool dwarfOnly = argc > 1 && std::strcmp(argv[1], "--dwarf") == 0;
    if (dwarfOnly)
        ++arg;
    if (argc - arg < 1) {
        std::fprintf(stderr, "usage: krl_symbolize [--dwarf] <program> <address>...\n");
        return 2;
    }
    const std::string program = argv[arg++];
    std::unique_ptr<krl::TMapFile> model;
    if (dwarfOnly) {
        model = std::make_unique<krl::TMapFile>();
        model->FCodeOnly = true;
        krl::ReadDwarfDebugInfo(program, *model);
        model->OrderLines(0, model->LineCount() - 1);
    } else {
        model = std::make_unique<krl::TMapFile>(true, std::string(), program, 0, true, false);
    }
    if (!model->IsValid()) {
        std::fprintf(stderr, "krl_symbolize: no debug information in %s\n", program.c_str());
        return 1;
    }
    for (; arg < argc; ++arg) {
        const krl::TAddress address = std::strtoull(argv[arg], nullptr, 16);
        const krl::TMfPublic p = model->FindPublic(address);
        const krl::TMfSegment s = model->FindSegment(true, address);
        std::printf("%s\n%s:%d\n", p.IsValid ? p.Name.c_str() : "??", s.IsValid ? s.Unit_.c_str() : "??",
                    std::max(model->FindLine(address), 0));
    }
    return 0;
}
