// krl_pack <program> <container>: packs the program's DWARF (functions, units,
// lines) into the container that the crash library reads back.

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: krl_pack <program> <container>\n");
        return 2;
    }
    krl::TMapFile model;
    model.FCodeOnly = true;
    if (!krl::ReadDwarfDebugInfo(argv[1], model)) {
        std::fprintf(stderr, "krl_pack: no DWARF in %s\n", argv[1]);
        return 1;
    }
    model.OrderLines(0, model.LineCount() - 1);
    const std::string container = model.Export(true, false, false);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (container.empty() || !out.write(container.data(), static_cast<std::streamsize>(container.size()))) {
        std::fprintf(stderr, "krl_pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
