/*
 * Wraps compressed blocks with hashes so that damaged or foreign data is refused instead of
 * decoded. Packed strings put two Hash32Sum values in front of a QulLZ block. Algorithm objects
 * write a 9-byte head holding the plain-data hash, the algorithm id and a hash of the bytes after
 * the head, where id 0 means the plain bytes were stored as they are. Readers first validate the
 * head with DecompressHeader and then decode with DecompressBody. A process-wide registry, guarded
 * by a mutex and created on first use with the LZ algorithm at its front, maps ids to algorithm
 * objects.
 */
#include "utility/Compression.h"

#include "utility/Crc.h"
#include "utility/LzCodec.h"
#include "utility/QulException.h"
#include "utility/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace qul {

namespace {

// Head size: a 4-byte plain hash, a 1-byte id and a 4-byte data hash.
constexpr std::size_t kHead = 9;

// A block of this format cannot expand its input more than 91 times (a
// 273-byte match in 3 bytes); longer declared lengths come from damaged heads.
bool PlausibleLength(std::size_t n, std::size_t blockSize) { return n / 91 <= blockSize; }

// Reads four bytes in host order through memcpy, so p needs no alignment.
std::uint32_t Get32(const void* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Put32(void* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<TAlgoCompress>> algos;  // the LZ algorithm first
};

Registry& TheRegistry()
{
    // The registry is built on the first call, and a static local is initialised only once even
    // when callers arrive concurrently. The LZ algorithm goes in first, so front() always returns
    // it.
    static Registry* registry = [] {
        auto* r = new Registry;  // lives to the end of the process
        r->algos.push_back(std::make_unique<TAlgoQulLZ>());
        return r;
    }();
    return *registry;
}

// Layout: plain hash at bytes 0..3, id at byte 4, data hash at bytes 5..8, and the data from kHead
// onward.
void WriteHead(std::uint8_t* p, std::uint32_t plainHash, std::uint8_t id, std::uint32_t dataHash)
{
    Put32(p, plainHash);
    p[4] = id;
    Put32(p + 5, dataHash);
}

} // namespace

// ---- Packed strings ----------------------------------------------------------

std::string QulLZPackString(std::string& data, bool compress)
{
    // Empty input is left unchanged but still reported as success.
    if (data.empty())
        return "qullz";
    if (compress) {
        if (data.size() > QulLZMaxLength) // the block head cannot name the length
            return {};
        // Layout: bytes 0..3 hold Hash32Sum of the plain data, bytes 4..7 hold Hash32Sum of the LZ
        // block, and the block starts at byte 8. The buffer is sized for the worst case and
        // trimmed afterwards.
        std::string packed(QulLZCompressBound(data.size()) + 8, '\0');
        const std::size_t len = QulLZCompress(data.data(), data.size(), packed.data() + 8);
        Put32(packed.data(), Hash32Sum(data.data(), data.size()));
        Put32(packed.data() + 4, Hash32Sum(packed.data() + 8, len));
        packed.resize(len + 8);
        data.swap(packed);
        return "qullz";
    }
    // Needs the eight hash bytes plus at least one block byte.
    if (data.size() < 9)
        return {};
    const char* block = data.data() + 8;
    const std::size_t blockSize = data.size() - 8;
    // The block hash is checked before anything tries to decode the block.
    if (Hash32Sum(block, blockSize) != Get32(data.data() + 4))
        return {};
    const std::ptrdiff_t n = QulLZDecompressedLength(block, blockSize);
    // Example: a 10-byte block may claim at most 1000 plain bytes, because 1001/91 is 11.
    if (n < 0 || !PlausibleLength(static_cast<std::size_t>(n), blockSize))
        return {};
    std::string plain(static_cast<std::size_t>(n), '\0');
    // The decoder must produce exactly the declared length and the result must match the stored
    // plain hash; only then is data replaced.
    if (QulLZDecompress(block, blockSize, plain.data(), plain.size()) != n
        || Hash32Sum(plain.data(), plain.size()) != Get32(data.data()))
        return {};
    data.swap(plain);
    return "qullz";
}

// ---- Algorithm registry ------------------------------------------------------

std::uint32_t TAlgoCompress::AlgoHash(std::uint32_t previous, const void* data, std::size_t len) const
{
    // Goes through Crc32cProc, so it uses the hardware version once InitCpuDependentFunctions has
    // selected it.
    return Crc32cProc(previous, data, len);
}

TAlgoCompress& TAlgoCompress::Register(std::unique_ptr<TAlgoCompress> algo)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Ids 0 and 1 are always refused: the registry always holds the LZ algorithm, so the loop runs
    // at least once and throws, naming that algorithm. Any other id is refused when an already
    // registered algorithm uses it.
    const std::uint8_t id = algo->AlgoID();
    for (const auto& existing : r.algos)
        if (id <= 1 || existing->AlgoID() == id) {
            const TAlgoCompress& by = id <= 1 ? *r.algos.front() : *existing;
            throw EQulException(FormatUTF8("%.Create: AlgoID=% already registered by %",
                                           {algo->ClassName(), id, by.ClassName()}));
        }
    r.algos.push_back(std::move(algo));
    // The reference stays valid as the registry grows, because the vector moves only the
    // unique_ptrs and never the objects they own.
    return *r.algos.back();
}

TAlgoCompress* TAlgoCompress::Algo(std::uint8_t algoID)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Both 0 (stored) and 1 give the LZ algorithm, so stored data can be read through it.
    if (algoID <= 1)
        return r.algos.front().get();
    // The search starts at 1 because index 0 is the LZ algorithm, whose id is 1.
    for (std::size_t i = 1; i < r.algos.size(); ++i)
        if (r.algos[i]->AlgoID() == algoID)
            return r.algos[i].get();
    return nullptr;
}

TAlgoCompress* TAlgoCompress::Algo(std::string_view comp)
{
    bool stored = false;
    return Algo(comp, stored);
}

TAlgoCompress* TAlgoCompress::Algo(std::string_view comp, bool& isStored)
{
    isStored = false;
    // At least one byte must follow the 9-byte head.
    if (comp.size() <= kHead)
        return nullptr;
    const auto id = static_cast<std::uint8_t>(comp[4]);
    // Stored data still yields the LZ algorithm through Algo(0), with isStored set to true.
    isStored = id == 0;
    return Algo(id);
}

std::string TAlgoCompress::AlgoName(const TAlgoCompress* algo)
{
    if (!algo)
        return "none";
    std::string name = algo->ClassName();
    // Example: "TAlgoQulLZ" loses its prefix, which is matched in any case, and then becomes
    // "qullz".
    if (name.size() >= 5) {
        std::string prefix = name.substr(0, 5);
        std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (prefix == "talgo")
            name.erase(0, 5);
    }
    if (name.size() > 16)
        name.resize(16);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::size_t TAlgoCompress::UncompressedSize(std::string_view comp)
{
    const TAlgoCompress* algo = Algo(comp);
    // Returns 0 both for an unknown algorithm and for a head that fails its checks.
    return algo ? algo->DecompressHeader(comp.data(), comp.size()) : 0;
}

// ---- Compression -------------------------------------------------------------

std::string TAlgoCompress::Compress(std::string_view plain, std::size_t trigger, bool checkMagic,
                                    std::size_t bufferOffset) const
{
    // Empty input gives empty output, not a head.
    if (plain.empty())
        return {};
    const std::uint32_t h = AlgoHash(0, plain.data(), plain.size());
    std::string result;
    // The data is stored when it is shorter than the trigger (100 by default), or, when checkMagic
    // is set, when IsContentCompressed reports it as already compressed.
    const bool store = plain.size() < trigger
        || (checkMagic && IsContentCompressed(plain.data(), plain.size()));
    if (!store) {
        // Leaves room for bufferOffset caller bytes, the head and the algorithm's worst case.
        result.assign(bufferOffset + CompressDestLen(plain.size()), '\0');
        auto* head = reinterpret_cast<std::uint8_t*>(result.data() + bufferOffset);
        const std::size_t len = AlgoCompress(plain.data(), plain.size(), head + kHead);
        // The compressed form is kept only when it is at least 65 bytes smaller. For 1000 plain
        // bytes, 935 compressed bytes are kept, while 936 or more are stored. A length of 0 means
        // the algorithm declined the data.
        if (len > 0 && len + 64 < plain.size()) {
            WriteHead(head, h, AlgoID(), AlgoHash(0, head + kHead, len));
            result.resize(bufferOffset + kHead + len);
            return result;
        }
    }
    // Stored form: id 0 with the plain hash in both hash slots, which is exactly what
    // DecompressHeader checks for id 0.
    result.assign(bufferOffset + kHead + plain.size(), '\0');
    auto* head = reinterpret_cast<std::uint8_t*>(result.data() + bufferOffset);
    WriteHead(head, h, 0, h);
    std::memcpy(head + kHead, plain.data(), plain.size());
    return result;
}

std::size_t TAlgoCompress::Compress(const void* plain, std::size_t plainLen, void* comp,
                                    std::size_t compLen, std::size_t trigger, bool checkMagic) const
{
    // compLen must hold at least the stored form; null or empty input gives 0.
    if (!plain || plainLen == 0 || compLen < plainLen + kHead)
        return 0;
    auto* head = static_cast<std::uint8_t*>(comp);
    const std::uint32_t h = AlgoHash(0, plain, plainLen);
    if (plainLen >= trigger && !(checkMagic && IsContentCompressed(plain, plainLen))) {
        // When compression is attempted, compLen must also cover CompressDestLen; otherwise the
        // result is 0 even if the stored form would fit.
        if (compLen < CompressDestLen(plainLen))
            return 0;
        const std::size_t len = AlgoCompress(plain, plainLen, head + kHead);
        // Here a saving of a single byte is enough to keep the compressed form, unlike the string
        // overload.
        if (len > 0 && len < plainLen) {
            WriteHead(head, h, AlgoID(), AlgoHash(0, head + kHead, len));
            return len + kHead;
        }
    }
    WriteHead(head, h, 0, h);
    std::memcpy(head + kHead, plain, plainLen);
    return plainLen + kHead;
}

std::vector<std::uint8_t> TAlgoCompress::CompressToBytes(std::string_view plain,
                                                         std::size_t trigger) const
{
    if (plain.empty())
        return {};
    const std::uint32_t h = AlgoHash(0, plain.data(), plain.size());
    std::vector<std::uint8_t> result;
    // No magic check is made here, and the same one-byte saving rule applies.
    if (plain.size() >= trigger) {
        result.resize(CompressDestLen(plain.size()));
        const std::size_t len = AlgoCompress(plain.data(), plain.size(), result.data() + kHead);
        if (len > 0 && len < plain.size()) {
            WriteHead(result.data(), h, AlgoID(), AlgoHash(0, result.data() + kHead, len));
            result.resize(kHead + len);
            return result;
        }
    }
    result.assign(kHead + plain.size(), 0);
    WriteHead(result.data(), h, 0, h);
    std::memcpy(result.data() + kHead, plain.data(), plain.size());
    return result;
}

// ---- Decompression -----------------------------------------------------------

std::size_t TAlgoCompress::DecompressHeader(const void* comp, std::size_t compLen,
                                            TAlgoCompressLoad load) const
{
    // Requires the head plus at least one data byte.
    if (!comp || compLen <= kHead)
        return 0;
    const auto* p = static_cast<const std::uint8_t*>(comp);
    const std::uint32_t dataHash = Get32(p + 5);
    // The data hash covers every byte after the head; aclNoCrcFast skips this check.
    if (load != TAlgoCompressLoad::aclNoCrcFast && AlgoHash(0, p + kHead, compLen - kHead) != dataHash)
        return 0;
    // For stored data both hashes must be equal, and the plain length is the rest of the block.
    if (p[4] == 0)
        return Get32(p) == dataHash ? compLen - kHead : 0;
    // Only this object's own id is decoded; any other id answers 0.
    if (p[4] != AlgoID())
        return 0;
    const std::ptrdiff_t n = AlgoDecompressDestLen(p + kHead, compLen - kHead);
    // The same plausibility bound as in QulLZPackString applies, and a declared length of 0 also
    // fails.
    return n > 0 && PlausibleLength(static_cast<std::size_t>(n), compLen - kHead)
        ? static_cast<std::size_t>(n)
        : 0;
}

bool TAlgoCompress::DecompressBody(const void* comp, void* plain, std::size_t compLen,
                                   std::size_t plainLen, TAlgoCompressLoad load) const
{
    // Precondition: DecompressHeader has accepted comp with the same compLen, because this method
    // does not recheck the head length.
    const auto* p = static_cast<const std::uint8_t*>(comp);
    if (p[4] == 0) {
        // Stored data must be exactly plainLen bytes long.
        if (compLen - kHead != plainLen)
            return false;
        std::memcpy(plain, p + kHead, plainLen);
        return true;
    }
    const auto want = static_cast<std::ptrdiff_t>(plainLen);
    switch (load) {
    // aclNormal and aclSafeSlow differ only in the decoder they call; both compare the result
    // against the plain hash in the head.
    case TAlgoCompressLoad::aclNormal:
        return AlgoDecompress(p + kHead, compLen - kHead, plain, plainLen) == want
            && AlgoHash(0, plain, plainLen) == Get32(p);
    case TAlgoCompressLoad::aclSafeSlow:
        return AlgoDecompressPartial(p + kHead, compLen - kHead, plain, plainLen) == want
            && AlgoHash(0, plain, plainLen) == Get32(p);
    case TAlgoCompressLoad::aclNoCrcFast:
        return AlgoDecompress(p + kHead, compLen - kHead, plain, plainLen) == want;
    }
    return false;
}

std::string TAlgoCompress::Decompress(std::string_view comp, TAlgoCompressLoad load,
                                      std::size_t bufferOffset) const
{
    // Failed head checks give an empty result.
    const std::size_t n = DecompressHeader(comp.data(), comp.size(), load);
    if (n == 0)
        return {};
    // The bufferOffset leading bytes stay zero for the caller to fill.
    std::string result(bufferOffset + n, '\0');
    if (!DecompressBody(comp.data(), result.data() + bufferOffset, comp.size(), n, load))
        return {};
    return result;
}

const char* TAlgoCompress::Decompress(std::string_view comp, std::size_t& plainLen, std::string& tmp,
                                      TAlgoCompressLoad load) const
{
    plainLen = DecompressHeader(comp.data(), comp.size(), load);
    if (plainLen == 0)
        return nullptr;
    // Stored data is returned in place, so the pointer is valid only as long as comp's storage,
    // and tmp is left untouched.
    if (comp[4] == 0)
        return comp.data() + kHead;
    // tmp only ever grows, so it may end up longer than plainLen.
    if (tmp.size() < plainLen)
        tmp.resize(plainLen);
    if (!DecompressBody(comp.data(), tmp.data(), comp.size(), plainLen, load)) {
        plainLen = 0;
        return nullptr;
    }
    return tmp.data();
}

bool TAlgoCompress::TryDecompress(std::string_view comp, std::string& dest, TAlgoCompressLoad load) const
{
    dest.clear();
    // Empty input counts as success with an empty dest.
    if (comp.empty())
        return true;
    dest = Decompress(comp, load);
    // A successful Decompress is never empty, because DecompressHeader refuses a plain length of
    // 0.
    return !dest.empty();
}

std::size_t TAlgoCompress::DecompressPartial(const void* comp, void* partial, std::size_t compLen,
                                             std::size_t partialLen, std::size_t partialLenMax) const
{
    // partialLenMax is only compared against partialLen here.
    if (!comp || compLen <= kHead || partialLenMax < partialLen)
        return 0;
    const auto* p = static_cast<const std::uint8_t*>(comp);
    if (p[4] == 0) {
        // For stored data only the two head hashes are compared; neither this path nor the
        // compressed path hashes the data itself.
        if (Get32(p) != Get32(p + 5))
            return 0;
        // Copies no more than the stored bytes.
        partialLen = std::min(partialLen, compLen - kHead);
        std::memcpy(partial, p + kHead, partialLen);
        return partialLen;
    }
    if (p[4] != AlgoID())
        return 0;
    const std::ptrdiff_t n = AlgoDecompressDestLen(p + kHead, compLen - kHead);
    if (n < 0)
        return 0;
    // The request is clamped to the declared length; asking for 500 bytes of a block declaring 200
    // decodes 200.
    partialLen = std::min(partialLen, static_cast<std::size_t>(n));
    const std::ptrdiff_t got = AlgoDecompressPartial(p + kHead, compLen - kHead, partial, partialLen);
    // When fewer bytes than requested come back, the result is 0.
    return got >= static_cast<std::ptrdiff_t>(partialLen) ? partialLen : 0;
}

// ---- The LZ algorithm --------------------------------------------------------

std::size_t TAlgoQulLZ::AlgoCompressDestLen(std::size_t plainLen) const
{
    return QulLZCompressBound(plainLen);
}

std::size_t TAlgoQulLZ::AlgoCompress(const void* plain, std::size_t plainLen, void* comp) const
{
    return QulLZCompress(plain, plainLen, comp);
}

std::ptrdiff_t TAlgoQulLZ::AlgoDecompressDestLen(const void* comp, std::size_t compLen) const
{
    return QulLZDecompressedLength(comp, compLen);
}

std::ptrdiff_t TAlgoQulLZ::AlgoDecompress(const void* comp, std::size_t compLen, void* plain,
                                          std::size_t plainLen) const
{
    return QulLZDecompress(comp, compLen, plain, plainLen);
}

std::ptrdiff_t TAlgoQulLZ::AlgoDecompressPartial(const void* comp, std::size_t compLen, void* partial,
                                                 std::size_t partialLen) const
{
    return QulLZDecompressPartial(comp, compLen, partial, partialLen);
}

// Algo(1) always returns the registry's front, the TAlgoQulLZ, so this dereference never sees
// null.
TAlgoCompress& AlgoQulLZ() { return *TAlgoCompress::Algo(1); }

} // namespace qul
