// Hexadecimal, GUID, Base64 and URL texts.
#include "utility/HexBase64.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace qul;

TEST(Hex, Writers)
{
    const uint8_t bytes[] = {0x01, 0x02, 0xAB};
    // out is zeroed and longer than any digits written, so STREQ finds a terminator after each
    // writer.
    char out[8] = {};
    BinToHex(bytes, 2, out);
    EXPECT_STREQ(out, "0102");
    // The reversed writers start from the last byte; the Lower one uses lower-case digits.
    HexEncodeReversed(bytes, 2, out);
    EXPECT_STREQ(out, "0201");
    HexEncodeReversedLower(bytes, 3, out);
    EXPECT_STREQ(out, "ab0201");
    EXPECT_EQ(HexTextLower(bytes, 3), "0102ab");
    EXPECT_EQ(HexTextReversed(bytes, 3), "AB0201");
    EXPECT_EQ(UInt32ToHexText(255), "000000FF");
    EXPECT_EQ(UInt32ToHexTextLower(255), "000000ff");
    // PointerToHexText gives two digits per pointer byte. Only the last two are compared, so the
    // test holds for any pointer size.
    EXPECT_EQ(PointerToHexText(reinterpret_cast<const void*>(uintptr_t(0x1F))).substr(sizeof(void*) * 2 - 2), "1F");
}

TEST(Hex, Readers)
{
    uint8_t out[4] = {};
    // HexToBin reads count bytes from 2*count digits in either case. A nullptr output only checks
    // the text; a non-hex digit, an odd digit or a nullptr text fails.
    EXPECT_TRUE(HexToBin("0aFf", out, 2));
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_TRUE(HexToBin("0aFf", nullptr, 2));
    EXPECT_FALSE(HexToBin("0G", nullptr, 1));
    EXPECT_FALSE(HexToBin("0", nullptr, 1));
    EXPECT_TRUE(HexToBin("", nullptr, 0));
    EXPECT_FALSE(HexToBin(nullptr, nullptr, 0));
    // HexDisplayToBin reads the text as a shown number, last byte first: "000000FF" puts FF in
    // out[0] and 00 in out[3].
    EXPECT_TRUE(HexDisplayToBin("000000FF", out, 4));
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[3], 0x00);
    EXPECT_FALSE(HexDisplayToBin("00", nullptr, 1));
}

TEST(Hex, GuidText)
{
    const TGUID guid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    char text[40] = {};
    // GUIDToText writes 36 characters and returns the position after them.
    EXPECT_EQ(GUIDToText(guid, text) - text, 36);
    EXPECT_STREQ(text, "12345678-9ABC-DEF0-0123-456789ABCDEF");
    TGUID back{};
    const char lower[] = "12345678-9abc-def0-0123-456789abcdef}";
    // Lower case is accepted, and the character after the 36 is not read as part of the GUID; the
    // returned position points at it. A leading brace, a non-hex digit or a short text gives
    // nullptr.
    EXPECT_EQ(TextToGUID(lower, back), lower + 36);
    EXPECT_EQ(std::memcmp(&back, &guid, sizeof guid), 0);
    EXPECT_EQ(TextToGUID("{12345678-9ABC-DEF0-0123-456789ABCDEF}", back), nullptr);
    EXPECT_EQ(TextToGUID("12345678-9ABC-DEF0-0123-456789ABCDEX", back), nullptr);
    EXPECT_EQ(TextToGUID("12345678-9ABC", back), nullptr);
}

TEST(Base64, Decoding)
{
    const struct {
        const char* text;
        const char* bytes;
    } vectors[] = {{"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"Zm9vYg==", "foob"},
                   {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"}, {"+/+/", "\xFB\xFF\xBF"}};
    for (const auto& v : vectors) {
        // The output starts as "junk" to show that it is replaced entirely.
        std::string bytes = "junk";
        EXPECT_TRUE(Base64ToBin(v.text, bytes)) << v.text;
        EXPECT_EQ(bytes, v.bytes);
        // The decoded length comes from the text and its padding: "Zg==" is four characters but
        // one byte.
        EXPECT_EQ(Base64ToBinLength(v.text, strlen(v.text)), strlen(v.bytes));
    }
    // Only "=" pads: any other character that is no data character is refused,
    // also in the last two places.
    const char* refused[] = {"Zm9", "", "Zm9v!A==", "====", "Z m9", "Zm 9", "Zm9 ", "Zg=a",
                             "Zg\x80=", "Zg=\x80", "Zm9vYm=y", "Z==="};
    for (const char* text : refused) {
        std::string bytes = "junk";
        EXPECT_FALSE(Base64ToBin(text, bytes)) << text;
        // A refused text also empties the output.
        EXPECT_EQ(bytes, "");
    }
    std::string bytes;
    // The magic form takes the data only after the three-byte prefix shown and refuses the same
    // data without it.
    EXPECT_TRUE(Base64MagicToBin("\xEF\xBF\xB0Zm9v", bytes));
    EXPECT_EQ(bytes, "foo");
    EXPECT_FALSE(Base64MagicToBin("Zm9vYmFy", bytes));
    uint8_t two[2] = {};
    // Given 3 as the length, a final group of three characters without padding decodes to two
    // bytes.
    EXPECT_TRUE(Base64DecodeBuffer(Base64DecodeTable, "Zm9", two, 3)); // a trailing group of 3
    EXPECT_EQ(std::string(reinterpret_cast<char*>(two), 2), "fo");
}

TEST(Base64, EncodingWholeGroups)
{
    char out[12] = {};
    // Only whole three-byte groups are encoded and their count is returned: 7 bytes make 2 groups
    // and 8 characters, and the trailing x is left out.
    EXPECT_EQ(Base64EncodeTriples(out, reinterpret_cast<const uint8_t*>("foobarx"), 7), 2u);
    EXPECT_STREQ(out, "Zm9vYmFy");
}

TEST(Url, Encoding)
{
    // A space becomes + and & becomes %26. The ~ and each byte of é are escaped with upper-case
    // hex, so "a b&c" has the encoded length 7.
    EXPECT_EQ(UrlEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(UrlEncode("A-z_0.9~\xC3\xA9"), "A-z_0.9%7E%C3%A9");
    EXPECT_EQ(UrlEncodedLength("a b&c"), 7u);
    EXPECT_EQ(UrlEncode(""), "");
}

TEST(HexBase64, UriAlphabetDecodes)
{
    EXPECT_EQ(Base64UriDecodeTable['A'], 0);
    EXPECT_EQ(Base64UriDecodeTable['z'], 51);
    EXPECT_EQ(Base64UriDecodeTable['9'], 61);
    EXPECT_EQ(Base64UriDecodeTable['-'], 62);
    EXPECT_EQ(Base64UriDecodeTable['_'], 63);
    // Characters of the standard alphabet only are refused, not read as zero bits.
    for (const char c : {'+', '/', '=', ' ', '\0'})
        EXPECT_EQ(Base64UriDecodeTable[uint8_t(c)], 255) << int(c);
    // The bytes FB FF BF are "-_-_" in the URI alphabet ("+/+/" in the standard one).
    uint8_t bytes[3] = {};
    // The URI table reads -_-_ as bytes FB FF BF but refuses +/+/.
    ASSERT_TRUE(Base64DecodeBuffer(Base64UriDecodeTable, "-_-_", bytes, 4));
    EXPECT_EQ(bytes[0], 0xFB);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0xBF);
    EXPECT_FALSE(Base64DecodeBuffer(Base64UriDecodeTable, "+/+/", bytes, 4));
}

// ITA2 codes by hand: letters below 32, figures 32 and up, both cases alike.
TEST(HexBase64, BaudotCodes)
{
    const struct {
        char c;
        int code;
    } cases[] = {{'\0', 0}, {'e', 1},  {'E', 1},  {'\n', 2}, {'a', 3},  {' ', 4},   {'\r', 8},
                 {'t', 16}, {'m', 28}, {'V', 30}, {'3', 33}, {'-', 35}, {'\'', 37}, {'4', 42},
                 {'\a', 43}, {',', 44}, {'5', 48}, {'+', 49}, {'0', 54}, {'?', 57}, {'.', 60},
                 {'/', 61}, {'=', 62}, {'@', 255}, {'#', 255}, {'~', 255}, {'\t', 255}};
    for (const auto& c : cases)
        EXPECT_EQ(AsciiToBaudot[uint8_t(c.c)], c.code) << int(c.c);
    // 26 letters and 10 digits, each with a code of its own in its shift.
    std::array<int, 64> uses{};
    // Counts how often each six-bit code is taken by a lower-case letter or digit.
    for (int c = 0; c < 128; ++c)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            ++uses[AsciiToBaudot[size_t(c)] & 63];
    for (int code = 0; code < 64; ++code)
        EXPECT_LE(uses[size_t(code)], 1) << code;
}
