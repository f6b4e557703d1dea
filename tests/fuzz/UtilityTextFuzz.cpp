// Arbitrary bytes into the utility library's text readers: UTF-8, code pages, Base64,
// ISO dates, numbers and record definitions. Checks the properties that must hold for
// any input.
#include "FuzzSupport.h"

#include "utility/CodePages.h"
#include "utility/DateTime.h"
#include "utility/FloatText.h"
#include "utility/HexBase64.h"
#include "utility/QulException.h"
#include "utility/RecordText.h"
#include "utility/Utf8.h"

#include <cstring>
#include <string>

using namespace qul;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Text written by the UTF-8 writer reads back to the same units and bytes.
    const std::string back = UnicodeToUTF8(UTF8ToUnicodeString(bytes));
    if (UnicodeToUTF8(UTF8ToUnicodeString(back)) != back)
        FuzzFail("UTF-8 written by the library does not read back");
    UnicodeToUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), size / 2),
                  ReplaceUnpaired);
    IsValidUTF8(bytes.c_str());

    // Code pages: a table engine, a multi-byte engine, both directions.
    const std::string ansi = WinAnsiConverter()->UTF8ToAnsi(bytes);
    if (ansi.size() > bytes.size())
        FuzzFail("1252 text longer than its UTF-8");
    WinAnsiConverter()->AnsiToUTF8(bytes);
    TQulAnsiConvert* sjis = TQulAnsiConvert::Engine(932);
    sjis->UnicodeStringToAnsi(sjis->AnsiToUnicodeString(bytes));
    sjis->UTF8ToAnsi(bytes);
    char small[8];
    WinAnsiConverter()->Utf8ToAnsiBuffer(bytes, small, sizeof small);

    std::string decoded;
    if (Base64ToBin(bytes, decoded) && decoded.size() != Base64ToBinLength(bytes.data(), size))
        FuzzFail("Base64 length differs from its announcement");
    if (!decoded.empty()) {
        // Only alphabet characters, then at most two "=".
        const size_t data = bytes.find_last_not_of('=') + 1;
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        if (size - data > 2 || bytes.find_first_not_of(alphabet) < data)
            FuzzFail("Base64 text with a character that is neither data nor padding decoded");
    }
    Base64MagicToBin(bytes, decoded);

    if (size > 0) {
        IsoToDateTime(bytes.data(), size);
        IsoToTimeLog(bytes.data(), size);
    }
    IsoToDateTime(bytes.c_str());
    int err = 0;
    TextToExtended(bytes.c_str(), err);
    TextToInt64WithError(bytes.c_str(), err);
    TextToCurrency(bytes.c_str());

    // A record definition is built or refused with the library's exception.
    try {
        TJSONRecordTextDefinition("T", 0, bytes);
    } catch (const EQulException&) {
    }
    return 0;
}
