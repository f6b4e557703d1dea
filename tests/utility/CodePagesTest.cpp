// Code-page engines: the 1252 tables, table engines checked against Python's codecs,
// iconv-backed engines for multi-byte code pages, and the shared engine cache.
#include "utility/CodePages.h"
#include "utility/QulException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace qul;

namespace {

// Python's own tables of some code pages: code page -> byte -> code point, for the
// bytes each defines. One interpreter run for all of them.
std::map<int, std::map<int, char16_t>> PythonCodePages(const std::vector<int>& codePages)
{
    std::string list;
    for (int cp : codePages)
        list += std::to_string(cp) + ",";
    const std::string command = "python3 -c \"for cp in (" + list +
                                "):\n for b in range(256):\n"
                                "  try: print(cp, b, ord(bytes([b]).decode('cp%d' % cp)))\n"
                                "  except UnicodeDecodeError: pass\" 2>/dev/null";
    std::map<int, std::map<int, char16_t>> tables;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    int cp = 0;
    int b = 0;
    unsigned u = 0;
    while (pipe && std::fscanf(pipe.get(), "%d %d %u", &cp, &b, &u) == 3)
        tables[cp][b] = char16_t(u);
    return tables;
}

} // namespace

TEST(CodePages, WinAnsiTables)
{
    const TQulAnsiFixedWidth* e = WinAnsiConverter();
    EXPECT_EQ(e->WideCharToAnsiChar(0x20AC), 128);
    EXPECT_EQ(e->WideCharToAnsiChar(0x80), -1);
    EXPECT_EQ(e->WideCharToAnsiChar(0xE9), 233);
    EXPECT_EQ(e->WideCharToAnsiChar(0x81), 0x81); // unassigned byte maps to itself
    EXPECT_EQ(e->WideCharToAnsiChar('?'), '?');
    EXPECT_EQ(e->WideCharToAnsiChar(0x1F600), -1);
    EXPECT_EQ(e->UTF8ToAnsi("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(e->UTF8ToAnsi("caf\xC3"), "caf");
    EXPECT_EQ(e->UTF8ToAnsi("\xF0\x9F\x98\x80!"), "?!");
    EXPECT_EQ(e->AnsiToUTF8("caf\xE9\x80"), "caf\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(e->AnsiToUnicodeString("ab"), u"ab");
    EXPECT_EQ(e->UnicodeStringToAnsi(u"\u20AC\u0100"), "\x80?");
    EXPECT_TRUE(e->IsValidAnsi(u"caf\u00E9\u20AC"));
    EXPECT_FALSE(e->IsValidAnsi(u"\u0080"));
    EXPECT_TRUE(e->IsValidAnsiU("caf\xC3\xA9"));
    EXPECT_FALSE(e->IsValidAnsiU("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(e->IsValidAnsiU8Bit("\xE2\x82\xAC"));
}

TEST(CodePages, TableEnginesMatchPython)
{
    const std::vector<int> codePages = {1250, 1251, 1253, 1255, 1257};
    const auto tables = PythonCodePages(codePages);
    if (tables.size() != codePages.size())
        GTEST_SKIP() << "python3 is not installed (Debian package python3)";
    for (int cp : codePages) {
        const auto& reference = tables.at(cp);
        auto* e = dynamic_cast<TQulAnsiFixedWidth*>(TQulAnsiConvert::Engine(uint32_t(cp)));
        ASSERT_NE(e, nullptr) << cp;
        for (const auto& [byte, unit] : reference) {
            ASSERT_EQ(e->AnsiToWide()[size_t(byte)], unit) << "cp" << cp << " byte " << byte;
            const std::string one(1, char(byte));
            // Every byte the code page defines goes there and back again.
            ASSERT_EQ(e->UTF8ToAnsi(e->AnsiToUTF8(one)), one) << "cp" << cp << " byte " << byte;
            ASSERT_EQ(e->WideCharToAnsiChar(unit), byte) << "cp" << cp << " byte " << byte;
        }
    }
}

TEST(CodePages, CodePointsBelow256UseTheWideTable)
{
    // In 1251 the byte 0xE9 is Cyrillic; U+00E9 has no byte at all.
    const auto* e = static_cast<TQulAnsiFixedWidth*>(TQulAnsiConvert::Engine(1251));
    EXPECT_EQ(e->WideCharToAnsiChar(0xE9), -1);
    EXPECT_FALSE(e->IsValidAnsi(u"\u00E9"));
    EXPECT_EQ(e->WideCharToAnsiChar(0x0439), 0xE9);
    EXPECT_TRUE(e->IsValidAnsi(u"\u0439"));
}

TEST(CodePages, SystemBackedEngines)
{
    TQulAnsiConvert* cp850 = TQulAnsiConvert::Engine(850);
    EXPECT_EQ(cp850->ClassName(), "TQulAnsiConvert");
    EXPECT_EQ(cp850->UTF8ToAnsi("caf\xC3\xA9"), "caf\x82");
    EXPECT_EQ(cp850->AnsiToUTF8("caf\x82"), "caf\xC3\xA9");

    // Multi-byte code pages: the output may be longer than the input.
    TQulAnsiConvert* sjis = TQulAnsiConvert::Engine(932);
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";
    EXPECT_EQ(sjis->UTF8ToAnsi(nihon), "\x93\xFA\x96\x7B");
    EXPECT_EQ(sjis->AnsiToUTF8("x\x93\xFA\x96\x7B"), "x" + nihon);
    TQulAnsiConvert* gb = TQulAnsiConvert::Engine(54936);
    const std::u16string accents(100, u'\u00C0'); // four bytes each in GB18030
    EXPECT_EQ(gb->UnicodeStringToAnsi(accents).size(), 400u);
    char buffer[4 * 3] = {};
    // The buffer form keeps to the room it announces: three bytes per unit.
    EXPECT_EQ(gb->UnicodeBufferToAnsi(buffer, accents.data(), 4) - buffer, 12);
}

// A code page iconv does not know gets no engine: its bytes are not taken for ASCII.
TEST(CodePages, UnknownCodePagesAreRefused)
{
    for (const uint32_t cp : {99999u, 720u, 20924u, 52936u, 57002u, 10001u, 10079u, 50225u}) {
        EXPECT_THROW(TQulAnsiConvert::Engine(cp), EQulException) << cp;
        EXPECT_THROW(AnyAnsiToUTF8("\xE9x", cp), EQulException) << cp;
    }
    // Windows page numbers that iconv knows by another name: EBCDIC 37 is no ASCII.
    EXPECT_EQ(TQulAnsiConvert::Engine(37)->UTF8ToAnsi("Hello "), "\xC8\x85\x93\x93\x96\x40");
    EXPECT_EQ(AnyAnsiToUTF8("\xC8\x85\x93\x93\x96\x40", 20285), "Hello ");
    EXPECT_EQ(TQulAnsiConvert::Engine(51936)->UTF8ToAnsi("\xE4\xB8\xAD"), "\xD6\xD0");
}

TEST(CodePages, UnicodeEngines)
{
    TQulAnsiConvert* utf8 = UTF8Converter();
    EXPECT_EQ(utf8->UnicodeStringToAnsi(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
    char out[9] = {};
    EXPECT_EQ(utf8->UnicodeBufferToAnsi(out, u"\u00E9\u20AC", 2) - out, 5);
    TQulAnsiConvert* utf16 = TQulAnsiConvert::Engine(CP_UTF16);
    EXPECT_EQ(utf16->UTF8ToAnsi("a\xC3\xA9"), std::string("a\0\xE9\0", 4));
    EXPECT_EQ(utf16->AnsiToUTF8(std::string("a\0\xE9\0", 4)), "a\xC3\xA9");
    EXPECT_EQ(AnyAnsiToUTF8("\xE9", 1252), "\xC3\xA9");
    EXPECT_EQ(AnyAnsiToUTF8("\xE9", CP_RAWBYTES), "\xE9");
}

TEST(CodePages, OneEnginePerCodePage)
{
    EXPECT_EQ(TQulAnsiConvert::Engine(1252), TQulAnsiConvert::Engine(1252));
    EXPECT_EQ(TQulAnsiConvert::Engine(0), DefaultAnsiConverter());
    EXPECT_EQ(TQulAnsiConvert::Engine(850), TQulAnsiConvert::Engine(850));
    EXPECT_EQ(TQulAnsiConvert::Engine(CP_UTF8)->ClassName(), "TQulAnsiUTF8");
}

TEST(CodePages, InvalidCodePagesForAnEngineClass)
{
    const struct {
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {[] { TQulAnsiFixedWidth e(850); }, "TQulAnsiFixedWidth.Create - Invalid code page 850"},
        {[] { TQulAnsiUTF8 e(1252); }, "TQulAnsiUTF8.Create(1252)"},
        {[] { TQulAnsiUTF16 e(65001); }, "TQulAnsiUTF16.Create(65001)"},
    };
    for (const auto& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << c.message << " was not raised";
        } catch (const EQulException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CodePages, BufferForms)
{
    const TQulAnsiConvert* e = WinAnsiConverter();
    char dest[8];
    memset(dest, 'x', sizeof dest);
    EXPECT_EQ(e->Utf8ToAnsiBuffer("abcdef", dest, 4), 3u);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(e->Utf8ToAnsiBuffer("abc", dest, 0), 0u);
    EXPECT_EQ(e->AnsiToAnsi(TQulAnsiConvert::Engine(850), "caf\x82"), "caf\xE9");
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(e->AnsiBufferToUnicode(wide, "ab", 2) - wide, 2);
    EXPECT_EQ(wide[2], 0);
}

TEST(CodePages, NoSourceGivesEmptyText)
{
    // Views and pointers without data, in every kind of engine.
    for (const uint32_t cp : {850u, 1252u, uint32_t(CP_UTF8), uint32_t(CP_UTF16)}) {
        const TQulAnsiConvert* e = TQulAnsiConvert::Engine(cp);
        EXPECT_EQ(e->AnsiToUTF8(std::string_view()), "") << cp;
        EXPECT_EQ(e->AnsiToUnicodeString(std::string_view()), u"") << cp;
        EXPECT_EQ(e->UnicodeStringToAnsi(std::u16string_view()), "") << cp;
        EXPECT_EQ(e->UTF8ToAnsi(std::string_view()), "") << cp;
        EXPECT_EQ(AnyAnsiToUTF8(std::string_view(), cp), "") << cp;
        char dest[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(e->AnsiBufferToUTF8(dest, nullptr, 0, false), dest) << cp;
        EXPECT_EQ(dest[0], 0) << cp;
        EXPECT_EQ(e->UnicodeBufferToAnsi(dest, nullptr, 0), dest) << cp;
        EXPECT_EQ(e->UTF8BufferToAnsi(dest, nullptr, 0), dest) << cp;
        char16_t wide[2] = {u'x', u'x'};
        EXPECT_EQ(e->AnsiBufferToUnicode(wide, nullptr, 0, false), wide) << cp;
        EXPECT_EQ(wide[0], 0) << cp;
    }
}

// A byte the code page leaves undefined becomes "?", never a broken sequence.
TEST(CodePages, UndefinedBytesOfTablePagesBecomeQuestionMarks)
{
    const struct {
        uint32_t codePage;
        char byte;
    } cases[] = {{1250, '\x81'}, {1251, '\x98'}, {1253, '\xAA'}, {1254, '\x8E'},
                 {1255, '\xD9'}, {1257, '\xA1'}, {1258, '\x8A'}};
    for (const auto& c : cases) {
        const std::string in = std::string("x") + c.byte + "y";
        EXPECT_EQ(AnyAnsiToUTF8(in, c.codePage), "x?y") << c.codePage;
        char buffer[16];
        const char* end = TQulAnsiConvert::Engine(c.codePage)->AnsiBufferToUTF8(buffer, in.data(), in.size());
        EXPECT_EQ(std::string(buffer, size_t(end - buffer)), "x?y") << c.codePage;
        EXPECT_EQ(*end, '\0');
    }
}

// Pages whose bytes 0-127 are not ASCII on their own go wholly through the system.
TEST(CodePages, PagesThatAreNotAsciiCompatible)
{
    EXPECT_EQ(AnyAnsiToUTF8("+AOk-", 65000), "\xC3\xA9");        // UTF-7
    EXPECT_EQ(AnyAnsiToUTF8("\xC1\x81", 500), "Aa");              // EBCDIC
    EXPECT_EQ(TQulAnsiConvert::Engine(500)->UTF8ToAnsi("Aa"), "\xC1\x81");
    EXPECT_TRUE(TQulAnsiConvert::Engine(850)->AsciiCompatible());
    EXPECT_FALSE(TQulAnsiConvert::Engine(65000)->AsciiCompatible());
    // A buffer too small for the whole UTF-7 text keeps whole characters, closed.
    char out[8] = {};
    const char* end = TQulAnsiConvert::Engine(65000)->UnicodeBufferToAnsi(out, u"\u00E9!", 2);
    EXPECT_EQ(std::string(out, size_t(end - out)), "+AOk-"); // "+AOkAIQ-" needs 8
}
