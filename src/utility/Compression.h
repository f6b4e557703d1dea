#pragma once
// LZ blocks wrapped with integrity data: packed strings (two Hash32Sum values
// in front of the block) and compression algorithms with a 9-byte head that
// names the algorithm (hash of the plain data, identifier, hash of the data
// that follows; identifier 0 = stored).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

// Packs (`compress`) or unpacks `data` in place. Answers "qullz" after success
// and for empty data; when packing fails (data longer than QulLZMaxLength) or
// unpacking fails (short, damaged or never packed data) `data` stays as it was
// and the answer is empty.
[[nodiscard]] std::string QulLZPackString(std::string& data, bool compress);

enum class TAlgoCompressLoad {
    aclNormal,     // hashes of the head and of the result checked
    aclSafeSlow,   // bounded decoding, hashes checked
    aclNoCrcFast,  // no hash checks
};

class TAlgoCompress {
public:
    virtual ~TAlgoCompress() = default;

    virtual std::uint8_t AlgoID() const = 0;
    virtual const char* ClassName() const = 0;
    // crc32c continued from `previous`.
    virtual std::uint32_t AlgoHash(std::uint32_t previous, const void* data, std::size_t len) const;
    virtual std::size_t AlgoCompressDestLen(std::size_t plainLen) const = 0;
    // Compressed length; 0 when the algorithm cannot take the data (it is then stored).
    virtual std::size_t AlgoCompress(const void* plain, std::size_t plainLen, void* comp) const = 0;
    // Plain length named by the compressed data; -1 when it names none.
    virtual std::ptrdiff_t AlgoDecompressDestLen(const void* comp, std::size_t compLen) const = 0;
    // Plain length written (room for `plainLen`), -1 for damaged data.
    virtual std::ptrdiff_t AlgoDecompress(const void* comp, std::size_t compLen, void* plain,
                                          std::size_t plainLen) const = 0;
    virtual std::ptrdiff_t AlgoDecompressPartial(const void* comp, std::size_t compLen, void* partial,
                                                 std::size_t partialLen) const = 0;

    // Adds an algorithm to the registry, which owns it. Throws std::runtime_error
    // "<class>.Create: AlgoID=<id> already registered by <class>" for a taken id.
    static TAlgoCompress& Register(std::unique_ptr<TAlgoCompress> algo);
    // 0 and 1 give the LZ algorithm; others the registered one, or none.
    static TAlgoCompress* Algo(std::uint8_t algoID);
    // The algorithm named by compressed data; none under 10 bytes.
    static TAlgoCompress* Algo(std::string_view comp);
    static TAlgoCompress* Algo(std::string_view comp, bool& isStored);
    // Class name without "TAlgo", lower case, at most 16 characters; "none" for none.
    static std::string AlgoName(const TAlgoCompress* algo);
    std::string AlgoName() const { return AlgoName(this); }

    std::size_t CompressDestLen(std::size_t plainLen) const { return AlgoCompressDestLen(plainLen) + 9; }

    // Head and data, after `bufferOffset` bytes left for the caller. Stored when
    // shorter than the trigger, already compressed (with `checkMagic`), not at
    // least 64 bytes smaller compressed or too long for the algorithm.
    std::string Compress(std::string_view plain, std::size_t compressionSizeTrigger = 100,
                         bool checkMagicForCompressed = true, std::size_t bufferOffset = 0) const;
    // Into a buffer of `compLen` bytes; the length written, 0 when it does not fit.
    std::size_t Compress(const void* plain, std::size_t plainLen, void* comp, std::size_t compLen,
                         std::size_t compressionSizeTrigger = 100,
                         bool checkMagicForCompressed = true) const;
    std::vector<std::uint8_t> CompressToBytes(std::string_view plain,
                                              std::size_t compressionSizeTrigger = 100) const;

    // The plain data after `bufferOffset` reserved bytes; empty on failure.
    std::string Decompress(std::string_view comp, TAlgoCompressLoad load = TAlgoCompressLoad::aclNormal,
                           std::size_t bufferOffset = 0) const;
    // The plain data without a copy where it can: stored data is read in place after
    // the head, other data is decoded into `tmp` (grown when shorter). nullptr on
    // failure; plainLen is the plain length.
    const char* Decompress(std::string_view comp, std::size_t& plainLen, std::string& tmp,
                           TAlgoCompressLoad load = TAlgoCompressLoad::aclNormal) const;
    // True with the plain data (empty for empty input); false with an empty result.
    [[nodiscard]] bool TryDecompress(std::string_view comp, std::string& dest,
                       TAlgoCompressLoad load = TAlgoCompressLoad::aclNormal) const;
    // The first `partialLen` plain bytes into `partial`; their count, or 0.
    std::size_t DecompressPartial(const void* comp, void* partial, std::size_t compLen,
                                  std::size_t partialLen, std::size_t partialLenMax) const;
    // Plain length after a checked head, else 0.
    std::size_t DecompressHeader(const void* comp, std::size_t compLen,
                                 TAlgoCompressLoad load = TAlgoCompressLoad::aclNormal) const;
    bool DecompressBody(const void* comp, void* plain, std::size_t compLen, std::size_t plainLen,
                        TAlgoCompressLoad load = TAlgoCompressLoad::aclNormal) const;
    // Plain length of data compressed by any registered algorithm; 0 when unknown.
    static std::size_t UncompressedSize(std::string_view comp);
};

class TAlgoQulLZ final : public TAlgoCompress {
public:
    std::uint8_t AlgoID() const override { return 1; }
    const char* ClassName() const override { return "TAlgoQulLZ"; }
    std::size_t AlgoCompressDestLen(std::size_t plainLen) const override;
    std::size_t AlgoCompress(const void* plain, std::size_t plainLen, void* comp) const override;
    std::ptrdiff_t AlgoDecompressDestLen(const void* comp, std::size_t compLen) const override;
    std::ptrdiff_t AlgoDecompress(const void* comp, std::size_t compLen, void* plain,
                                  std::size_t plainLen) const override;
    std::ptrdiff_t AlgoDecompressPartial(const void* comp, std::size_t compLen, void* partial,
                                         std::size_t partialLen) const override;
};

// The registered LZ algorithm.
TAlgoCompress& AlgoQulLZ();

} // namespace qul
