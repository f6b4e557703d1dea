/*
 * Tests the Windows-1252 mapping three ways. It round-trips each of the 256 bytes, checks chosen
 * bytes in both directions, and converts UTF-8 text to and from code page bytes, where unencodable
 * or malformed input becomes '?'.
 */
#include "utility/CodePage1252.h"

#include <gtest/gtest.h>

TEST(CodePage1252, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        // Each byte must come back unchanged, so ToUnicode has to give the 256 bytes distinct code
        // points.
        const char32_t cp = cp1252::ToUnicode(static_cast<unsigned char>(b));
        EXPECT_EQ(cp1252::FromUnicode(cp), b) << "byte " << b;
    }
}

TEST(CodePage1252, MapsTheSpecialRange)
{
    struct Case {
        unsigned char byte;
        char32_t cp;
    };
    const Case cases[] = {{0x80, 0x20AC}, {0x96, 0x2013}, {0x9F, 0x0178}, {0xB0, 0x00B0},
                          {0xE9, 0x00E9}, {0xEB, 0x00EB}, {0x41, 0x0041}};
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252::ToUnicode(c.byte), c.cp);
        EXPECT_EQ(cp1252::FromUnicode(c.cp), c.byte);
    }
}

TEST(CodePage1252, Utf8RoundTripAndReplacement)
{
    // The literal is split after \xB0 because "\xB0C" would be read as one hex escape.
    const std::string utf8 = "Beton \xC3\xA9\xC3\xAB 20 \xC2\xB0" "C \xE2\x82\xAC";
    const std::string bytes = cp1252::EncodeFromUtf8(utf8);
    EXPECT_EQ(bytes, "Beton \xE9\xEB 20 \xB0" "C \x80");
    EXPECT_EQ(cp1252::DecodeToUtf8(bytes), utf8);
    // A character outside the code page and malformed UTF-8 become '?'.
    EXPECT_EQ(cp1252::EncodeFromUtf8("\xE4\xB8\xAD" "a\xC3"), "?a?");
    EXPECT_FALSE(cp1252::Encodable(0x4E2D));
}
