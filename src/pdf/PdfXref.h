#pragma once
// Cross-reference table, trailer, object stream and cross-reference stream.

#include "pdf/PdfObjects.h"

#include <memory>
#include <vector>

namespace qpdf {

class TPdfXrefEntry {
public:
    explicit TPdfXrefEntry(TPdfObject* aValue);
    static constexpr std::int64_t kInObjectStream = 2147483647;

    char EntryType() const { return FEntryType; }
    // -1 until written; kInObjectStream inside the object stream.
    std::int64_t ByteOffset() const { return FByteOffset; }
    void SetByteOffset(std::int64_t value) { FByteOffset = value; }
    int GenerationNumber() const { return FGenerationNumber; }
    int ObjectStreamIndex() const { return FObjectStreamIndex; }
    void SetObjectStreamIndex(int value) { FObjectStreamIndex = value; }
    TPdfObject* Value() const { return FValue.get(); }
    // One 20-byte line of the classic table.
    void SaveToPdfWrite(TPdfWrite& w) const;

private:
    friend class TPdfXref;
    char FEntryType = 'n';
    std::int64_t FByteOffset = -1;
    int FGenerationNumber = 0;
    int FObjectStreamIndex = -1;
    std::unique_ptr<TPdfObject> FValue;
};

class TPdfXref : public TPdfObjectMgr {
public:
    TPdfXref();
    ~TPdfXref() override;
    // Registers the object under the next number and takes ownership of it.
    void AddObject(TPdfObject* aObject) override;
    // Gives up a listed object without freeing it. The last entry goes; an earlier
    // one holds a null object instead, so the numbers after it stay.
    void Withdraw(TPdfObject* aObject) noexcept;
    TPdfObject* GetObject(int objectId) const override;
    TPdfXrefEntry* Items(int objectId) const { return FXrefEntries[std::size_t(objectId)].get(); }
    int ItemCount() const { return int(FXrefEntries.size()); }
    // "xref\n0 n\n" and one line per entry.
    void WriteTo(TPdfWrite& w) const;

private:
    std::vector<std::unique_ptr<TPdfXrefEntry>> FXrefEntries;
};

// Dictionaries packed into one /ObjStm stream (PDF 1.5 and later).
class TPdfObjectStream : public TPdfXObject {
public:
    explicit TPdfObjectStream(TPdfDocument* aDoc);
    // Writes the object's content into the stream; returns its index.
    int AddObject(TPdfObject* value);
    int ObjectCount() const { return int(fObject.size()); }
    void WriteContent(TPdfWrite& w) override;

private:
    struct Entry {
        int Number;
        std::int64_t Position;
    };
    TPdfMemoryStream fAddingMemory;
    std::unique_ptr<TPdfWrite> fAddingStream;
    std::vector<Entry> fObject;
};

class TPdfTrailer {
public:
    explicit TPdfTrailer(TPdfXref* aXref);
    TPdfDictionary* Attributes() const { return FAttributes.get(); }
    std::int64_t XrefAddress() const { return FXrefAddress; }
    void SetXrefAddress(std::int64_t value) { FXrefAddress = value; }
    TPdfStream* CrossReference() const { return FCrossReference; }
    TPdfObjectStream* ObjectStream() const { return FObjectStream; }

    // Switches to a cross-reference stream and, unless encrypted, packs the unwritten
    // dictionaries into an object stream.
    void ToCrossReference(TPdfDocument* doc);
    // The trailer (classic) or the cross-reference stream, then startxref and %%EOF.
    void WriteTo(TPdfWrite& w);

private:
    void FillCrossReferenceRows();

    std::unique_ptr<TPdfDictionary> FAttributes;
    std::int64_t FXrefAddress = 0;
    TPdfStream* FCrossReference = nullptr;
    TPdfObjectStream* FObjectStream = nullptr;
    TPdfXref* FXRef;
};

} // namespace qpdf
