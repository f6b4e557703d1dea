#pragma once
// Code of the program's own sources that the compiler built into a library's
// inline function (a lambda that std::thread or a Qt slot runs): a frame there
// names the library header's line; this finds the program's line inside it
// from the inline-scope chain of the module's DWARF.

#include "crash/KrlCodeMemory.h"

#include <memory>
#include <string>
#include <vector>

namespace krl {

struct TInlinedSource {
    std::string file;   // without folder
    int line = 0;
    int firstLine = 0;  // the first line of the function the line lies in, 0 when unknown
    std::string function;
};

// A module's DWARF, opened once for all the addresses looked up in it.
class TInlineSourceReader {
public:
    explicit TInlineSourceReader(const std::string& elfPath);
    ~TInlineSourceReader();
    TInlineSourceReader(const TInlineSourceReader&) = delete;
    TInlineSourceReader& operator=(const TInlineSourceReader&) = delete;

    // fileAddress: an address of the file (the process's minus the load bias).
    // The innermost position in the program's own sources among the inlined
    // calls at the address, when the function holding it is written elsewhere
    // (a library header); false otherwise, and without DWARF.
    bool OwnSourceAt(TAddress fileAddress, TInlinedSource& found);

    // A source file of the program: a C or C++ source file, or a file in the
    // folder of one of the unit's source files. Paths as DWARF gives them.
    static bool IsOwnSource(const std::string& path, const std::vector<std::string>& sourceFolders);

private:
    struct TData;
    std::unique_ptr<TData> fData;
};

} // namespace krl
