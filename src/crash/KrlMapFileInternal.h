#pragma once
// Helpers shared by the debug-information readers.

#include "crash/KrlMapFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace krl {

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool EqualsNoCaseAscii(const std::string& a, const std::string& b);
bool StartsWithNoCaseAscii(const std::string& prefix, const std::string& text);
// The text after the last "\" or "/".
std::string WithoutFolder(const std::string& name);

// Little-endian reads; the caller has checked the bounds.
inline std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Packed container (see KrlPackedDebugInfo.cpp).
bool ReadPackedDebugInfo(TMapFile& model, std::string_view container);
std::string BuildDebugInfoKey(std::uint32_t payloadLength);
// The 31-character identity text of a version-3 container; empty for others.
std::string PackedIdentity(std::string_view container);
// The encodings of the body: a compact integer and a short UTF-8 name.
std::string CompactIntBytes(std::int32_t value);
std::string ShortUtf8Bytes(const std::string& text);
// Settings resource bytes searched for the identity of a minimal container.
std::string_view OwnSettingsResource();

// Other readers.
void ParseMapText(std::string_view text, TMapFile& model);
bool ReadTd32(bool firstPass, int codeSections, TAddress sectionDistance, TMapFile& model);
bool ParseTd32(std::string_view data, bool firstPass, int codeSections, TAddress sectionDistance,
               TMapFile& model);
bool TdsOlderThanMap(const std::string& fileName);
bool ReadJdbgFile(const std::string& fileName, TMapFile& model);
bool ParseJdbg(std::string_view file, TMapFile& model);
std::string UnpackJdbgName(std::string_view stored);
// The lines of a text in the form of /proc/<pid>/maps; lines that do not parse
// (or end before they start) are left out.
struct TMapsLine {
    TAddress start = 0, end = 0, offset = 0;
    std::uint32_t devMajor = 0, devMinor = 0; // the mapped file's device and inode
    std::uint64_t inode = 0;
    std::string path;
};
std::vector<TMapsLine> ParseMapsText(std::string_view text);
// The name of a mapping's file: its path without the " (deleted)" the kernel
// adds once the file was removed or replaced (a package upgrade renames a new
// file over a running program or library).
std::string MappedFileName(const TMapsLine& line);
// The path to read a mapping's file of process pid by: its own while the file
// there is the one mapped, else /proc/<pid>/exe (the program's file) or
// /proc/<pid>/map_files/<start>-<end>, through which a replaced file stays
// readable. Empty when the mapped file cannot be read: the file at its path
// now is another one.
std::string MappedFileToRead(int pid, const TMapsLine& line);
// Both of the module of this process that holds address; false when no file
// mapping holds it.
bool OwnMappedFile(TAddress address, std::string& name, std::string& fileToRead);
// DWARF of an ELF file; addresses are link addresses plus the model's code base.
// Without any line table: false, and the model is left as it was.
bool ReadDwarfDebugInfo(const std::string& elfPath, TMapFile& model);
// Contents of a named section of an ELF file; false when absent.
// End of the executable load segments (link addresses); 0 when unknown.
TAddress ElfTopOfCode(const std::string& elfPath);
bool ReadElfSection(const std::string& elfPath, const char* name, std::string& bytes);

} // namespace krl
