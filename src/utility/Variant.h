#pragma once
// A tagged value with the type codes of the binary and JSON forms: numbers,
// booleans, dates, UTF-8 and UTF-16 texts and JSON documents.

#include "utility/TextWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qul {

enum : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varBoolean = 11,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 256,
    varUString = 258,
    // The document kind (a custom code above the platform's).
    DocVariantVType = 272,
};

class TDocVariantData;

class TVariant {
public:
    TVariant() = default;
    TVariant(const TVariant& other);
    TVariant(TVariant&& other) noexcept = default;
    TVariant& operator=(const TVariant& other);
    TVariant& operator=(TVariant&& other) noexcept = default;
    ~TVariant();

    static TVariant Null();
    static TVariant Integer(int32_t v) { return Make(varInteger, v); }
    static TVariant Int64(int64_t v) { return Make(varInt64, v); }
    static TVariant UInt64(uint64_t v) { return Make(varUInt64, int64_t(v)); }
    static TVariant Ordinal(uint16_t vtype, int64_t v) { return Make(vtype, v); }
    static TVariant Double(double v);
    static TVariant Single(float v);
    static TVariant Date(double v);
    static TVariant Currency(int64_t scaled) { return Make(varCurrency, scaled); }
    static TVariant Boolean(bool v) { return Make(varBoolean, v ? -1 : 0); }
    static TVariant UTF8(std::string_view text);
    // A UTF-8 text variant holding a shared copy (an interned text) instead of its own.
    static TVariant SharedUTF8(std::shared_ptr<const std::string> text);
    static TVariant Wide(std::u16string_view text, uint16_t vtype = varUString);
    static TVariant Doc(TDocVariantData doc);
    // A variant viewing a document it does not own, for as long as the document
    // lives; its copies are copies of the document as usual.
    static TVariant DocView(const TDocVariantData& doc);

    uint16_t VType() const { return fVType; }
    bool IsEmptyOrNull() const { return fVType <= varNull; }
    int64_t AsInt64Bits() const { return fBits; }
    double AsDouble() const;
    float AsSingle() const;
    const std::string& Text() const { return fShared ? *fShared : fText; }
    // The shared copy of a SharedUTF8 text, else nullptr.
    const std::shared_ptr<const std::string>& SharedText() const { return fShared; }
    const std::u16string& WideText() const { return fWide; }
    // The document, or nullptr.
    const TDocVariantData* DocPtr() const { return fDoc.get(); }
    TDocVariantData* DocPtr() { return fDoc.get(); }
    void Clear() { *this = TVariant(); }
    // Overwrites the bytes of an own UTF-8 text (not a shared one) with zeros.
    void WipeText();

private:
    friend void AssignVariantReference(const TVariant& source, TVariant& target);
    static TVariant Make(uint16_t vtype, int64_t bits);
    // Frees a document and the documents only it holds, level by level, so that
    // deep nesting does not recurse.
    static void ReleaseDocument(std::shared_ptr<TDocVariantData> doc);
    uint16_t fVType = varEmpty;
    int64_t fBits = 0; // integers, booleans, currency; float bits for floats and dates
    std::string fText;
    std::shared_ptr<const std::string> fShared; // instead of fText when set
    std::u16string fWide;
    std::shared_ptr<TDocVariantData> fDoc;
};

// Conversions.
bool VariantToInteger(const TVariant& v, int32_t& value);
bool VariantToInt64(const TVariant& v, int64_t& value);
bool VariantToDouble(const TVariant& v, double& value);
bool VariantToBoolean(const TVariant& v, bool& value);
std::string VariantToUTF8(const TVariant& v, bool* wasString = nullptr);
// target := a copy of source with UTF-16 texts as UTF-8 texts (documents by
// their own copy rule).
void AssignVariantValue(const TVariant& source, TVariant& target);
// target := source, a document shared instead of copied, so that edits through
// either reach the one document; simple values and texts (held by value) are
// copied.
void AssignVariantReference(const TVariant& source, TVariant& target);
// The variant emptied, whatever it held.
inline void ClearVariant(TVariant& v) { v.Clear(); }
// v becomes a UTF-8 text variant holding the text.
inline void UTF8TextToVariant(std::string_view text, TVariant& v) { v = TVariant::UTF8(text); }
bool IsVoidVariant(const TVariant& v);
int VariantCompare(const TVariant& a, const TVariant& b, bool caseInsensitive);

// JSON.
void AddVariant(TTextWriter& w, const TVariant& v, TTextWriterKind kind = TTextWriterKind::twJSONEscape);
std::string VariantToJSONText(const TVariant& v, TTextWriterKind kind = TTextWriterKind::twJSONEscape);
// The byte length of that text, counted without building it.
int64_t VariantJSONTextLength(const TVariant& v, TTextWriterKind kind = TTextWriterKind::twJSONEscape);
// varInt64 (integers of fewer than 20 characters), varCurrency (1 to 4 decimals),
// varDouble (allowDouble: exponents, long integers, more decimals) or varString.
uint16_t NumberTextKind(std::string_view text, bool allowDouble = false);
inline uint16_t NumberTextKindAllowDouble(std::string_view text) { return NumberTextKind(text, true); }
bool NumericTextToVariant(std::string_view text, TVariant& v, bool allowDouble = false);
bool UnquotedJSONToVariant(std::string_view text, TVariant& v, bool allowDouble = false);

// Binary form: type code (2 bytes) and payload. False (dest unchanged, length 0)
// when the JSON text of a custom kind cannot be written.
bool SaveVariantBinary(const TVariant& v, std::string& dest);
// The same form for savers that must not leave a value out: what stops the
// JSON text of a custom kind is raised (EQulException), nothing written.
void SaveVariantBinaryOrRaise(const TVariant& v, std::string& dest);
size_t VariantBinaryLength(const TVariant& v);
// Bounded by end; documentOptions 0 refuses custom codes. nullptr on failure.
const uint8_t* LoadVariantBinary(TVariant& v, const uint8_t* p, const uint8_t* end, uint16_t documentOptions);

// Hash seeded with the type code (empty 0, null 1).
uint32_t VariantHash(const TVariant& v, bool caseInsensitive);

} // namespace qul
