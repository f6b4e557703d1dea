#pragma once
// Texts from templates: each "%" takes the text of the next argument.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qul {

class TQulPersistent;
class TVariant;

// A fixed-point currency value in ten-thousandths, as an argument.
struct Currency {
    int64_t value;
};

// One argument of a formatting call. It refers to the caller's text; keep it only
// for the duration of the call.
class TVarRec {
public:
    enum class Kind : uint8_t {
        Integer = 0,
        Boolean = 1,
        Char = 2,
        Extended = 3,
        Pointer = 5,
        Object = 7, // a TQulPersistent (or nullptr)
        PChar = 6,
        WideChar = 9,
        WideText = 10,
        UTF8 = 11,
        Currency = 12,
        Variant = 13, // a TVariant
        Int64 = 16,
        QWord = 32, // unsigned 64-bit (the value's bits in IntValue)
    };

    template <std::integral T>
    TVarRec(T v)
    {
        if constexpr (std::same_as<T, bool>) {
            fKind = Kind::Boolean;
            fInt = v;
        } else if constexpr (std::same_as<T, char>) {
            fKind = Kind::Char;
            fInt = static_cast<unsigned char>(v);
        } else if constexpr (std::same_as<T, char16_t>) {
            fKind = Kind::WideChar;
            fInt = v;
        } else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
            fKind = Kind::Integer;
            fInt = v;
        } else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
            fKind = Kind::QWord;
            fInt = static_cast<int64_t>(v);
        } else {
            fKind = Kind::Int64;
            fInt = static_cast<int64_t>(v);
        }
    }
    template <std::floating_point T>
    TVarRec(T v) : fKind(Kind::Extended), fFloat(v) {}
    TVarRec(const char* text) : fKind(Kind::PChar), fText(text ? text : "") {}
    TVarRec(std::string_view text) : fKind(Kind::UTF8), fText(text) {}
    TVarRec(const std::string& text) : fKind(Kind::UTF8), fText(text) {}
    TVarRec(const char16_t* text) : fKind(Kind::WideText), fWide(text ? text : u"") {}
    TVarRec(std::u16string_view text) : fKind(Kind::WideText), fWide(text) {}
    TVarRec(const std::u16string& text) : fKind(Kind::WideText), fWide(text) {}
    TVarRec(Currency c) : fKind(Kind::Currency), fInt(c.value) {}
    TVarRec(const void* p) : fKind(Kind::Pointer), fPointer(p) {}
    TVarRec(std::nullptr_t) : fKind(Kind::Pointer), fPointer(nullptr) {}
    TVarRec(const TQulPersistent* object) : fKind(Kind::Object), fPointer(object) {}
    TVarRec(const TVariant& value) : fKind(Kind::Variant), fPointer(&value) {}

    Kind VType() const { return fKind; }
    int64_t IntValue() const { return fInt; }
    long double FloatValue() const { return fFloat; }
    const void* PointerValue() const { return fPointer; }
    const TVariant* VariantValue() const
    {
        return fKind == Kind::Variant ? static_cast<const TVariant*>(fPointer) : nullptr;
    }
    const TQulPersistent* ObjectValue() const
    {
        return fKind == Kind::Object ? static_cast<const TQulPersistent*>(fPointer) : nullptr;
    }
    std::string_view Text() const { return fText; }
    std::u16string_view WideText() const { return fWide; }

private:
    Kind fKind;
    int64_t fInt = 0;
    long double fFloat = 0;
    const void* fPointer = nullptr;
    std::string_view fText;
    std::u16string_view fWide;
};

using TVarRecs = std::span<const TVarRec>;

// The text of one argument (pointers as upper-case hexadecimal, objects as their
// class name), and whether the
// argument counts as a string (everything but integers, booleans, floats and currency).
std::string ArgumentToUTF8(const TVarRec& arg, bool* isString = nullptr);
// True with the value for integers, booleans and 64-bit integers (an unsigned one
// above INT64_MAX does not fit and answers false), and for variants that
// VariantToInt64Converted takes.
bool ArgumentToInt64(const TVarRec& arg, int64_t& value);
// A variant converted to a 64-bit integer: empty as 0, the integer kinds, a
// Boolean as -1 or 0 (the variant's own form of true), floats, dates and
// currency rounded half to even, texts holding a number; false for null,
// documents, other kinds and values beyond the Int64 range.
bool VariantToInt64Converted(const TVariant& v, int64_t& value);

// Each "%" takes the next argument; without arguments the template comes back as it
// stands; a "%" beyond the arguments is dropped and the rest copied literally.
// Throws EQulException with 32 or more arguments.
std::string FormatUTF8(std::string_view format, TVarRecs args);
std::string FormatUTF8(std::string_view format, std::initializer_list<TVarRec> args);
// The same cut at 255 and at 16 bytes.
std::string FormatShortString(std::string_view format, TVarRecs args);
std::string FormatShortString16(std::string_view format, TVarRecs args);
std::u16string FormatUTF8ToString(std::string_view format, TVarRecs args);

// "%" takes an argument unquoted, "?" a parameter: strings quoted (JSON or SQL
// style), and without `json` each parameter wrapped as ":(...):".
std::string FormatUTF8(std::string_view format, TVarRecs args, TVarRecs params, bool json);
std::string FormatUTF8(std::string_view format, std::initializer_list<TVarRec> args,
                       std::initializer_list<TVarRec> params, bool json);

// The text between two quotes, inner quotes doubled.
std::string QuoteText(std::string_view text, char quote = '\'');
// prefix + "text" + suffix with JSON escapes; an empty text gives "" alone.
std::string QuoteJSONText(std::string_view text, std::string_view prefix = {},
                          std::string_view suffix = {});
// `p` points at a quote; the text up to the closing single quote (doubled quotes
// stand for one) goes to `value`. Returns the position after the closing quote, or
// nullptr (value empty) when the text ends first.
const char* UnquoteSQLText(const char* p, std::string& value);

} // namespace qul
