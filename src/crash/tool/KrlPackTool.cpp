// krl_pack <program> <container>: packs the program's DWARF (functions, units,
// lines) into the container that the crash library reads back. A program without
// DWARF is left as it is: a warning, no container, exit status 0 (its crash
// reports then show addresses only).

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: krl_pack <program> <container>\n");
        return 2;
    }
    krl::TMapFile model;
    model.FCodeOnly = true;
    std::error_code ignored;
    std::filesystem::remove(argv[2], ignored);
    if (!krl::ReadDwarfDebugInfo(argv[1], model)) {
        std::fprintf(stderr,
            "krl_pack: warning: no DWARF in %s; its crash reports will show addresses only\n", argv[1]);
        return 0;
    }
    model.OrderLines(0, model.LineCount() - 1);
    const std::string container = model.Export(true, false, false);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (container.empty() || !out.write(container.data(), static_cast<std::streamsize>(container.size()))) {
        std::fprintf(stderr, "krl_pack: cannot write %s\n", argv[2]);
        out.close();
        std::filesystem::remove(argv[2], ignored);
        return 1;
    }
    return 0;
}
