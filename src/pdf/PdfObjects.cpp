/*
 * Implements the PDF object model: nulls, numbers, strings, names, arrays, dictionaries and
 * streams, each writing its syntax in WriteContent. An object is direct, written inline, or
 * indirect, numbered and written elsewhere as "n g R". Containers keep an indirect object as a
 * TPdfVirtualObject that holds only its number, and look it up through the object manager when it
 * is read. FHeldBy records the one container that owns a direct object; adding it to a second
 * container, or into itself, throws. Streams collect content in memory, and on writing they may
 * deflate it, then set Length and Filter, encrypt it and emit it.
 */
#include "pdf/PdfObjects.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfXref.h"
#include "utility/CodePages.h"
#include "utility/Deflate.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <sstream>

namespace qpdf {

// ---- base -------------------------------------------------------------------

TPdfObject::~TPdfObject()
{
    // Withdrawing from the list that FListedIn names keeps that list from pointing at a destroyed
    // object.
    if (FListedIn)
        FListedIn->Withdraw(this);
}

void TPdfObject::SetObjectNumber(int value)
{
    FObjectNumber = value;
    // A number of 0 or below makes the object direct again.
    FObjectType = value > 0 ? TPdfObjectType::otIndirectObject : TPdfObjectType::otDirectObject;
}

void TPdfObject::WriteTo(TPdfWrite& w)
{
    // Object 12, generation 0, is written in place as "12 0 R" unless it is direct.
    if (FObjectType == TPdfObjectType::otDirectObject)
        WriteContent(w);
    else
        w.Add(FObjectNumber).Add(' ').Add(FGenerationNumber).Add(" R");
}

void TPdfObject::WriteValueTo(TPdfWrite& w)
{
    // Only numbered objects have a body of their own: "12 0 obj\n…\nendobj\n".
    if (FObjectType != TPdfObjectType::otIndirectObject)
        throw EPdfInvalidOperation("WriteValueTo");
    w.Add(FObjectNumber).Add(' ').Add(FGenerationNumber).Add(" obj\n");
    WriteContent(w);
    w.Add("\nendobj\n");
}

void TPdfObject::WriteContent(TPdfWrite& w)
{
    // Records the object now being written in the document. Container and stream overrides call
    // this first.
    if (FObjectNumber > 0 && w.Doc())
        w.Doc()->SetCurrentObject(FObjectNumber, FGenerationNumber);
}

TPdfVirtualObject::TPdfVirtualObject(int objectId)
{
    FObjectNumber = objectId;
    FObjectType = TPdfObjectType::otVirtualObject;
}

void TPdfNull::WriteContent(TPdfWrite& w) { w.Add("null"); }
void TPdfBoolean::WriteContent(TPdfWrite& w) { w.Add(FValue ? "true" : "false"); }
void TPdfNumber::WriteContent(TPdfWrite& w) { w.Add(FValue); }
void TPdfReal::WriteContent(TPdfWrite& w) { w.Add(FValue); }

// ---- texts ------------------------------------------------------------------

namespace {
// Characters that PDFDocEncoding and WinAnsi (and Latin-1) read alike.
bool SameInPdfDocEncoding(char16_t c)
{
    // Tab, LF, CR and the printable ASCII range pass. The range 0x7F..0xA0 and the soft hyphen
    // 0xAD are excluded.
    return c == 9 || c == 10 || c == 13 || (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF && c != 0xAD);
}
} // namespace

void WritePdfTextString(TPdfWrite& w, std::u16string_view text)
{
    // One character outside the shared set sends the whole string as UTF-16 hex. An empty string
    // passes all_of and is written as "()".
    if (std::all_of(text.begin(), text.end(), SameInPdfDocEncoding)) {
        std::string bytes;
        bytes.reserve(text.size());
        for (const char16_t c : text)
            bytes += char(c);
        w.Add('(').AddEscapeContent(bytes).Add(')');
    } else {
        w.AddUnicodeHexString(text);
    }
}

void TPdfText::WriteContent(TPdfWrite& w)
{
    // Stored bytes are decoded with the document's code page, or 1252 when there is no document.
    const std::uint32_t codePage = w.Doc() ? w.Doc()->CodePage() : 1252;
    WritePdfTextString(w, qul::TQulAnsiConvert::Engine(codePage)->AnsiToUnicodeString(FValue));
}

void TPdfTextUTF8::WriteContent(TPdfWrite& w)
{
    WritePdfTextString(w, qul::UTF8ToUnicodeString(FValue));
}

TPdfTextString::TPdfTextString(std::u16string_view value) : TPdfTextUTF8(qul::UnicodeToUTF8(value)) {}

std::u16string TPdfTextString::Value16() const { return qul::UTF8ToUnicodeString(FValue); }

void TPdfRawText::WriteContent(TPdfWrite& w) { w.Add(FValue); }

TPdfClearText::TPdfClearText(const void* buffer, std::size_t len)
    : TPdfText(std::string(static_cast<const char*>(buffer), len))
{
}

void TPdfClearText::WriteContent(TPdfWrite& w)
{
    w.Add('(').AddEscape(FValue.data(), FValue.size()).Add(')');
}

void TPdfName::WriteContent(TPdfWrite& w) { w.Add('/').AddEscapeName(FValue); }

const std::string& TPdfName::AppendPrefix(const TPdfRandomSource& random)
{
    // Six letters come from the low 24 bits, four bits each, lowest first, so each is one of A..P.
    // The bits 0x321 give "BCDAAA", and the name becomes "BCDAAA+" followed by the old value.
    std::uint32_t bits = random();
    std::string prefix;
    for (int i = 0; i < 6; ++i, bits >>= 4)
        prefix += char('A' + (bits & 15));
    FValue = prefix + "+" + FValue;
    return FValue;
}

// ---- arrays -----------------------------------------------------------------

TPdfArray::TPdfArray(TPdfObjectMgr* aObjectMgr, std::initializer_list<int> values) : FObjectMgr(aObjectMgr)
{
    for (const int v : values)
        AddItem(new TPdfNumber(v));
}

TPdfArray::TPdfArray(TPdfObjectMgr* aObjectMgr, const std::uint16_t* values, int count) : FObjectMgr(aObjectMgr)
{
    for (int i = 0; i < count; ++i)
        AddItem(new TPdfNumber(values[i]));
}

TPdfArray* TPdfArray::CreateNames(TPdfObjectMgr* mgr, std::initializer_list<const char*> names)
{
    auto* result = new TPdfArray(mgr);
    for (const char* n : names)
        result->AddItem(new TPdfName(n));
    return result;
}

TPdfArray* TPdfArray::CreateReals(TPdfObjectMgr* mgr, std::initializer_list<double> values)
{
    auto* result = new TPdfArray(mgr);
    for (const double v : values)
        result->AddItem(new TPdfReal(v));
    return result;
}

std::unique_ptr<TPdfObject> TPdfArray::Adopt(TPdfObject* aItem)
{
    // Direct objects and placeholders are taken over. An indirect object stays with its owner, and
    // the array stores a new placeholder with its number.
    if (aItem->ObjectType() == TPdfObjectType::otDirectObject)
        return std::unique_ptr<TPdfObject>(aItem);
    if (aItem->ObjectType() == TPdfObjectType::otVirtualObject)
        return std::unique_ptr<TPdfObject>(aItem);
    return std::make_unique<TPdfVirtualObject>(aItem->ObjectNumber());
}

int TPdfArray::AddItem(TPdfObject* aItem)
{
    return InsertItem(ItemCount(), aItem);
}

int TPdfArray::InsertItem(int index, TPdfObject* aItem)
{
    if (!aItem)
        throw EPdfInvalidValue("TPdfArray.AddItem");
    const bool indirect = aItem->ObjectType() == TPdfObjectType::otIndirectObject;
    // A direct object or placeholder may belong to only one container, and may not contain this
    // array, which would form a cycle.
    if (!indirect && aItem->FHeldBy && aItem->FHeldBy != this)
        throw EPdfInvalidOperation("TPdfArray.AddItem: the item belongs to another container");
    if (!indirect && aItem->Holds(this))
        throw EPdfInvalidOperation("TPdfArray.AddItem: the item holds the array");
    // Adding the same object again, or another reference to the same object number, returns the
    // index already held without adding a second copy.
    for (int i = 0; i < ItemCount(); ++i) {
        const TPdfObject* have = FArray[std::size_t(i)].get();
        if (have == aItem)
            return i;
        if (indirect && have->ObjectType() == TPdfObjectType::otVirtualObject &&
            have->ObjectNumber() == aItem->ObjectNumber())
            return i;
    }
    // The index is clamped, so inserting at 10 into three items appends at index 3.
    index = std::clamp(index, 0, ItemCount());
    FArray.insert(FArray.begin() + index, Adopt(aItem));
    // For an indirect item, FHeldBy is set on the stored placeholder and the item itself is left
    // unchanged.
    FArray[std::size_t(index)]->FHeldBy = this;
    return index;
}

bool TPdfArray::Holds(const TPdfObject* object) const
{
    if (object == this)
        return true;
    for (const auto& item : FArray)
        if (item->Holds(object))
            return true;
    return false;
}

TPdfObject* TPdfArray::Items(int index) const
{
    if (index < 0 || index >= ItemCount())
        return nullptr;
    TPdfObject* item = FArray[std::size_t(index)].get();
    if (item->ObjectType() == TPdfObjectType::otVirtualObject)
        return FObjectMgr ? FObjectMgr->GetObject(item->ObjectNumber()) : nullptr;
    return item;
}

TPdfName* TPdfArray::FindName(std::string_view aName) const
{
    for (const auto& item : FArray)
        if (auto* name = dynamic_cast<TPdfName*>(item.get()); name && name->Value() == aName)
            return name;
    return nullptr;
}

bool TPdfArray::RemoveName(std::string_view aName)
{
    for (auto it = FArray.begin(); it != FArray.end(); ++it)
        if (auto* name = dynamic_cast<TPdfName*>(it->get()); name && name->Value() == aName) {
            // Only the first matching name is removed, and erasing it destroys it.
            FArray.erase(it);
            return true;
        }
    return false;
}

void TPdfArray::WriteContent(TPdfWrite& w)
{
    TPdfObject::WriteContent(w);
    w.Add('[');
    for (std::size_t i = 0; i < FArray.size(); ++i) {
        TPdfObject* item = FArray[i].get();
        // No space is written before a direct item that starts with a delimiter, so output looks
        // like "[/A/B 1 0 R]". A reference always gets a space.
        if (i > 0 && !(item->ObjectType() == TPdfObjectType::otDirectObject && item->StartsWithDelimiter()))
            w.Add(' ');
        item->WriteTo(w);
    }
    w.Add(']');
}

// ---- dictionaries -----------------------------------------------------------

TPdfDictionaryElement::TPdfDictionaryElement(std::string key, TPdfObject* value, bool isInternal)
    : FKey(std::move(key)), FIsInternal(isInternal)
{
    if (!value)
        throw EPdfInvalidValue("TPdfDictionaryElement");
    // The element becomes the value's only owner; the key is also marked as held by this element.
    if (value->FHeldBy)
        throw EPdfInvalidOperation("TPdfDictionaryElement: the value belongs to another container");
    FValue.reset(value);
    value->FHeldBy = this;
    FKey.FHeldBy = this;
}

void TPdfDictionary::AddItem(std::string_view key, TPdfObject* value, bool internal)
{
    if (!value)
        throw EPdfInvalidValue("TPdfDictionaryElement");
    // An indirect value stays with its owner, and the dictionary keeps a new placeholder for it.
    if (value->ObjectType() == TPdfObjectType::otIndirectObject) {
        value = new TPdfVirtualObject(value->ObjectNumber());
    } else if (value->FHeldBy) {
        // its own entry keeps it; any other owner refuses to let it go
        for (const auto& e : FArray)
            if (e.get() == value->FHeldBy && e->Key() == key) {
                // Adding a value again under its own key only updates the internal flag.
                e->SetIsInternal(internal);
                return;
            }
        throw EPdfInvalidOperation("TPdfDictionary.AddItem: the value belongs to another entry or container");
    } else if (value->Holds(this)) {
        throw EPdfInvalidOperation("TPdfDictionary.AddItem: the value holds the dictionary");
    }
    // Removing first keeps keys unique, so a replaced key moves to the end of the write order.
    RemoveItem(key);
    FArray.push_back(std::make_unique<TPdfDictionaryElement>(std::string(key), value, internal));
}

bool TPdfDictionary::Holds(const TPdfObject* object) const
{
    if (object == this)
        return true;
    for (const auto& e : FArray)
        if (e->Value()->Holds(object))
            return true;
    return false;
}

void TPdfDictionary::AddItem(std::string_view key, std::string_view nameText)
{
    AddItem(key, new TPdfName(std::string(nameText)));
}

void TPdfDictionary::AddItem(std::string_view key, int value) { AddItem(key, new TPdfNumber(value)); }

void TPdfDictionary::AddItemText(std::string_view key, std::string value)
{
    AddItem(key, new TPdfText(std::move(value)));
}

void TPdfDictionary::AddItemTextUTF8(std::string_view key, std::string value)
{
    AddItem(key, new TPdfTextUTF8(std::move(value)));
}

void TPdfDictionary::AddItemTextString(std::string_view key, std::u16string_view value)
{
    AddItem(key, new TPdfTextString(value));
}

void TPdfDictionary::RemoveItem(std::string_view key)
{
    for (auto it = FArray.begin(); it != FArray.end(); ++it)
        if ((*it)->Key() == key) {
            FArray.erase(it);
            return;
        }
}

TPdfObject* TPdfDictionary::ValueByName(std::string_view key) const
{
    for (const auto& e : FArray)
        if (e->Key() == key) {
            TPdfObject* v = e->Value();
            if (v->ObjectType() == TPdfObjectType::otVirtualObject)
                return FObjectMgr ? FObjectMgr->GetObject(v->ObjectNumber()) : nullptr;
            return v;
        }
    return nullptr;
}

std::string TPdfDictionary::PdfTextValueByName(std::string_view key) const
{
    // Only a TPdfText or TPdfTextUTF8 value gives text; a missing key or any other type gives an
    // empty string.
    if (auto* t = ByName<TPdfText>(key))
        return t->Value();
    if (auto* t = ByName<TPdfTextUTF8>(key))
        return t->Value();
    return {};
}

std::string TPdfDictionary::PdfTextUTF8ValueByName(std::string_view key) const
{
    // The UTF-8 type is tried first, and the plain text type only after it.
    if (auto* t = ByName<TPdfTextUTF8>(key))
        return t->Value();
    return PdfTextValueByName(key);
}

std::u16string TPdfDictionary::PdfTextStringValueByName(std::string_view key) const
{
    return qul::UTF8ToUnicodeString(PdfTextUTF8ValueByName(key));
}

std::string TPdfDictionary::TypeOf() const
{
    if (auto* n = ByName<TPdfName>("Type"))
        return n->Value();
    return {};
}

void TPdfDictionary::WriteMerged(TPdfWrite& w, const TPdfDictionary* secondary)
{
    TPdfObject::WriteContent(w);
    w.Add("<<");
    for (const TPdfDictionary* d : {static_cast<const TPdfDictionary*>(this), secondary}) {
        if (!d)
            continue;
        for (const auto& e : d->FArray) {
            // Internal entries stay in memory but are never written to the file.
            if (e->IsInternal())
                continue;
            w.Add('/').AddEscapeName(e->Key());
            TPdfObject* v = e->Value();
            // Entries from this dictionary come first, then those from the secondary one, all
            // inside one "<<…>>".
            if (!(v->ObjectType() == TPdfObjectType::otDirectObject && v->StartsWithDelimiter()))
                w.Add(' ');
            v->WriteTo(w);
        }
    }
    w.Add(">>");
}

void TPdfDictionary::WriteContent(TPdfWrite& w) { WriteMerged(w, nullptr); }

// ---- streams ----------------------------------------------------------------

namespace {
// Level 7, zlib format. One deflate state per thread, reset between streams: starting
// a fresh one per page costs more than compressing the page.
std::string Deflate(const std::string& data)
{
    struct State {
        z_stream z{};
        bool ready = false;
        ~State()
        {
            // The deflate state is freed when the thread that used it ends.
            if (ready)
                deflateEnd(&z);
        }
    };
    // avail_in is a 32-bit uInt, so larger input goes through CompressStream instead of one call.
    if (data.size() > 0x7FFFFFFFu) { // beyond one deflate call
        std::ostringstream packed;
        qul::CompressStream(data.data(), data.size(), packed, 7, true);
        return packed.str();
    }
    thread_local State state;
    if (!state.ready) {
        // MAX_WBITS selects the zlib wrapper rather than raw deflate or gzip, with level 7 and
        // memory level 8.
        qul::CheckZlibResult(deflateInit2(&state.z, 7, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY), {Z_OK},
                             "CompressStream");
        state.ready = true;
    } else {
        // Resetting keeps the allocated memory and clears total_out for the next stream.
        deflateReset(&state.z);
    }
    // deflateBound is the worst-case output size, so one Z_FINISH call must finish; any other
    // result throws.
    std::string out(deflateBound(&state.z, uLong(data.size())), '\0');
    state.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    state.z.avail_in = uInt(data.size());
    state.z.next_out = reinterpret_cast<Bytef*>(out.data());
    state.z.avail_out = uInt(out.size());
    qul::CheckZlibResult(deflate(&state.z, Z_FINISH), {Z_STREAM_END}, "CompressStream");
    out.resize(state.z.total_out);
    return out;
}
} // namespace

TPdfStream::TPdfStream(TPdfDocument* aDoc, bool dontAddToFXref)
    : FDoc(aDoc), FAttributes(std::make_unique<TPdfDictionary>(aDoc ? aDoc->Xref() : nullptr)),
      FMemory(std::make_unique<TPdfMemoryStream>()), FWriter(std::make_unique<TPdfWrite>(aDoc, FMemory.get()))
{
    // Marking the attributes as held by the stream stops them from being added to another
    // container. Length 0 is replaced when the stream is written.
    FAttributes->FHeldBy = this;
    FAttributes->AddItem("Length", 0);
    if (!aDoc || aDoc->CompressionMethod() == TPdfCompressionMethod::cmFlateDecode)
        FFilter = "FlateDecode";
    if (aDoc && !dontAddToFXref)
        aDoc->Xref()->AddObject(this);
}

TPdfStream::~TPdfStream() = default;

bool TPdfStream::Holds(const TPdfObject* object) const
{
    const TPdfObject* attributes = FAttributes.get();
    // Checking the attributes stops the stream from being placed inside its own attribute
    // dictionary.
    return object == this || attributes->Holds(object);
}

void TPdfStream::WriteContent(TPdfWrite& w)
{
    TPdfObject::WriteContent(w);
    // Save flushes the writer into FMemory, and TakeData takes the bytes collected so far.
    FWriter->Save();
    std::string data = FMemory->TakeData();
    if (FFilter == "FlateDecode") {
        // Data under 100 bytes stays uncompressed. Clearing FFilter also keeps every later write
        // of this stream uncompressed.
        if (data.size() >= 100) {
            data = Deflate(data);
        } else {
            FFilter.clear();
        }
    }
    // Length is taken after compression; encryption works in place with the same size, so it stays
    // valid.
    FAttributes->AddItem("Length", int(data.size()));
    if (!FFilter.empty())
        FAttributes->AddItem("Filter", std::string_view(FFilter));
    FAttributes->WriteMerged(w, FSecondaryAttributes);
    if (!data.empty() && !FDoNotEncrypt && FDoc && FDoc->Encrypted())
        FDoc->EncryptBuffer(data.data(), data.data(), data.size());
    w.Add("\nstream\n").Add(data).Add("\nendstream");
    // A new writer over the emptied memory lets the stream be filled and written again.
    FWriter = std::make_unique<TPdfWrite>(FDoc, FMemory.get());
}

} // namespace qpdf
