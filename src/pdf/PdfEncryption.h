#pragma once
// The standard security handler with RC4 and MD5 keys (revisions 2 and 3).
// This encryption is weak by today's measures; it only keeps honest readers
// to the permissions. The passwords are kept until a save begins, then wiped.

#include "utility/Rc4.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace qpdf {

class TPdfDocument;

enum class TPdfEncryptionLevel { elNone, elRC4_40, elRC4_128 };
enum class TPdfEncryptionPermission {
    epPrinting, epGeneralEditing, epContentCopy, epAuthoringComment,
    epFillingForms, epContentExtraction, epDocumentAssembly, epPrintingHighResolution
};
using TPdfEncryptionPermissions = std::set<TPdfEncryptionPermission>;

class TPdfEncryption {
public:
    // Null for elNone.
    static std::unique_ptr<TPdfEncryption> New(TPdfEncryptionLevel aLevel, std::u16string aUserPassword,
                                               std::u16string aOwnerPassword,
                                               const TPdfEncryptionPermissions& aPermissions);
    TPdfEncryption(TPdfEncryptionLevel aLevel, const TPdfEncryptionPermissions& aPermissions,
                   std::u16string aUserPassword, std::u16string aOwnerPassword);
    virtual ~TPdfEncryption();
    TPdfEncryption(const TPdfEncryption&) = delete;
    TPdfEncryption& operator=(const TPdfEncryption&) = delete;

    // Computes the keys and adds "Encrypt" to the trailer; needs the file identifier.
    virtual void AttachDocument(TPdfDocument* aDoc) = 0;
    // With the key of the document's current object; buffer and dest may be equal.
    virtual void EncryptBuffer(const void* buffer, void* dest, std::size_t len) = 0;
    // Overwrites and forgets the passwords.
    void WipePasswords();

    TPdfEncryptionLevel Level() const { return fLevel; }
    std::int32_t Flags() const { return fFlags; }

protected:
    TPdfEncryptionLevel fLevel;
    std::int32_t fFlags = 0;
    std::string fInternalKey;
    TPdfEncryptionPermissions fPermissions;
    std::u16string fUserPassword;
    std::u16string fOwnerPassword;
    TPdfDocument* fDoc = nullptr;
};

class TPdfEncryptionRC4MD5 : public TPdfEncryption {
public:
    using TPdfEncryption::TPdfEncryption;
    void AttachDocument(TPdfDocument* aDoc) override;
    void EncryptBuffer(const void* buffer, void* dest, std::size_t len) override;
    // The 32-byte O and U values.
    const std::string& OwnerValue() const { return fOwnerPass; }
    const std::string& UserValue() const { return fUserPass; }

private:
    int fLastObjectNumber = -1;
    int fLastGenerationNumber = -1;
    std::string fUserPass;
    std::string fOwnerPass;
    qul::TRC4 fLastRC4Key{};
};

} // namespace qpdf
