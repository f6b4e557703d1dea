/*
 * Keeps the numbered list of indirect objects, each owned through its entry, and writes the
 * cross-reference section either as the classic text table or as a cross-reference stream. Entry 0
 * is the free head. AddObject gives each object the next index as its number, and Withdraw hands
 * objects back without renumbering the others. TPdfTrailer chooses the format: ToCrossReference
 * may move unwritten dictionaries into a TPdfObjectStream, whose content puts number/offset pairs
 * ahead of the packed objects. The cross-reference address must be set before WriteTo, because
 * both the row widths and startxref use it.
 */
#include "pdf/PdfXref.h"

#include "pdf/PdfDocument.h"

#include <memory>
#include <new>

namespace qpdf {

TPdfXrefEntry::TPdfXrefEntry(TPdfObject* aValue) : FValue(aValue)
{
    if (aValue)
        FGenerationNumber = aValue->GenerationNumber();
}

void TPdfXrefEntry::SaveToPdfWrite(TPdfWrite& w) const
{
    // An unwritten entry (-1) prints offset 0. Offset 1234 with generation 0 gives "0000001234
    // 00000 n \n".
    const std::int64_t offset = FByteOffset < 0 ? 0 : FByteOffset;
    w.Add(int(offset), 10).Add(FGenerationNumber, 5).Add(FEntryType).Add(" \n");
}

TPdfXref::TPdfXref()
{
    // Object 0 is the free head with generation 65535, so real objects start at number 1.
    auto free = std::make_unique<TPdfXrefEntry>(nullptr);
    free->FEntryType = 'f';
    free->FGenerationNumber = 65535;
    free->FByteOffset = 0;
    FXrefEntries.push_back(std::move(free));
}

TPdfXref::~TPdfXref()
{
    for (auto& entry : FXrefEntries) {
        // Moving the object out lets its back-link be cleared before it is destroyed at the end of
        // the iteration.
        const std::unique_ptr<TPdfObject> value = std::move(entry->FValue);
        if (value)
            value->FListedIn = nullptr;
    }
}

void TPdfXref::AddObject(TPdfObject* aObject)
{
    // an object a container owns stays there
    if (!aObject || aObject->ObjectType() != TPdfObjectType::otDirectObject || aObject->FHeldBy)
        throw EPdfInvalidOperation("AddObject");
    // the entry exists before it owns the object, so a failure here frees nothing
    FXrefEntries.push_back(std::make_unique<TPdfXrefEntry>(nullptr));
    TPdfXrefEntry& entry = *FXrefEntries.back();
    // The number is the new entry's index, so the first object added gets 1.
    aObject->SetObjectNumber(ItemCount() - 1);
    entry.FGenerationNumber = aObject->GenerationNumber();
    entry.FValue.reset(aObject);
    aObject->FListedIn = this;
}

void TPdfXref::Withdraw(TPdfObject* aObject) noexcept
{
    const int number = aObject ? aObject->ObjectNumber() : -1;
    // Null, the free entry 0, out-of-range numbers and objects not held at their own slot leave
    // the table unchanged.
    if (number <= 0 || number >= ItemCount() || FXrefEntries[std::size_t(number)]->FValue.get() != aObject)
        return;
    aObject->FListedIn = nullptr;
    TPdfXrefEntry& entry = *FXrefEntries[std::size_t(number)];
    // release gives ownership back to the caller instead of deleting the object.
    static_cast<void>(entry.FValue.release());
    // Only the last slot can go without changing the numbers of later objects.
    if (number == ItemCount() - 1) {
        FXrefEntries.pop_back();
        return;
    }
    // nothrow keeps Withdraw noexcept; if allocation fails, the slot stays empty and GetObject
    // returns null for it.
    auto* placeholder = new (std::nothrow) TPdfNull;
    if (placeholder) {
        placeholder->SetObjectNumber(number);
        placeholder->FListedIn = this;
    }
    entry.FValue.reset(placeholder);
}

TPdfObject* TPdfXref::GetObject(int objectId) const
{
    // Id 0 yields the free entry's null value.
    if (objectId < 0 || objectId >= ItemCount())
        return nullptr;
    return FXrefEntries[std::size_t(objectId)]->Value();
}

void TPdfXref::WriteTo(TPdfWrite& w) const
{
    // A single subsection starts at object 0 and covers every entry.
    w.Add("xref\n0 ").Add(ItemCount()).Add('\n');
    for (const auto& e : FXrefEntries)
        e->SaveToPdfWrite(w);
}

TPdfObjectStream::TPdfObjectStream(TPdfDocument* aDoc)
    : TPdfXObject(aDoc), fAddingStream(std::make_unique<TPdfWrite>(aDoc, &fAddingMemory))
{
    FAttributes->AddItem("Type", std::string_view("ObjStm"));
}

int TPdfObjectStream::AddObject(TPdfObject* value)
{
    // The position is taken before writing, so it is the object's offset within the packed data.
    fObject.push_back({value->ObjectNumber(), fAddingStream->Position()});
    value->WriteContent(*fAddingStream);
    return int(fObject.size()) - 1;
}

void TPdfObjectStream::WriteContent(TPdfWrite& w)
{
    // N and First are set before the base class writes the dictionary. Objects 5 and 7 at offsets
    // 0 and 40 give the header "5 0 7 40 " and First 9, so packed offsets count from after the
    // header.
    FAttributes->AddItem("N", ObjectCount());
    for (const Entry& e : fObject)
        FWriter->Add(e.Number).Add(' ').Add(int(e.Position)).Add(' ');
    FAttributes->AddItem("First", int(FWriter->Position()));
    FWriter->Add(fAddingStream->ToPDFString());
    TPdfStream::WriteContent(w);
}

TPdfTrailer::TPdfTrailer(TPdfXref* aXref) : FAttributes(std::make_unique<TPdfDictionary>(aXref)), FXRef(aXref)
{
    FAttributes->FHeldBy = this;
    FAttributes->AddItem("Size", 0);
}

void TPdfTrailer::ToCrossReference(TPdfDocument* doc)
{
    FCrossReference = new TPdfStream(doc);
    // The trailer dictionary serves as the stream's secondary attributes, and the stream itself is
    // left unencrypted.
    FCrossReference->SetSecondaryAttributes(FAttributes.get());
    FAttributes->AddItem("Type", std::string_view("XRef"));
    FCrossReference->SetDoNotEncrypt(true);
    // Encrypted documents get no object stream.
    if (doc->Encrypted())
        return;
    FObjectStream = new TPdfObjectStream(doc);
    FObjectStream->SetDoNotEncrypt(true);
    for (int i = 1; i < FXRef->ItemCount(); ++i) {
        TPdfXrefEntry* e = FXRef->Items(i);
        // Starting at 1 skips the free entry. Objects already written (positive offset) and values
        // that are not a TPdfDictionary stay outside the object stream.
        if (e->ByteOffset() > 0 || !dynamic_cast<TPdfDictionary*>(e->Value()))
            continue;
        e->SetByteOffset(TPdfXrefEntry::kInObjectStream);
        // The stored index makes FillCrossReferenceRows write a type-2 row for this entry.
        e->SetObjectStreamIndex(FObjectStream->AddObject(e->Value()));
    }
}

void TPdfTrailer::FillCrossReferenceRows()
{
    // Field widths grow with the cross-reference address and with the number of packed objects;
    // address 50000 and 300 packed objects give W [1 2 2].
    const int w2 = FXrefAddress <= 59999 ? 2 : (FXrefAddress > 13421771 ? 4 : 3);
    const int packed = FObjectStream ? FObjectStream->ObjectCount() : 0;
    const int w3 = packed > 65534 ? 3 : (packed > 254 ? 2 : 1);
    FAttributes->AddItem("W", new TPdfArray(FXRef, {1, w2, w3}));
    TPdfWrite& rows = FCrossReference->Writer();
    for (int i = 0; i < FXRef->ItemCount(); ++i) {
        const TPdfXrefEntry* e = FXRef->Items(i);
        if (i == 0) {
            // In row 0, the -1 fills the third field with 0xFF bytes.
            rows.AddIntegerBin(0, 1).AddIntegerBin(0, w2).AddIntegerBin(-1, w3);
        } else if (e->ObjectStreamIndex() < 0) {
            // A type-1 row holds the byte offset and the generation.
            rows.AddIntegerBin(1, 1).AddIntegerBin(std::int32_t(e->ByteOffset()), w2);
            rows.AddIntegerBin(e->GenerationNumber(), w3);
        } else {
            if (!FObjectStream)
                throw PdfError("cross-reference: entry in a missing object stream");
            // A type-2 row holds the object stream's number and the index inside it.
            rows.AddIntegerBin(2, 1).AddIntegerBin(FObjectStream->ObjectNumber(), w2);
            rows.AddIntegerBin(e->ObjectStreamIndex(), w3);
        }
    }
}

void TPdfTrailer::WriteTo(TPdfWrite& w)
{
    // FCrossReference exists only after ToCrossReference.
    if (FCrossReference) {
        FillCrossReferenceRows();
        FCrossReference->WriteValueTo(w);
    } else {
        w.Add("trailer\n");
        FAttributes->WriteTo(w);
    }
    // startxref gives FXrefAddress in both formats.
    w.Add("\nstartxref\n").Add(std::to_string(FXrefAddress)).Add("\n%%EOF\n");
}

} // namespace qpdf
