// Prints what the utility library's functions give for the arguments on the command
// line, one result per line; "utility_probe help" lists the functions.
#include "utility/CodePages.h"
#include "utility/DateTime.h"
#include "utility/FloatText.h"
#include "utility/FormatUTF8.h"
#include "utility/HexBase64.h"
#include "utility/Json.h"
#include "utility/NumberText.h"
#include "utility/QulException.h"
#include "utility/TextCompare.h"
#include "utility/TextWriter.h"
#include "utility/Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace qul;

namespace {

using Args = std::vector<std::string>;

// Gives lowercase hex with no separators. The utf8, toansi and base64 commands print their byte
// results through it.
std::string Hex(std::string_view bytes)
{
    return HexTextLower(bytes.data(), bytes.size());
}

// Takes two hex digits per byte, so the output has half as many bytes as the text has characters.
// When HexToBin refuses the text, it throws and the command prints no result.
std::string Bytes(const std::string& hex)
{
    std::string out(hex.size() / 2, '\0');
    if (!HexToBin(hex.c_str(), out.data(), int(out.size())))
        throw EQulException("not hexadecimal: " + hex);
    return out;
}

// Prints each UTF-16 unit through HexTextReversed over its two bytes, with one space between
// units. Empty input gives an empty line.
std::string UnitsText(std::u16string_view units)
{
    std::string out;
    for (char16_t u : units)
        out += (out.empty() ? "" : " ") + HexTextReversed(&u, 2);
    return out;
}

// Reads every argument from `from` on as one hexadecimal unit, cut to 16 bits by the char16_t
// cast. For example, "20AC" gives U+20AC and "1F600" gives U+F600. An argument without hex digits
// gives unit 0, because strtoul then returns 0.
std::u16string Units(const Args& a, size_t from)
{
    std::u16string out;
    for (size_t i = from; i < a.size(); ++i)
        out += char16_t(std::strtoul(a[i].c_str(), nullptr, 16));
    return out;
}

// Text that does not begin with a number gives 0, because the end pointer is ignored.
double Number(const std::string& s)
{
    return std::strtod(s.c_str(), nullptr);
}

// An argument that reads as a whole integer is one; anything else is text.
std::vector<TVarRec> FormatArgs(const Args& a, size_t from)
{
    std::vector<TVarRec> out;
    for (size_t i = from; i < a.size(); ++i) {
        int err = 0;
        const int64_t v = TextToInt64WithError(a[i].c_str(), err);
        // An empty argument goes as text whatever the parser reports, so "" never becomes the
        // integer 0.
        if (err == 0 && !a[i].empty())
            out.emplace_back(v);
        else
            out.emplace_back(std::string_view(a[i]));
    }
    return out;
}

// `minArgs` counts the arguments after the function name. `run` receives the whole list, with a[0]
// the function name, so a[1] is the first real argument.
struct Command {
    const char* usage;
    size_t minArgs;
    std::function<std::string(const Args&)> run;
};

const std::map<std::string, Command>& Commands()
{
    // Built once, on the first call, as a function-local static. The std::map keeps the names
    // sorted, so the help list comes out in alphabetical order.
    static const std::map<std::string, Command> commands = {
        {"format", {"TEMPLATE [ARG...]", 1, [](const Args& a) { return FormatUTF8(a[1], FormatArgs(a, 2)); }}},
        {"currency", {"TEN_THOUSANDTHS", 1, [](const Args& a) { return CurrencyToUTF8Text(TextToInt64(a[1].c_str())); }}},
        {"float", {"VALUE", 1, [](const Args& a) { return DoubleToUTF8Text(Number(a[1])); }}},
        {"floatnan", {"VALUE", 1, [](const Args& a) { return DoubleToShortNan(Number(a[1]), false); }}},
        {"noexp", {"VALUE PRECISION", 2, [](const Args& a) {
             return ExtendedToShortNoExp(std::strtold(a[1].c_str(), nullptr), std::atoi(a[2].c_str()));
         }}},
        {"parsefloat", {"TEXT", 1, [](const Args& a) {
             int err = 0;
             const long double v = TextToExtended(a[1].c_str(), err);
             // A nonzero parse error prints as "error N" in place of the value.
             return err ? "error " + std::to_string(err) : ExtendedToShort(v, ExtendedPrecision);
         }}},
        {"utf16", {"UTF8_HEX", 1, [](const Args& a) { return UnitsText(UTF8ToUnicodeString(Bytes(a[1]))); }}},
        {"utf8", {"UNIT_HEX...", 1, [](const Args& a) { return Hex(UnicodeToUTF8(Units(a, 1))); }}},
        {"utf8fffd", {"UNIT_HEX...", 1, [](const Args& a) { return Hex(UnicodeToUTF8(Units(a, 1), ReplaceUnpaired)); }}},
        {"toansi", {"CODEPAGE UTF8_TEXT", 2, [](const Args& a) {
             // The code page number goes through atoi, so a non-numeric page gives 0. The engine
             // pointer is used without a check.
             return Hex(TQulAnsiConvert::Engine(uint32_t(std::atoi(a[1].c_str())))->UTF8ToAnsi(a[2]));
         }}},
        {"fromansi", {"CODEPAGE HEX", 2, [](const Args& a) {
             return TQulAnsiConvert::Engine(uint32_t(std::atoi(a[1].c_str())))->AnsiToUTF8(Bytes(a[2]));
         }}},
        {"icompare", {"A B", 2, [](const Args& a) { return std::to_string(UTF8ICompare(a[1].c_str(), a[2].c_str())); }}},
        {"trim", {"TEXT", 1, [](const Args& a) { return "[" + TrimUTF8(a[1]) + "]"; }}},
        {"base64", {"TEXT", 1, [](const Args& a) {
             std::string bytes;
             return Base64ToBin(a[1], bytes) ? Hex(bytes) : std::string("refused");
         }}},
        {"urlencode", {"TEXT", 1, [](const Args& a) { return UrlEncode(a[1]); }}},
        {"isodate", {"TEXT", 1, [](const Args& a) { return ExtendedToShort(IsoToDateTime(a[1].c_str()), 15); }}},
        {"isotext", {"DATETIME", 1, [](const Args& a) { return DateTimeToIsoText(Number(a[1]), true, 'T', true); }}},
        {"fileshort", {"DATETIME", 1, [](const Args& a) { return DateTimeToFileShort(Number(a[1])); }}},
        {"jsonpairs", {"JSON [nested]", 1, [](const Args& a) {
             // A writable copy, because DecodeJSONObjectPairs takes a non-const buffer. The
             // optional third argument "nested" is passed on as a flag. Each pair prints as
             // name=value, a missing value as "null", and then the text after the object as rest=.
             std::string text = a[1];
             TNameValuePUTF8CharDynArray pairs;
             const char* rest = DecodeJSONObjectPairs(text.data(), pairs, a.size() > 2 && a[2] == "nested");
             if (!rest)
                 return std::string("refused");
             std::string out;
             for (const auto& pair : pairs)
                 out += std::string(pair.Name, size_t(pair.NameLen)) + "=" +
                        (pair.Value ? std::string(pair.Value, size_t(pair.ValueLen)) : "null") + "\n";
             return out + "rest=" + rest;
         }}},
        {"sizetext", {"BYTES", 1, [](const Args& a) { return SizeToText(TextToInt64(a[1].c_str())); }}},
    };
    return commands;
}

} // namespace

int main(int argc, char** argv)
{
    const Args args(argv + 1, argv + argc);
    const auto& commands = Commands();
    // For an empty list the lookup is skipped and `it` is end(). The size check below therefore
    // only runs with at least one argument, so args.size() - 1 cannot wrap.
    const auto it = args.empty() ? commands.end() : commands.find(args[0]);
    if (it == commands.end() || args.size() - 1 < it->second.minArgs) {
        std::fprintf(stderr, "usage: utility_probe FUNCTION ARGS\n");
        for (const auto& [name, command] : commands)
            std::fprintf(stderr, "  %s %s\n", name.c_str(), command.usage);
        // "help" alone exits with 0. An unknown function or too few arguments exits with 2 after
        // the same list.
        return args.size() == 1 && args[0] == "help" ? 0 : 2;
    }
    try {
        // The result goes to standard output on one line. A std::exception from the call goes to
        // standard error with exit status 1.
        std::printf("%s\n", it->second.run(args).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
