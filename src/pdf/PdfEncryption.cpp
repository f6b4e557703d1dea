/*
 * Implements the PDF standard security handler with RC4 and MD5 at 40 bits (revision 2) or 128
 * bits (revision 3). New builds the handler only for those two levels; AttachDocument must run
 * before any writing, as it derives the owner and user entries and the file key from the padded
 * passwords, the permission flags and the document's file ID, then adds the Encrypt dictionary to
 * the trailer. While the document is being written, EncryptBuffer turns the current object and
 * generation numbers into a per-object RC4 key, reused until the object changes. Passwords and
 * derived keys are zeroed once they are no longer needed.
 */
#include "pdf/PdfEncryption.h"

#include "pdf/PdfDocument.h"
#include "utility/CodePages.h"
#include "utility/Md5.h"

#include <algorithm>
#include <cstring>

namespace qpdf {

namespace {
constexpr std::uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                       0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                       0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Each permission sets the zero-based bit of P found at its position in this table.
constexpr int kPermissionBits[] = {2, 3, 4, 5, 8, 9, 10, 11};

void Wipe(std::string& s)
{
    // The writes go through a volatile pointer, so the zeroing is kept before the clear.
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

void Wipe(std::u16string& s)
{
    volatile char16_t* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

// The password in WinAnsi, cut or padded to 32 bytes.
std::string PadPassword(const std::u16string& password)
{
    std::string ansi = qul::WinAnsiConverter()->UnicodeStringToAnsi(password);
    std::string result = ansi.substr(0, 32);
    Wipe(ansi);
    // Padding fills the rest from the start of kPadding: a 5-byte password gets its first 27
    // bytes.
    result.append(reinterpret_cast<const char*>(kPadding), 32 - result.size());
    return result;
}

std::string Md5(std::string_view data)
{
    const qul::TMD5Digest d = qul::MD5Buffer(data);
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

// A fresh RC4 state per call, applied in place to the copy it was given.
std::string Rc4(std::string_view key, std::string data)
{
    qul::TRC4 rc4;
    rc4.Init(key.data(), std::ptrdiff_t(key.size()));
    rc4.Process(data.data(), data.data(), data.size());
    return data;
}

// XORs every key byte with i, which gives the revision-3 round keys.
std::string XorKey(const std::string& key, int i)
{
    std::string result = key;
    for (char& c : result)
        c = char(c ^ i);
    return result;
}
} // namespace

std::unique_ptr<TPdfEncryption> TPdfEncryption::New(TPdfEncryptionLevel aLevel, std::u16string aUserPassword,
                                                    std::u16string aOwnerPassword,
                                                    const TPdfEncryptionPermissions& aPermissions)
{
    // Other levels give null rather than an error.
    if (aLevel != TPdfEncryptionLevel::elRC4_40 && aLevel != TPdfEncryptionLevel::elRC4_128)
        return nullptr;
    return std::make_unique<TPdfEncryptionRC4MD5>(aLevel, aPermissions, std::move(aUserPassword),
                                                  std::move(aOwnerPassword));
}

TPdfEncryption::TPdfEncryption(TPdfEncryptionLevel aLevel, const TPdfEncryptionPermissions& aPermissions,
                               std::u16string aUserPassword, std::u16string aOwnerPassword)
    : fLevel(aLevel), fPermissions(aPermissions), fUserPassword(std::move(aUserPassword)),
      fOwnerPassword(std::move(aOwnerPassword))
{
    // An empty owner password is refused, and the user password is wiped before the throw.
    if (fOwnerPassword.empty()) {
        WipePasswords();
        throw EPdfInvalidOperation("TPdfEncryptionRC4MD5 expect a non void owner password");
    }
}

TPdfEncryption::~TPdfEncryption()
{
    WipePasswords();
    Wipe(fInternalKey);
}

void TPdfEncryption::WipePasswords()
{
    Wipe(fUserPassword);
    Wipe(fOwnerPassword);
}

void TPdfEncryptionRC4MD5::AttachDocument(TPdfDocument* aDoc)
{
    // The passwords are wiped elsewhere, so an empty owner password here means the handler was
    // already used.
    if (fOwnerPassword.empty())
        throw EPdfInvalidOperation("TPdfEncryptionRC4MD5: the passwords are gone once a save began");
    fDoc = aDoc;
    const bool r3 = fLevel == TPdfEncryptionLevel::elRC4_128;
    const std::size_t n = r3 ? 16 : 5;
    // The base mask depends on the revision; each granted permission then ORs in its own bit.
    std::uint32_t flags = r3 ? 0xFFFFF0C0u : 0xFFFFFFC0u;
    for (const auto p : fPermissions)
        flags |= 1u << kPermissionBits[int(p)];
    fFlags = std::int32_t(flags);
    aDoc->RequireFileFormat(TPdfFileFormat::pdf14);

    std::string pu = PadPassword(fUserPassword);
    std::string po = PadPassword(fOwnerPassword);
    // Owner key: MD5 of the padded owner password, hashed 50 more times at revision 3, cut to 5 or
    // 16 bytes.
    std::string digest = Md5(po);
    if (r3)
        for (int i = 0; i < 50; ++i)
            digest = Md5(digest);
    const std::string ownerKey = digest.substr(0, n);
    fOwnerPass = Rc4(ownerKey, pu);
    // Revision 3 adds 19 more RC4 passes, each with the owner key XORed by the pass number.
    if (r3)
        for (int i = 1; i <= 19; ++i)
            fOwnerPass = Rc4(XorKey(ownerKey, i), fOwnerPass);

    // File key: MD5 of the padded user password, the O entry, P as four little-endian bytes and
    // the file ID.
    std::string input = pu + fOwnerPass;
    for (int i = 0; i < 4; ++i)
        input += char((flags >> (8 * i)) & 0xFF);
    input += aDoc->FileID();
    digest = Md5(input);
    // Revision 3 re-hashes only the first n bytes, 50 times.
    if (r3)
        for (int i = 0; i < 50; ++i)
            digest = Md5(digest.substr(0, n));
    Wipe(fInternalKey);
    fInternalKey = digest.substr(0, n);

    // Revision 3: MD5 of the padding and file ID, then 20 RC4 passes with key XOR 0 to 19; the 16
    // bytes are doubled to fill the 32-byte U entry.
    if (r3) {
        std::string u = Md5(std::string(reinterpret_cast<const char*>(kPadding), 32) + aDoc->FileID());
        for (int i = 0; i <= 19; ++i)
            u = Rc4(XorKey(fInternalKey, i), u);
        fUserPass = u + u;
    } else {
        // Revision 2 stores the padding encrypted with the file key.
        fUserPass = Rc4(fInternalKey, std::string(reinterpret_cast<const char*>(kPadding), 32));
    }
    Wipe(pu);
    Wipe(po);
    Wipe(input);
    Wipe(digest);

    auto* dict = new TPdfDictionary(aDoc->Xref());
    dict->AddItem("Filter", std::string_view("Standard"));
    dict->AddItem("V", r3 ? 2 : 1);
    dict->AddItem("R", r3 ? 3 : 2);
    dict->AddItem("Length", r3 ? 128 : 40);
    dict->AddItem("P", fFlags);
    dict->AddItem("O", new TPdfClearText(fOwnerPass.data(), fOwnerPass.size()));
    dict->AddItem("U", new TPdfClearText(fUserPass.data(), fUserPass.size()));
    aDoc->Trailer()->Attributes()->AddItem("Encrypt", dict);
    // -1 matches no object, so the first EncryptBuffer call always derives a key.
    fLastObjectNumber = fLastGenerationNumber = -1;
}

void TPdfEncryptionRC4MD5::EncryptBuffer(const void* buffer, void* dest, std::size_t len)
{
    const int number = fDoc->CurrentObjectNumber();
    const int generation = fDoc->CurrentGenerationNumber();
    // The key is rebuilt only when the object being written changes.
    if (number != fLastObjectNumber || generation != fLastGenerationNumber) {
        std::string input = fInternalKey;
        // Appends the low three bytes of the object number and the low two of the generation.
        input += char(number & 0xFF);
        input += char((number >> 8) & 0xFF);
        input += char((number >> 16) & 0xFF);
        input += char(generation & 0xFF);
        input += char((generation >> 8) & 0xFF);
        std::string key = Md5(input);
        // The key is the file key length plus 5, capped at 16: 10 bytes for 40-bit keys, 16 for
        // 128-bit keys.
        fLastRC4Key.Init(key.data(), fLevel == TPdfEncryptionLevel::elRC4_128 ? 16 : 10);
        Wipe(key);
        Wipe(input);
        fLastObjectNumber = number;
        fLastGenerationNumber = generation;
    }
    // Works on a copy, so fLastRC4Key stays at its start for the next buffer of the same object.
    qul::TRC4 rc4 = fLastRC4Key;
    rc4.Process(buffer, dest, len);
}

} // namespace qpdf
