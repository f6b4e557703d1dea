#pragma once
// Debug information of one module: unit ranges, publics and line entries, filled
// once from the first source that yields something and then only looked up.
// Addresses are absolute for a loaded module and relative to the module's link
// addresses (base 0) for a model built from a file or a packed stream.

#include "crash/KrlCodeMemory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace krl {

struct TMfSegment {
    bool IsValid = false;
    bool Code = false;
    TAddress StartAddress = 0;
    std::uint32_t Length = 0;
    std::string Unit_;
    bool LineNumbers = false;
};

struct TMfPublic {
    bool IsValid = false;
    bool Code = false;
    std::string Name;
    TAddress Address = 0;
};

struct TMfLine {
    int Line = 0;
    TAddress Address = 0;
};

class TMapFile {
public:
    // valid false: an empty, invalid model. A non-empty streamBuf is read as a
    // packed container. Otherwise the sources of moduleFileName are searched; a
    // non-zero hInstance is the load bias of the module in this process.
    // imageFile, when given, is the loaded module's own file where
    // moduleFileName now names another one (replaced while loaded): only the
    // image's own sections are read, as the files beside moduleFileName belong
    // to the other one.
    TMapFile(bool valid, const std::string& streamBuf, const std::string& moduleFileName,
             TAddress hInstance, bool codeOnly, bool onlyAcceptKrlFile, const std::string& imageFile = {});
    // An empty valid model that readers fill; addresses relative to base 0.
    TMapFile();

    bool IsValid() const { return FValid; }
    const std::string& MinDebugInfo() const { return FMinDebugInfo; }
    TAddress EntryPoint() const { return FEntryPoint; }
    TAddress BaseOfCode() const { return FBaseOfCode; }
    TAddress TopOfCode() const { return FTopOfCode; }
    const std::string& ModuleFileName() const { return FModuleFileName; }
    const std::string& MapFileName() const { return FMapFileName; }

    TMfSegment FindSegment(bool code, TAddress address) const;
    TMfSegment FindSegment(int index) const;
    TMfPublic FindPublic(TAddress address) const;
    TAddress FindPublic(bool code, const std::string& unit_, const std::string& name,
                        bool caseSensitive) const;
    TMfPublic FindPublic(int index) const;
    int FindLine(TAddress address) const;
    int FindLine(TAddress address, TAddress& next) const;
    TAddress FindAddress(const std::string& segment, const std::string& public_) const;
    std::string Export(bool newFormat, bool minDebugInfoOnly, bool hideUglyItems);

    int SegmentCount() const { return static_cast<int>(FSItems.size()); }
    int PublicCount() const { return static_cast<int>(FPItems.size()); }
    int LineCount() const { return static_cast<int>(FLItems.size()); }
    const TMfLine& LineAt(int index) const { return FLItems[static_cast<std::size_t>(index)]; }

    // Filling, used by the readers.
    void AddSegment(bool code, bool addBase, TAddress start, std::uint32_t length,
                    std::string unit_, bool merge, bool sortedInsert);
    void AddPublic(bool code, std::string name, bool fromTd32, TAddress address);
    void AddLineEntry(int line, TAddress address, bool ascendingOnly);
    void OrderSegments(int l, int r);
    void OrderPublics(int l, int r);
    void OrderLines(int l, int r);
    void CompactSegments(bool clipOnlyOverlaps);
    void OrderAllSegments();
    void OrderAllPublics();

    // Reader state.
    bool FCodeOnly = false;
    bool FValid = false;
    TAddress FEntryPoint = 0;
    TAddress FBaseOfCode = 0, FTopOfCode = 0;
    TAddress FBaseOfData = 0, FTopOfData = 0;
    TAddress FHInstance = 0;
    std::string FModuleFileName;
    std::string FMapFileName;
    std::string FMinDebugInfo;
    int FSLastAdded[2] = {-1, -1}; // indexed by Code
    std::vector<TMfSegment> FSItems;
    std::vector<TMfPublic> FPItems;
    std::vector<TMfLine> FLItems;

    // The debug files beside the module (".map", ".krl", ".jdbg").
    bool ReadDebugFiles(bool onlyAcceptKrlFile);

private:
    int SegmentIndexOf(bool code, TAddress address) const;
    int PublicIndexOf(TAddress address) const;
};

// Section of an ELF file that carries the packed container.
inline constexpr const char* kPackedSectionName = ".krl_except";

// Reads a whole file; false for a missing, unreadable or empty file.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// The model of the module holding address (0: this library's module). The
// cache keeps valid models; invalid ones are new each time.
std::shared_ptr<const TMapFile> MapFileForAddress(TAddress address);
void ClearMapFileCache();

struct TDebugInfo {
    std::string ModuleName;
    std::string UnitName;
    int Line = 0;
    TAddress PublicAddress = 0;
    std::string PublicName;
};
bool DebugInfoOfAddress(TAddress address, TAddress callerAddress, TDebugInfo& info);
std::string ProcNameOfAddress(TAddress address);
void LineOfAddressCached(TAddress procAddress, int& line, TAddress& lowest, TAddress& end);
// Sets the disassembler's name and line hooks.
void InstallMapFileHooks();

} // namespace krl
