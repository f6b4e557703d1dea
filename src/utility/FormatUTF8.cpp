/*
 * Builds texts from templates in which each "%" takes the next argument's text and, in the
 * parameter form, each "?" takes a parameter quoted in SQL or JSON style. CutIntoPieces walks the
 * template once and turns literal runs and argument texts into pieces, using ArgumentText to
 * render a TVarRec by kind. Join then concatenates the pieces, wrapping those flagged in a
 * parallel vector as ":(...):". The file also converts arguments and variants to 64-bit integers
 * with half-to-even rounding, and quotes and unquotes SQL and JSON strings.
 */
#include "utility/FormatUTF8.h"

#include "utility/FloatText.h"
#include "utility/NumberText.h"
#include "utility/Persistent.h"
#include "utility/QulException.h"
#include "utility/Utf8.h"
#include "utility/Variant.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qul {

namespace {

// FormatUTF8 without parameters refuses this many arguments or more.
constexpr size_t kMaxArgs = 32;
// Only parameter pieces at an index below this are wrapped as ":(...):", and a parameter template
// that yields more pieces than this throws.
constexpr size_t kMaxInlinedPieces = 256;

// Fills sizeof(uintptr_t)*2 digits from the right, one nibble per step, so the text is
// zero-padded; on a 64-bit target, 0x1F becomes sixteen digits ending in "1F".
std::string PointerText(const void* p, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    auto value = reinterpret_cast<uintptr_t>(p);
    std::string out(sizeof(uintptr_t) * 2, '0');
    for (size_t i = out.size(); i-- > 0; value >>= 4)
        out[i] = digits[value & 15];
    return out;
}

// Template pieces write pointers in lower case and integer variants (empty and null
// among them) as numbers; the whole-argument text writes pointers in upper case and
// every variant through VariantToUTF8.
enum class ArgumentForm { Piece, Whole };

// Renders one argument by kind. When isString is given, it is set false for the numeric kinds, and
// for variants by the conversion that renders them; that flag decides quoting for "?" parameters.
std::string ArgumentText(const TVarRec& arg, ArgumentForm form, bool* isString)
{
    using K = TVarRec::Kind;
    const K kind = arg.VType();
    const bool upperPointer = form == ArgumentForm::Whole;
    if (isString)
        *isString = !(kind == K::Integer || kind == K::Boolean || kind == K::Extended ||
                      kind == K::Currency || kind == K::Int64 || kind == K::QWord);
    if (kind == K::Variant) {
        int64_t value = 0;
        // In Piece form, a variant that VariantToInt64 accepts prints as a plain integer and
        // counts as a number.
        if (form == ArgumentForm::Piece && VariantToInt64(*arg.VariantValue(), value)) {
            if (isString)
                *isString = false;
            return Int64ToUTF8Text(value);
        }
        return VariantToUTF8(*arg.VariantValue(), isString);
    }
    switch (kind) {
    case K::Integer:
        return IntegerToUTF8Text(int32_t(arg.IntValue()));
    case K::Boolean:
        // Booleans print as digits, not words.
        return arg.IntValue() ? "1" : "0";
    case K::Char:
        return std::string(1, char(arg.IntValue()));
    case K::Extended:
        return ExtendedToUTF8Text(arg.FloatValue(), DoublePrecision);
    case K::Pointer:
        return PointerText(arg.PointerValue(), upperPointer);
    case K::Object:
        return arg.ObjectValue() ? std::string(arg.ObjectValue()->ClassName()) : std::string();
    case K::PChar:
        // Cut at the first NUL byte, where a C string would end.
        return std::string(arg.Text().substr(0, arg.Text().find('\0')));
    case K::WideChar: {
        const char16_t unit = char16_t(arg.IntValue());
        return UnicodeToUTF8(std::u16string_view(&unit, 1));
    }
    case K::WideText:
        return UnicodeToUTF8(arg.WideText());
    case K::UTF8:
        return std::string(arg.Text());
    case K::Currency:
        // The raw ten-thousandths value goes to CurrencyToUTF8Text.
        return CurrencyToUTF8Text(arg.IntValue());
    case K::Int64:
        return Int64ToUTF8Text(arg.IntValue());
    case K::QWord:
        // The stored bits are read as unsigned, so an IntValue of -1 prints as
        // 18446744073709551615.
        return UInt64ToUTF8Text(uint64_t(arg.IntValue()));
    case K::Variant:
        break; // above
    }
    return {};
}

// Appends the JSON-escaped bytes of text.
void AddJSONEscaped(std::string& out, std::string_view text)
{
    static const char* const hex = "0123456789ABCDEF";
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // A NUL byte ends the text even inside a longer view.
        if (b == 0)
            break;
        switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        default:
            if (b < 32) {
                out += "\\u00";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += c;
            }
        }
    }
}

// Cuts the template at "%" (and at "?" when `params` is given) into pieces.
std::vector<std::string> CutIntoPieces(std::string_view format, TVarRecs args, const TVarRecs* params,
                                       bool json, std::vector<bool>* inlined)
{
    // a counts used arguments and q used parameters; each advances only at its own mark.
    std::vector<std::string> pieces;
    size_t a = 0;
    size_t q = 0;
    size_t i = 0;
    auto isMark = [&](char c) { return c == '%' || (params && c == '?'); };
    while (i < format.size()) {
        size_t j = i;
        while (j < format.size() && !isMark(format[j]))
            ++j;
        // An empty literal run, as between two adjacent marks, adds no piece.
        if (j > i)
            pieces.emplace_back(format.substr(i, j - i));
        if (j >= format.size())
            break;
        const char mark = format[j];
        i = j + 1;
        const bool exhausted = mark == '%' ? a >= args.size() : q >= params->size();
        // Once the list for this mark runs out, the mark is dropped and everything after it, later
        // marks included, is copied as one literal piece: "a%b?c" with no arguments gives "a" and
        // "b?c".
        if (exhausted) {
            if (i < format.size())
                pieces.emplace_back(format.substr(i));
            break;
        }
        if (mark == '%') {
            std::string text =
                ArgumentText(args[a++], params ? ArgumentForm::Whole : ArgumentForm::Piece, nullptr);
            // With parameters present, arguments print pointers in upper case; an argument with
            // empty text adds no piece.
            if (!text.empty())
                pieces.push_back(std::move(text));
            continue;
        }
        bool isString = false;
        const TVarRec& param = (*params)[q++];
        if (json && param.VType() == TVarRec::Kind::Variant) { // its JSON, unquoted
            pieces.push_back(VariantToJSONText(*param.VariantValue()));
            continue;
        }
        std::string text = ArgumentText(param, ArgumentForm::Whole, &isString);
        if (json) {
            pieces.push_back(isString ? QuoteJSONText(text) : std::move(text));
        } else {
            // Strings take single quotes with inner quotes doubled. The flag vector grows to this
            // piece's index, leaving earlier literal and argument pieces unflagged, and only an
            // index below kMaxInlinedPieces is flagged.
            pieces.push_back(isString ? QuoteText(text) : std::move(text));
            inlined->resize(pieces.size());
            (*inlined)[pieces.size() - 1] = pieces.size() - 1 < kMaxInlinedPieces;
        }
    }
    return pieces;
}

// Reserves the exact length first, counting four bytes for each wrapped piece. Pieces past the end
// of inlined are never wrapped, so an empty vector joins plainly; {"id=", "'x'"} with flags
// {false, true} gives "id=:('x'):".
std::string Join(const std::vector<std::string>& pieces, const std::vector<bool>& inlined)
{
    size_t total = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        total += pieces[i].size() + (i < inlined.size() && inlined[i] ? 4 : 0);
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const bool wrap = i < inlined.size() && inlined[i];
        if (wrap)
            out += ":(";
        out += pieces[i];
        if (wrap)
            out += "):";
    }
    return out;
}

} // namespace

std::string ArgumentToUTF8(const TVarRec& arg, bool* isString)
{
    // Whole form: pointers in upper case, and every variant through VariantToUTF8.
    return ArgumentText(arg, ArgumentForm::Whole, isString);
}

namespace {

// A whole double in the Int64 range, rounded half to even; false beyond it.
bool RoundedToInt64(double d, int64_t& value)
{
    const double r = std::nearbyint(d); // the default rounding: half to even
    // 2^63 itself is excluded because it does not fit in int64_t, and a NaN fails both
    // comparisons. Under this rounding, 2.5 gives 2 and 3.5 gives 4.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return false; // NaN and values beyond the range
    value = int64_t(r);
    return true;
}

} // namespace

bool VariantToInt64Converted(const TVariant& v, int64_t& value)
{
    switch (v.VType()) {
    case varNull: return false;
    case varBoolean: value = v.AsInt64Bits() != 0 ? -1 : 0; return true;
    case varSingle: return RoundedToInt64(v.AsSingle(), value);
    case varDouble:
    case varDate: return RoundedToInt64(v.AsDouble(), value);
    case varCurrency: {
        // Ten-thousandths to units, half to even.
        const int64_t c = v.AsInt64Bits();
        // Division truncates toward zero, so q and r share the sign of c. A remainder of exactly
        // half moves q away from zero only when q is odd: 25000 gives 2, 35000 gives 4, and -15000
        // gives q -1, r -5000 and then -2.
        int64_t q = c / 10000;
        const int64_t r = c % 10000;
        const int64_t twice = 2 * (r < 0 ? -r : r);
        if (twice > 10000 || (twice == 10000 && q % 2 != 0))
            q += r < 0 ? -1 : 1;
        value = q;
        return true;
    }
    case varString:
    case varOleStr:
    case varUString: {
        const std::string text = v.VType() == varString ? v.Text() : UnicodeToUTF8(v.WideText());
        double d = 0;
        // The integer parse comes first so that large whole texts keep every digit; only a text it
        // rejects, like "12.5", goes through double and rounds, here to 12.
        if (TextToInt64InRange(text, INT64_MIN, INT64_MAX, value))
            return true;
        return TextToDoubleInRange(text, d) && RoundedToInt64(d, value);
    }
    default: return VariantToInt64(v, value); // empty, and the integer kinds
    }
}

bool ArgumentToInt64(const TVarRec& arg, int64_t& value)
{
    using K = TVarRec::Kind;
    switch (arg.VType()) {
    case K::Variant: return VariantToInt64Converted(*arg.VariantValue(), value);
    case K::Integer:
    case K::Boolean:
    case K::Int64:
        value = arg.IntValue();
        return true;
    // An unsigned value above INT64_MAX has the sign bit set in its stored bits, so it reads as
    // negative here.
    case K::QWord:
        if (arg.IntValue() < 0)
            return false; // beyond the Int64 range
        value = arg.IntValue();
        return true;
    default:
        return false;
    }
}

std::string FormatUTF8(std::string_view format, TVarRecs args)
{
    // With no arguments the template returns unchanged, "%" marks included. A lone "%" returns the
    // first argument in Whole form before the argument count is checked.
    if (format.empty() || args.empty())
        return std::string(format);
    if (format == "%")
        return ArgumentToUTF8(args[0]);
    if (args.size() >= kMaxArgs)
        throw EQulException("FormatUTF8: too many args (max=32)!");
    // Null params keeps "?" literal and renders arguments in Piece form; the empty flag vector
    // means nothing is wrapped.
    return Join(CutIntoPieces(format, args, nullptr, false, nullptr), {});
}

std::string FormatUTF8(std::string_view format, std::initializer_list<TVarRec> args)
{
    return FormatUTF8(format, TVarRecs(args.begin(), args.size()));
}

std::string FormatShortString(std::string_view format, TVarRecs args)
{
    // The cut counts bytes of the UTF-8 result.
    return FormatUTF8(format, args).substr(0, 255);
}

std::string FormatShortString16(std::string_view format, TVarRecs args)
{
    return FormatUTF8(format, args).substr(0, 16);
}

std::u16string FormatUTF8ToString(std::string_view format, TVarRecs args)
{
    return UTF8ToUnicodeString(FormatUTF8(format, args));
}

std::string FormatUTF8(std::string_view format, TVarRecs args, TVarRecs params, bool json)
{
    if (format.empty())
        return {};
    // Without parameters, "?" stays literal and the plain form's rules apply, including its
    // argument limit.
    if (params.empty())
        return FormatUTF8(format, args);
    if (format == "%" && !args.empty())
        return ArgumentToUTF8(args[0]);
    std::vector<bool> inlined;
    const std::vector<std::string> pieces = CutIntoPieces(format, args, &params, json, &inlined);
    // The count covers every piece, literal text included; with 300 pieces the message reads "Too
    // many parameters for FormatUTF8(): 300>256".
    if (!json && pieces.size() > kMaxInlinedPieces)
        throw EQulException(FormatUTF8("Too many parameters for FormatUTF8(): %>%",
                                       {pieces.size(), kMaxInlinedPieces}));
    return Join(pieces, inlined);
}

std::string FormatUTF8(std::string_view format, std::initializer_list<TVarRec> args,
                       std::initializer_list<TVarRec> params, bool json)
{
    return FormatUTF8(format, TVarRecs(args.begin(), args.size()),
                      TVarRecs(params.begin(), params.size()), json);
}

std::string QuoteText(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    // Each quote character inside is doubled, so it's becomes 'it''s'.
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

std::string QuoteJSONText(std::string_view text, std::string_view prefix, std::string_view suffix)
{
    // An empty text returns two quote characters with neither prefix nor suffix.
    if (text.empty())
        return "\"\"";
    std::string out(prefix);
    out += '"';
    AddJSONEscaped(out, text);
    out += '"';
    out += suffix;
    return out;
}

const char* UnquoteSQLText(const char* p, std::string& value)
{
    value.clear();
    if (!p || !*p)
        return nullptr;
    std::string text;
    for (++p; *p; ++p) {
        if (*p == '\'') {
            // A doubled quote keeps one quote and reading goes on: "'a''b' x" gives the value a'b
            // and returns the position of " x".
            if (p[1] != '\'') {
                value = std::move(text);
                return p + 1;
            }
            ++p;
        }
        text += *p;
    }
    // Reaching the NUL without a closing quote leaves value empty.
    return nullptr;
}

} // namespace qul
