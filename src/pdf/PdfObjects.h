#pragma once
// The PDF object model. Ownership: a direct object belongs to the container it
// was added to; an indirect object (registered in the document's cross-reference
// table) belongs to its table entry, and containers hold a TPdfVirtualObject
// reference to it. Pass raw pointers of new objects: containers adopt direct ones,
// and refuse (EPdfInvalidOperation) one that another container owns.

#include "pdf/PdfTypes.h"
#include "pdf/PdfWrite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qpdf {

class TPdfDocument;
class TPdfXref;

class TPdfObject {
public:
    TPdfObject() = default;
    // An object freed while its table entry still holds it (a constructor that failed
    // after the object registered itself) leaves the table.
    virtual ~TPdfObject();
    TPdfObject(const TPdfObject&) = delete;
    TPdfObject& operator=(const TPdfObject&) = delete;

    // Direct: the content; indirect or virtual: "n g R".
    void WriteTo(TPdfWrite& w);
    // "n g obj\n" content "\nendobj\n"; only for indirect objects.
    void WriteValueTo(TPdfWrite& w);
    // The object's own syntax. The base records the object as the document's current one.
    virtual void WriteContent(TPdfWrite& w);
    // True when the written text begins with a PDF delimiter.
    virtual bool StartsWithDelimiter() const { return false; }

    int ObjectNumber() const { return FObjectNumber; }
    // Above 0 makes the object indirect, else direct.
    void SetObjectNumber(int value);
    int GenerationNumber() const { return FGenerationNumber; }
    TPdfObjectType ObjectType() const { return FObjectType; }
    bool SaveAtTheEnd() const { return FSaveAtTheEnd; }
    void SetSaveAtTheEnd(bool value) { FSaveAtTheEnd = value; }
    void ForceSaveNow() { FSaveAtTheEnd = false; }
    // True for a direct object an array, a dictionary entry or a stream owns.
    bool OwnedByContainer() const { return FHeldBy != nullptr; }

protected:
    TPdfObjectType FObjectType = TPdfObjectType::otDirectObject;
    int FObjectNumber = -1;
    int FGenerationNumber = 0;
    bool FSaveAtTheEnd = false;

private:
    friend class TPdfXref;
    friend class TPdfArray;
    friend class TPdfDictionaryElement;
    friend class TPdfDictionary;
    friend class TPdfStream;
    friend class TPdfTrailer;
    TPdfXref* FListedIn = nullptr; // the table whose entry owns this object
    const void* FHeldBy = nullptr; // the container (array, dictionary entry, stream) that owns it
    // True when `object` is this one or a direct object this one owns, at any depth.
    virtual bool Holds(const TPdfObject* object) const { return object == this; }
};

// Stands for an indirect object by number.
class TPdfVirtualObject : public TPdfObject {
public:
    explicit TPdfVirtualObject(int objectId);
};

class TPdfNull : public TPdfObject {
public:
    void WriteContent(TPdfWrite& w) override;
};

class TPdfBoolean : public TPdfObject {
public:
    explicit TPdfBoolean(bool value) : FValue(value) {}
    void WriteContent(TPdfWrite& w) override;
    bool Value() const { return FValue; }

private:
    bool FValue;
};

class TPdfNumber : public TPdfObject {
public:
    explicit TPdfNumber(int value) : FValue(value) {}
    void WriteContent(TPdfWrite& w) override;
    int Value() const { return FValue; }
    void SetValue(int value) { FValue = value; }

private:
    int FValue;
};

class TPdfReal : public TPdfObject {
public:
    explicit TPdfReal(double value) : FValue(value) {}
    void WriteContent(TPdfWrite& w) override;
    double Value() const { return FValue; }

private:
    double FValue;
};

// 8-bit text of the document's code page. Written as a literal string when every
// character means the same in PDFDocEncoding, else as UTF-16BE with a byte-order mark.
class TPdfText : public TPdfObject {
public:
    explicit TPdfText(std::string value) : FValue(std::move(value)) {}
    void WriteContent(TPdfWrite& w) override;
    bool StartsWithDelimiter() const override { return true; }
    const std::string& Value() const { return FValue; }
    void SetValue(std::string value) { FValue = std::move(value); }

protected:
    std::string FValue;
};

// UTF-8 text, written as TPdfText is.
class TPdfTextUTF8 : public TPdfObject {
public:
    explicit TPdfTextUTF8(std::string value) : FValue(std::move(value)) {}
    void WriteContent(TPdfWrite& w) override;
    bool StartsWithDelimiter() const override { return true; }
    const std::string& Value() const { return FValue; }

protected:
    std::string FValue;
};

// Created from and read as UTF-16; kept as UTF-8.
class TPdfTextString : public TPdfTextUTF8 {
public:
    explicit TPdfTextString(std::u16string_view value);
    std::u16string Value16() const;
};

// Bytes written as they are.
class TPdfRawText : public TPdfText {
public:
    using TPdfText::TPdfText;
    void WriteContent(TPdfWrite& w) override;
    bool StartsWithDelimiter() const override { return false; }
};

// Any bytes as an escaped literal string, never encrypted.
class TPdfClearText : public TPdfText {
public:
    TPdfClearText(const void* buffer, std::size_t len);
    void WriteContent(TPdfWrite& w) override;
};

class TPdfName : public TPdfText {
public:
    using TPdfText::TPdfText;
    void WriteContent(TPdfWrite& w) override;
    // Puts a six-letter subset tag and "+" in front; returns the new name.
    const std::string& AppendPrefix(const TPdfRandomSource& random);
};

// The object table the containers resolve references through.
class TPdfObjectMgr {
public:
    virtual ~TPdfObjectMgr() = default;
    virtual void AddObject(TPdfObject* aObject) = 0;
    virtual TPdfObject* GetObject(int objectId) const = 0;
};

class TPdfArray : public TPdfObject {
public:
    explicit TPdfArray(TPdfObjectMgr* aObjectMgr) : FObjectMgr(aObjectMgr) {}
    TPdfArray(TPdfObjectMgr* aObjectMgr, std::initializer_list<int> values);
    // One number per unsigned 16-bit value.
    TPdfArray(TPdfObjectMgr* aObjectMgr, const std::uint16_t* values, int count);
    static TPdfArray* CreateNames(TPdfObjectMgr* mgr, std::initializer_list<const char*> names);
    static TPdfArray* CreateReals(TPdfObjectMgr* mgr, std::initializer_list<double> values);

    // Adopts a direct item; refers to an indirect one. The same object twice
    // keeps one entry; an item another container owns is refused. Returns the
    // item's index.
    int AddItem(TPdfObject* aItem);
    int InsertItem(int index, TPdfObject* aItem);
    // The item, a reference resolved through the manager.
    TPdfObject* Items(int index) const;
    int ItemCount() const { return int(FArray.size()); }
    TPdfObjectMgr* ObjectMgr() const { return FObjectMgr; }
    TPdfName* FindName(std::string_view aName) const;
    bool RemoveName(std::string_view aName);

    void WriteContent(TPdfWrite& w) override;
    bool StartsWithDelimiter() const override { return true; }

private:
    std::unique_ptr<TPdfObject> Adopt(TPdfObject* aItem);
    bool Holds(const TPdfObject* object) const override;
    std::vector<std::unique_ptr<TPdfObject>> FArray;
    TPdfObjectMgr* FObjectMgr;
};

class TPdfDictionaryElement {
public:
    // Owns the value; one another container owns is refused.
    TPdfDictionaryElement(std::string key, TPdfObject* value, bool isInternal);
    const std::string& Key() const { return FKey.Value(); }
    TPdfObject* Value() const { return FValue.get(); }
    bool IsInternal() const { return FIsInternal; }
    void SetIsInternal(bool value) { FIsInternal = value; }
    const TPdfName& KeyName() const { return FKey; }

private:
    TPdfName FKey;
    std::unique_ptr<TPdfObject> FValue;
    bool FIsInternal;
};

class TPdfStream;

class TPdfDictionary : public TPdfObject {
public:
    explicit TPdfDictionary(TPdfObjectMgr* aObjectMgr) : FObjectMgr(aObjectMgr) {}

    // Replaces an entry of the same key; adopts a direct value, refers to an
    // indirect one. The entry's own value again keeps the entry (marked internal
    // or not as asked); a value another entry or container owns is refused.
    void AddItem(std::string_view key, TPdfObject* value, bool internal = false);
    void AddItem(std::string_view key, std::string_view nameText);
    void AddItem(std::string_view key, int value);
    void AddItemText(std::string_view key, std::string value);
    void AddItemTextUTF8(std::string_view key, std::string value);
    void AddItemTextString(std::string_view key, std::u16string_view value);
    void RemoveItem(std::string_view key);

    // The value, references resolved; null when absent.
    TPdfObject* ValueByName(std::string_view key) const;
    template <class T> T* ByName(std::string_view key) const { return dynamic_cast<T*>(ValueByName(key)); }
    TPdfArray* PdfArrayByName(std::string_view key) const { return ByName<TPdfArray>(key); }
    TPdfDictionary* PdfDictionaryByName(std::string_view key) const { return ByName<TPdfDictionary>(key); }
    TPdfNumber* PdfNumberByName(std::string_view key) const { return ByName<TPdfNumber>(key); }
    TPdfBoolean* PdfBooleanByName(std::string_view key) const { return ByName<TPdfBoolean>(key); }
    TPdfReal* PdfRealByName(std::string_view key) const { return ByName<TPdfReal>(key); }
    TPdfText* PdfTextByName(std::string_view key) const { return ByName<TPdfText>(key); }
    TPdfName* PdfNameByName(std::string_view key) const { return ByName<TPdfName>(key); }
    // Text of a TPdfText (or name) value; empty when absent.
    std::string PdfTextValueByName(std::string_view key) const;
    std::string PdfTextUTF8ValueByName(std::string_view key) const;
    std::u16string PdfTextStringValueByName(std::string_view key) const;
    // Text of the "Type" entry.
    std::string TypeOf() const;

    const TPdfDictionaryElement* Items(int index) const { return FArray[std::size_t(index)].get(); }
    int ItemCount() const { return int(FArray.size()); }
    TPdfObjectMgr* ObjectMgr() const { return FObjectMgr; }

    void WriteContent(TPdfWrite& w) override;
    bool StartsWithDelimiter() const override { return true; }
    // Writes the entries, then those of `secondary`, inside one "<<…>>".
    void WriteMerged(TPdfWrite& w, const TPdfDictionary* secondary);

private:
    bool Holds(const TPdfObject* object) const override;
    std::vector<std::unique_ptr<TPdfDictionaryElement>> FArray;
    TPdfObjectMgr* FObjectMgr;
};

// A stream: attributes, data written through Writer(), deflated when 100 bytes or more.
class TPdfStream : public TPdfObject {
public:
    // Registered in the document's table unless dontAddToFXref.
    TPdfStream(TPdfDocument* aDoc, bool dontAddToFXref = false);
    ~TPdfStream() override;

    TPdfDictionary* Attributes() const { return FAttributes.get(); }
    TPdfWrite& Writer() { return *FWriter; }
    const std::string& Filter() const { return FFilter; }
    void SetFilter(std::string filter) { FFilter = std::move(filter); }
    void SetSecondaryAttributes(TPdfDictionary* secondary) { FSecondaryAttributes = secondary; }
    void SetDoNotEncrypt(bool value) { FDoNotEncrypt = value; }
    TPdfDocument* Doc() const { return FDoc; }

    void WriteContent(TPdfWrite& w) override;

protected:
    TPdfDocument* FDoc;
    std::unique_ptr<TPdfDictionary> FAttributes;
    TPdfDictionary* FSecondaryAttributes = nullptr;
    bool FDoNotEncrypt = false;
    std::string FFilter;
    std::unique_ptr<TPdfMemoryStream> FMemory;
    std::unique_ptr<TPdfWrite> FWriter;

private:
    bool Holds(const TPdfObject* object) const override;
};

class TPdfXObject : public TPdfStream {
public:
    using TPdfStream::TPdfStream;
};

class TPdfOptionalContentGroup : public TPdfDictionary {
public:
    using TPdfDictionary::TPdfDictionary;
};

// Text of a UTF-16 string as a PDF text string: literal when safe, else "<FEFF…>".
void WritePdfTextString(TPdfWrite& w, std::u16string_view text);

} // namespace qpdf
