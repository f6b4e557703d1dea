/*
 * Implements TVariant's ownership rules and the free functions that convert, compare, hash and
 * serialize variants. A variant keeps one type code and raw 64-bit bits for numbers, booleans and
 * dates, plus separate slots for UTF-8 text, shared UTF-8 text, UTF-16 text and a JSON document
 * held by shared_ptr. Copies duplicate the document, while AssignVariantReference shares it.
 * AddVariant produces all JSON output, and the binary saver also uses it for kinds that have
 * neither a fixed nor a text payload. LoadVariantBinary reverses the binary form, and VariantHash
 * is kept in step with VariantCompare for texts and floats.
 */
#include "utility/Variant.h"

#include "utility/ArrayRoutines.h"
#include "utility/Crc.h"
#include "utility/DateTime.h"
#include "utility/DocVariant.h"
#include "utility/FloatText.h"
#include "utility/InvokeableVariant.h"
#include "utility/JsonSerializers.h"
#include "utility/NumberText.h"
#include "utility/QulException.h"
#include "utility/TextCompare.h"
#include "utility/Utf8.h"
#include "utility/VarInt.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace qul {

TVariant::TVariant(const TVariant& other)
    : fVType(other.fVType), fBits(other.fBits), fText(other.fText), fShared(other.fShared), fWide(other.fWide)
{
    // A document is deep-copied, so a copy never edits the source's document; this holds for a
    // DocView source too.
    if (other.fDoc)
        fDoc = std::make_shared<TDocVariantData>(*other.fDoc);
}

TVariant& TVariant::operator=(const TVariant& other)
{
    if (this != &other) {
        // The copy is made first and then moved in, so if copying the document throws, *this is
        // left as it was.
        TVariant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TVariant::~TVariant()
{
    // Only the last owner hands the document to the iterative release. A DocView has no owner and
    // a use_count of 0, so it is never freed here.
    if (fDoc && fDoc.use_count() == 1)
        ReleaseDocument(std::move(fDoc));
}

void TVariant::ReleaseDocument(std::shared_ptr<TDocVariantData> doc)
{
    std::vector<std::shared_ptr<TDocVariantData>> pending;
    for (;;) {
        // Child documents that only this document holds are moved out before doc is reset, so
        // destroying doc never recurses into them. They wait on the pending stack and are freed in
        // later rounds.
        if (!doc->VValue.Shared())
            for (TVariant& v : doc->VValue)
                if (v.fDoc && v.fDoc.use_count() == 1)
                    pending.push_back(std::move(v.fDoc));
        doc.reset();
        if (pending.empty())
            return;
        doc = std::move(pending.back());
        pending.pop_back();
    }
}

void TVariant::WipeText()
{
    if (fVType != varString || fShared)
        return;
    // The writes go through volatile so the zeroing is not optimized away as dead stores.
    volatile char* p = fText.data();
    for (size_t i = 0; i < fText.size(); ++i)
        p[i] = 0;
}

TVariant TVariant::Make(uint16_t vtype, int64_t bits)
{
    TVariant v;
    v.fVType = vtype;
    v.fBits = bits;
    return v;
}

TVariant TVariant::Null()
{
    return Make(varNull, 0);
}

TVariant TVariant::Double(double v)
{
    return Make(varDouble, std::bit_cast<int64_t>(v));
}

TVariant TVariant::Single(float v)
{
    // The float bits widen sign-extended into fBits, and AsSingle truncates them back to 32 bits.
    return Make(varSingle, std::bit_cast<int32_t>(v));
}

TVariant TVariant::Date(double v)
{
    return Make(varDate, std::bit_cast<int64_t>(v));
}

TVariant TVariant::UTF8(std::string_view text)
{
    TVariant v = Make(varString, 0);
    v.fText = text;
    return v;
}

TVariant TVariant::SharedUTF8(std::shared_ptr<const std::string> text)
{
    TVariant v = Make(varString, 0);
    v.fShared = std::move(text);
    return v;
}

TVariant TVariant::Wide(std::u16string_view text, uint16_t vtype)
{
    TVariant v = Make(vtype, 0);
    v.fWide = text;
    return v;
}

TVariant TVariant::Doc(TDocVariantData doc)
{
    TVariant v = Make(DocVariantVType, 0);
    v.fDoc = std::make_shared<TDocVariantData>(std::move(doc));
    return v;
}

TVariant TVariant::DocView(const TDocVariantData& doc)
{
    TVariant v = Make(DocVariantVType, 0);
    // This uses the aliasing constructor with an empty owner: the pointer is stored, but nothing
    // owns or frees it.
    v.fDoc = std::shared_ptr<TDocVariantData>(std::shared_ptr<TDocVariantData>(), const_cast<TDocVariantData*>(&doc));
    return v;
}

double TVariant::AsDouble() const
{
    return std::bit_cast<double>(fBits);
}

float TVariant::AsSingle() const
{
    return std::bit_cast<float>(int32_t(fBits));
}

namespace {

bool IsIntegerKind(uint16_t t)
{
    return t == varSmallint || t == varInteger || t == varShortInt || t == varByte || t == varWord ||
           t == varLongWord || t == varInt64 || t == varUInt64;
}

} // namespace

bool VariantToInt64(const TVariant& v, int64_t& value)
{
    // Empty and null read as 0, and Boolean true (stored as -1) reads as 1. Floats, dates,
    // currency and texts fail.
    switch (v.VType()) {
    case varEmpty:
    case varNull: value = 0; return true;
    case varBoolean: value = v.AsInt64Bits() != 0; return true;
    case varUInt64:
        // A UInt64 above INT64_MAX has negative bits and cannot be returned as int64_t.
        if (v.AsInt64Bits() < 0)
            return false;
        value = v.AsInt64Bits();
        return true;
    default:
        if (!IsIntegerKind(v.VType()))
            return false;
        value = v.AsInt64Bits();
        return true;
    }
}

bool VariantToInteger(const TVariant& v, int32_t& value)
{
    int64_t i;
    if (!VariantToInt64(v, i) || i < INT32_MIN || i > INT32_MAX)
        return false;
    value = int32_t(i);
    return true;
}

bool VariantToDouble(const TVariant& v, double& value)
{
    switch (v.VType()) {
    case varSingle: value = v.AsSingle(); return true;
    case varDouble:
    case varDate: value = v.AsDouble(); return true;
    // Currency is a fixed-point count of ten-thousandths, so 15000 gives 1.5.
    case varCurrency: value = double(v.AsInt64Bits()) / 10000; return true;
    default: {
        int64_t i;
        if (!VariantToInt64(v, i))
            return false;
        value = v.VType() == varUInt64 ? double(uint64_t(v.AsInt64Bits())) : double(i);
        return true;
    }
    }
}

bool VariantToBoolean(const TVariant& v, bool& value)
{
    switch (v.VType()) {
    case varBoolean: value = v.AsInt64Bits() != 0; return true;
    // An integer counts as true only when it is exactly 1; other numeric kinds, such as Int64 or
    // Double, are not converted.
    case varInteger: value = v.AsInt64Bits() == 1; return true;
    // A text is true only when it matches "true" through SameIdentifier; any other text yields
    // false, yet the call still succeeds.
    case varString: value = SameIdentifier(v.Text(), "true"); return true;
    case varOleStr:
    case varUString: value = SameIdentifier(UnicodeToUTF8(v.WideText()), "true"); return true;
    default: return false;
    }
}

std::string VariantToUTF8(const TVariant& v, bool* wasString)
{
    // wasString is set only for kinds whose text needs quoting in JSON: dates and texts.
    if (wasString)
        *wasString = false;
    const int64_t bits = v.AsInt64Bits();
    switch (v.VType()) {
    case varEmpty:
    case varNull: return "null";
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varInt64: return Int64ToUTF8Text(bits);
    case varByte:
    case varWord:
    case varLongWord: return CardinalToUTF8Text(uint32_t(bits));
    case varUInt64: return UInt64ToUTF8Text(uint64_t(bits));
    case varSingle: return ExtendedToUTF8Text(v.AsSingle(), SinglePrecision);
    case varDouble: return DoubleToUTF8Text(v.AsDouble());
    case varCurrency: return CurrencyToUTF8Text(bits);
    case varDate:
        if (wasString)
            *wasString = true;
        return DateTimeToIsoTextAuto(v.AsDouble(), 'T', false);
    case varBoolean: return bits ? "1" : "0";
    case varOleStr:
    case varUString:
        if (wasString)
            *wasString = true;
        return UnicodeToUTF8(v.WideText());
    case varString:
        if (wasString)
            *wasString = true;
        return v.Text();
    // Documents and custom kinds come out as their JSON text.
    default: return VariantToJSONText(v);
    }
}

void AssignVariantValue(const TVariant& source, TVariant& target)
{
    // UTF-16 texts are converted, so the target holds UTF-8 text for them; everything else goes
    // through the copying assignment, documents included.
    if (source.VType() == varOleStr || source.VType() == varUString)
        target = TVariant::UTF8(UnicodeToUTF8(source.WideText()));
    else
        target = source;
}

void AssignVariantReference(const TVariant& source, TVariant& target)
{
    if (&source == &target)
        return;
    if (!source.fDoc) {
        target = source;
        return;
    }
    // The temporary is built with only the type code and the document pointer, then moved in.
    // Moving keeps the shared_ptr, whereas copy assignment would deep-copy the document.
    TVariant shared;
    shared.fVType = source.fVType;
    shared.fDoc = source.fDoc;
    target = std::move(shared);
}

bool IsVoidVariant(const TVariant& v)
{
    switch (v.VType()) {
    case varEmpty:
    case varNull: return true;
    case varDate:
    // A date of 0 and a false boolean count as void; numbers never do, not even 0.
    case varBoolean: return v.AsInt64Bits() == 0;
    case varString: return v.Text().empty();
    case varOleStr:
    case varUString: return v.WideText().empty();
    case DocVariantVType: return v.DocPtr()->Count() == 0;
    default: return false;
    }
}

namespace {

// Gives a three-way result for any ordered type without subtracting, so comparisons cannot
// overflow.
int Sign(auto a, auto b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int CompareAsText(const TVariant& a, const TVariant& b, bool caseInsensitive)
{
    const std::string ta = VariantToUTF8(a), tb = VariantToUTF8(b);
    // Both sides go through VariantToUTF8 first, so booleans compare as "0" or "1" and documents
    // by their JSON text.
    return caseInsensitive ? StrICompA(ta.c_str(), tb.c_str()) : StrCompA(ta.c_str(), tb.c_str());
}

// Code units below 256 through AsciiUpperTable, others as they are.
int CompareWideAsciiI(const std::u16string& a, const std::u16string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned x = a[i] < 256 ? AsciiUpperTable[a[i]] : a[i];
        const unsigned y = b[i] < 256 ? AsciiUpperTable[b[i]] : b[i];
        if (x != y)
            return int(x) - int(y);
    }
    // When one text is a prefix of the other, the shorter one sorts first.
    return Sign(a.size(), b.size());
}

bool IsNumericKind(uint16_t t)
{
    return IsIntegerKind(t) || t == varSingle || t == varDouble || t == varDate || t == varCurrency ||
           t == varBoolean;
}

// An integer kind's value (Boolean as 0 or 1); UInt64 values above the signed
// range are flagged, their bits kept.
struct IntegerValue {
    int64_t Value = 0;
    bool AboveInt64 = false;
};
bool AsInteger(const TVariant& v, IntegerValue& out)
{
    const uint16_t t = v.VType();
    if (t == varBoolean) {
        out.Value = v.AsInt64Bits() != 0;
        return true;
    }
    if (!IsIntegerKind(t))
        return false;
    out.Value = v.AsInt64Bits();
    // UInt64 values with the top bit set are negative as int64_t; the flag lets them sort above
    // every signed value.
    out.AboveInt64 = t == varUInt64 && out.Value < 0;
    return true;
}

double NumberAsDouble(const TVariant& v)
{
    switch (v.VType()) {
    // Booleans count as 1 or 0 here, not as their stored -1.
    case varBoolean: return v.AsInt64Bits() ? 1 : 0;
    case varUInt64: return double(uint64_t(v.AsInt64Bits()));
    default: {
        double d = 0;
        VariantToDouble(v, d);
        return d;
    }
    }
}

} // namespace

int VariantCompare(const TVariant& a, const TVariant& b, bool caseInsensitive)
{
    const uint16_t ta = a.VType(), tb = b.VType();
    // Empty and null equal each other and sort before everything else: (null, 5) gives 0 - 1 = -1.
    if (a.IsEmptyOrNull() || b.IsEmptyOrNull())
        return int(!a.IsEmptyOrNull()) - int(!b.IsEmptyOrNull());
    if (ta == tb) {
        switch (ta) {
        // UInt64 values compare their bits as unsigned, so values past INT64_MAX order correctly.
        case varUInt64: return Sign(uint64_t(a.AsInt64Bits()), uint64_t(b.AsInt64Bits()));
        case varSingle:
        case varDouble:
        case varDate: {
            // Same-kind floats and dates compare as doubles, and a NaN on either side gives 0.
            double x, y;
            VariantToDouble(a, x);
            VariantToDouble(b, y);
            return Sign(x, y);
        }
        // Texts compare whole, so that equal texts are those VariantHash hashes alike;
        // without case only ASCII letters fold, as in the hash.
        case varOleStr:
        case varUString:
            return caseInsensitive ? CompareWideAsciiI(a.WideText(), b.WideText())
                                   : Sign(a.WideText(), b.WideText());
        case varString:
            return caseInsensitive ? StrICompA(std::string_view(a.Text()), std::string_view(b.Text()))
                                   : StrCompA(std::string_view(a.Text()), std::string_view(b.Text()));
        default:
            if (IsIntegerKind(ta) || ta == varCurrency || ta == varBoolean) {
                const int r = Sign(a.AsInt64Bits(), b.AsInt64Bits());
                // Without the negation true (-1) would sort before false (0); with it, false sorts
                // first.
                return ta == varBoolean ? -r : r; // true is stored as -1
            }
            // Same-kind values with no rule above, such as documents, compare by their text.
            return CompareAsText(a, b, caseInsensitive);
        }
    }
    if (IsNumericKind(ta) && IsNumericKind(tb)) {
        IntegerValue x, y;
        if (AsInteger(a, x) && AsInteger(b, y)) {
            // If only one side exceeds INT64_MAX, that side is the greater; if both do, their
            // unsigned bits decide.
            if (x.AboveInt64 || y.AboveInt64)
                return x.AboveInt64 && y.AboveInt64 ? Sign(uint64_t(x.Value), uint64_t(y.Value))
                                                    : int(x.AboveInt64) - int(y.AboveInt64);
            return Sign(x.Value, y.Value);
        }
        // Any float, date or currency on either side sends both through doubles, so Integer 2 and
        // Double 2.0 compare equal.
        return Sign(NumberAsDouble(a), NumberAsDouble(b));
    }
    // Mixed kinds that are not both numeric, such as a number against a text, compare as text: 10
    // against "9" compares "10" with "9" and sorts first.
    return CompareAsText(a, b, caseInsensitive);
}

// ---- JSON

void AddVariant(TTextWriter& w, const TVariant& v, TTextWriterKind kind)
{
    const int64_t bits = v.AsInt64Bits();
    switch (v.VType()) {
    case varEmpty:
    case varNull: w.AddNoJSONEscape("null"); break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varInt64: w.Add(bits); break;
    case varByte:
    case varWord:
    // Byte, Word and LongWord are taken as uint32_t, so their values never print negative.
    case varLongWord: w.AddQ(uint32_t(bits)); break;
    case varUInt64: w.AddQ(uint64_t(bits)); break;
    case varSingle: w.AddSingle(v.AsSingle()); break;
    case varDouble: w.AddDouble(v.AsDouble()); break;
    case varCurrency: w.AddCurr64(bits); break;
    case varDate: w.AddDateTime(v.AsDouble(), 'T', '"'); break;
    case varBoolean: w.AddBoolean(bits != 0); break;
    case varOleStr:
    case varUString:
        // Only JSON-escaping output adds quotes; any other writer kind gets the converted UTF-8
        // text under that kind's rules.
        if (kind == TTextWriterKind::twJSONEscape) {
            w.Add('"');
            w.AddJSONEscapeW(v.WideText());
            w.Add('"');
        } else {
            w.Add(UnicodeToUTF8(v.WideText()), kind);
        }
        break;
    case varString:
        if (kind == TTextWriterKind::twJSONEscape) {
            // Also after the Base64 magic: a Base64 payload comes out unchanged,
            // anything else must not break the JSON around it.
            w.Add('"');
            w.AddJSONEscape(v.Text());
            w.Add('"');
        } else {
            w.Add(v.Text(), kind);
        }
        break;
    case DocVariantVType: v.DocPtr()->WriteJSON(w); break;
    default:
        // Registered custom kinds write themselves, else through the registry.
        if (const auto* type = FindCustomVariantType(v.VType()))
            type->ToJSON(w, v, kind);
        else if (GlobalJSONParsers().VariantSearch(v.VType()) >= 0)
            GlobalJSONParsers().VariantWrite(v.VType(), w, kind, v);
        else
            throw EQulException(FormatUTF8("TTextWriter.AddVariant VType=%", {int(v.VType())}));
    }
}

std::string VariantToJSONText(const TVariant& v, TTextWriterKind kind)
{
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, TTextWriter::StackBufferSize);
    AddVariant(w, v, kind);
    return w.Text();
}

int64_t VariantJSONTextLength(const TVariant& v, TTextWriterKind kind)
{
    TFakeWriterStream counter;
    TTextWriter w(&counter, TTextWriter::StackBufferSize);
    AddVariant(w, v, kind);
    return w.TextLength();
}

uint16_t NumberTextKind(std::string_view t, bool allowDouble)
{
    size_t i = 0;
    // Classifies JSON-style number text without converting it: "12" is varInt64, "12.345" is
    // varCurrency, "1e5" is varDouble only with allowDouble, and anything malformed is varString.
    if (t.empty())
        return varString;
    if (t[0] == '-')
        ++i;
    if (i >= t.size() || t[i] < '0' || t[i] > '9')
        return varString;
    // A leading zero may only stand alone or come before a decimal point, so "05" and "0e5" are
    // text while "0" and "0.5" pass.
    if (t[i] == '0' && i + 1 < t.size() && t[i + 1] != '.')
        return varString;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    const size_t intLen = i; // with the sign
    if (i == t.size())
        return intLen < 20 ? varInt64 : (allowDouble ? varDouble : varString);
    if (t[i] == '.') {
        size_t d = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        const size_t decimals = i - d;
        if (decimals == 0)
            return varString;
        if (i == t.size())
            return decimals <= 4 ? varCurrency : (allowDouble ? varDouble : varString);
    }
    if (!allowDouble || (t[i] | 0x20) != 'e')
        return varString;
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    const size_t e = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    // The exponent must end the text and have 1 to 3 digits; "1e400" passes this check but fails
    // the range check below.
    if (i != t.size() || i == e || i - e > 3)
        return varString;
    int exponent = 0;
    for (size_t d = e; d < i; ++d)
        exponent = exponent * 10 + (t[d] - '0');
    if (negative)
        exponent = -exponent;
    return exponent >= -323 && exponent <= 307 ? varDouble : varString;
}

bool NumericTextToVariant(std::string_view text, TVariant& v, bool allowDouble)
{
    const std::string t(text);
    switch (NumberTextKind(text, allowDouble)) {
    case varCurrency: {
        const size_t dot = t.find('.');
        // Reads the whole part and up to four fractional digits, padded. "-1.5" gives whole -1 and
        // frac "5000", and the sign from t[0] makes -10000 - 5000 = -15000. "-0.5" still gets
        // -5000 because the sign comes from the text, not from whole.
        int64_t whole = std::strtoll(t.substr(0, dot).c_str(), nullptr, 10);
        std::string frac = t.substr(dot + 1);
        frac.resize(4, '0');
        const int64_t f = std::strtoll(frac.c_str(), nullptr, 10);
        int64_t scaled;
        if (__builtin_mul_overflow(whole, 10000, &scaled) ||
            __builtin_add_overflow(scaled, t[0] == '-' ? -f : f, &scaled)) {
            // Beyond the currency range: a double when allowed, else not a number.
            if (!allowDouble)
                return false;
            v = TVariant::Double(std::strtod(t.c_str(), nullptr));
            return true;
        }
        v = TVariant::Currency(scaled);
        return true;
    }
    case varInt64: {
        // errno is cleared first because strtoll only sets it on overflow.
        errno = 0;
        const long long i = std::strtoll(t.c_str(), nullptr, 10);
        if (errno == ERANGE) {
            if (!allowDouble)
                return false;
            v = TVariant::Double(std::strtod(t.c_str(), nullptr));
            return true;
        }
        v = i >= INT32_MIN && i <= INT32_MAX ? TVariant::Integer(int32_t(i)) : TVariant::Int64(i);
        return true;
    }
    case varDouble: {
        char* end;
        const double d = std::strtod(t.c_str(), &end);
        // Text that strtod did not consume completely is rejected.
        if (*end)
            return false;
        v = TVariant::Double(d);
        return true;
    }
    default: return false;
    }
}

bool UnquotedJSONToVariant(std::string_view text, TVariant& v, bool allowDouble)
{
    // Leading control characters and spaces are skipped, so an empty or blank text then reads as
    // null.
    while (!text.empty() && uint8_t(text.front()) < 33)
        text.remove_prefix(1);
    auto word = [&](std::string_view w) {
        // A keyword must end the text or be followed by whitespace, a comma or a closing bracket,
        // so "nullx" falls through to the numeric parse and fails.
        return text.starts_with(w) &&
               (text.size() == w.size() || std::string_view("\t\n\r ,]}").find(text[w.size()]) != std::string_view::npos);
    };
    if (text.empty() || word("null")) {
        v = TVariant::Null();
        return true;
    }
    if (word("false") || word("true")) {
        v = TVariant::Boolean(text[0] == 't');
        return true;
    }
    return NumericTextToVariant(text, v, allowDouble);
}

// ---- binary form

namespace {

// Gives the payload bytes of each fixed-size kind; 0 marks kinds stored as a length-prefixed
// string, or with no payload at all for empty and null.
size_t FixedPayload(uint16_t t)
{
    switch (t) {
    case varShortInt:
    case varByte: return 1;
    case varSmallint:
    case varBoolean:
    case varWord: return 2;
    case varInteger:
    case varSingle:
    case varLongWord: return 4;
    case varDouble:
    case varCurrency:
    case varDate:
    case varInt64:
    case varUInt64: return 8;
    default: return 0;
    }
}

// Writes UTF-16 code units as little-endian byte pairs, the layout LoadVariantBinary reads back.
std::string WideBytes(const std::u16string& w)
{
    std::string s(w.size() * 2, '\0');
    for (size_t i = 0; i < w.size(); ++i)
        s[2 * i] = char(w[i] & 0xFF), s[2 * i + 1] = char(w[i] >> 8);
    return s;
}

void AppendVariantBinary(const TVariant& v, std::string& dest)
{
    const uint16_t t = v.VType();
    // Fixed kinds write the 2-byte type code, then the low n bytes of fBits; varInteger 5 gives
    // code 3 followed by 05 00 00 00.
    if (const size_t n = FixedPayload(t)) {
        AppendRaw(t, dest);
        const int64_t bits = v.AsInt64Bits();
        dest.append(reinterpret_cast<const char*>(&bits), n); // little-endian low bytes
        return;
    }
    switch (t) {
    case varEmpty:
    case varNull: AppendRaw(t, dest); return;
    case varOleStr:
    // UTF-16 texts keep their own kind code and store 2 bytes per code unit.
    case varUString: AppendRaw(t, dest); AppendVarString(WideBytes(v.WideText()), dest); return;
    case varString: AppendRaw(t, dest); AppendVarString(v.Text(), dest); return;
    default: {
        const std::string json = VariantToJSONText(v); // may raise before anything is written
        AppendRaw(t, dest);
        AppendVarString(json, dest);
        return;
    }
    }
}

} // namespace

void SaveVariantBinaryOrRaise(const TVariant& v, std::string& dest)
{
    // Exceptions from AddVariant propagate, and dest is unchanged because the type code is written
    // only after the JSON text exists.
    AppendVariantBinary(v, dest);
}

bool SaveVariantBinary(const TVariant& v, std::string& dest)
{
    try {
        AppendVariantBinary(v, dest);
    } catch (const EQulException&) {
        return false; // reported to the caller, nothing written
    }
    return true;
}

size_t VariantBinaryLength(const TVariant& v)
{
    std::string s;
    // The value is encoded into a scratch string just to measure it; 0 means it cannot be saved.
    return SaveVariantBinary(v, s) ? s.size() : 0;
}

const uint8_t* LoadVariantBinary(TVariant& v, const uint8_t* p, const uint8_t* end, uint16_t documentOptions)
{
    // v is cleared first, so failures before any value is built leave it empty.
    v.Clear();
    if (!p || end - p < 2)
        return nullptr;
    uint16_t t;
    std::memcpy(&t, p, 2);
    p += 2;
    if (const size_t n = FixedPayload(t)) {
        // The fixed length is checked against the buffer before any byte is copied.
        if (size_t(end - p) < n)
            return nullptr;
        int64_t bits = 0;
        std::memcpy(&bits, p, n);
        // Fixed payloads are read into a zeroed int64_t and sign-extended only for signed kinds,
        // so the loaded bits match what the factories store. ShortInt -1 saved as FF reads back as
        // -1, Boolean true saved as FF FF reads back as -1, and Byte FF stays 255.
        if (n == 1 && t == varShortInt)
            bits = int8_t(bits);
        else if (n == 2 && (t == varSmallint || t == varBoolean))
            bits = int16_t(bits);
        else if (n == 4 && (t == varInteger || t == varSingle))
            bits = int32_t(bits);
        v = TVariant::Ordinal(t, bits);
        return p + n;
    }
    // Codes 0 and 1 carry no payload, and empty needs no assignment because v was cleared.
    if (t <= varNull) {
        if (t == varNull)
            v = TVariant::Null();
        return p;
    }
    std::string s;
    if (!ReadVarString(p, end, s))
        return nullptr;
    if (t == varString) {
        v = TVariant::UTF8(s);
    } else if (t == varOleStr || t == varUString) {
        // The halving drops an odd trailing byte.
        std::u16string w(s.size() / 2, u'\0');
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = char16_t(uint8_t(s[2 * i]) | uint8_t(s[2 * i + 1]) << 8);
        v = TVariant::Wide(w, t);
    } else {
        // Other codes hold JSON text, which is parsed only when the caller passes documentOptions.
        if (!documentOptions)
            return nullptr;
        try {
            if (!JSONToAnyVariant(v, s.data(), nullptr, documentOptions, false))
                return nullptr;
        } catch (const EQulException&) {
            v.Clear();
            return nullptr; // a custom kind refused its text: the load fails
        }
    }
    return p;
}

uint32_t VariantHash(const TVariant& v, bool caseInsensitive)
{
    const uint16_t t = v.VType();
    if (t <= varNull)
        return t;
    if (const size_t n = FixedPayload(t)) {
        int64_t bits = v.AsInt64Bits();
        // Values that compare equal hash the same: -0 as 0, every NaN as one NaN.
        if (t == varDouble || t == varDate) {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (d == 0 || std::isnan(d)) {
                d = d == 0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
                std::memcpy(&bits, &d, sizeof d);
            }
        } else if (t == varSingle) {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            if (f == 0 || std::isnan(f)) {
                f = f == 0 ? 0.0f : std::numeric_limits<float>::quiet_NaN();
                std::memcpy(&bits, &f, sizeof f);
            }
        }
        // Only the n payload bytes are hashed, the same bytes the binary form saves.
        return DefaultHasher(t, &bits, n);
    }
    // UTF-16 texts, documents and custom kinds hash their VariantToUTF8 text, so a document hashes
    // its JSON.
    std::string text = t == varString ? v.Text() : VariantToUTF8(v);
    if (caseInsensitive) {
        // Without case only the first 248 bytes are hashed, so texts that differ only past that
        // point hash alike, and texts that compare equal still hash equal.
        text.resize(std::min<size_t>(text.size(), 248));
        UpperCaseInPlace(text);
    }
    return DefaultHasher(t, text.data(), text.size());
}

} // namespace qul
