// Every byte of every code page and every byte pair of the pages whose characters
// take more than a byte, through the conversion paths of the engines and the text
// writer, checked against glibc's iconv. The bytes of a single-byte page are
// independent: every byte goes before and after a byte of each kind.

#include "utility/CodePages.h"
#include "utility/TextWriter.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace qul;

namespace {

struct SweepPage {
    uint32_t codePage;
    const char* iconvName; // the reference converter
    bool singleByte;       // every byte is one character on its own
};

// The table engines, the Unicode engines and the pages that iconv converts.
const SweepPage kSweepPages[] = {
    {819, "ISO-8859-1", true},   {1250, "CP1250", true},       {1251, "CP1251", true},
    {1252, "CP1252", true},      {1253, "CP1253", true},       {1254, "CP1254", true},
    {1255, "CP1255", true},      {1256, "CP1256", true},       {1257, "CP1257", true},
    {1258, "CP1258", true},      {CP_UTF16, "UTF-16LE", false}, {CP_UTF8, "UTF-8", false},
    {437, "CP437", true},        {850, "CP850", true},         {852, "CP852", true},
    {866, "CP866", true},        {874, "CP874", true},         {932, "CP932", false},
    {936, "CP936", false},       {949, "CP949", false},        {950, "CP950", false},
    {1361, "JOHAB", false},      {10000, "MACINTOSH", true},   {20127, "ASCII", true},
    {20866, "KOI8-R", true},     {21866, "KOI8-U", true},      {28591, "ISO-8859-1", true},
    {28592, "ISO-8859-2", true}, {28595, "ISO-8859-5", true},  {28597, "ISO-8859-7", true},
    {28599, "ISO-8859-9", true}, {28603, "ISO-8859-13", true}, {28605, "ISO-8859-15", true},
    {51932, "EUC-JP", false},    {51949, "EUC-KR", false},     {54936, "GB18030", false},
    {65000, "UTF-7", false},     {500, "IBM500", true},
    // Windows numbers that iconv knows by another name
    {37, "IBM037", true},         {708, "ASMO-708", true},
    {10007, "CP10007", true},     {10017, "MACUKRAINIAN", true}, {10029, "MAC-CENTRALEUROPE", true},
    {20273, "IBM273", true},       {20277, "IBM277", true},
    {20278, "IBM278", true},      {20280, "IBM280", true},       {20284, "IBM284", true},
    {20285, "IBM285", true},      {20290, "IBM290", true},       {20297, "IBM297", true},
    {20420, "IBM420", true},      {20423, "IBM423", true},       {20424, "IBM424", true},
    {20871, "IBM871", true},      {20880, "IBM880", true},       {20905, "IBM905", true},
    {20932, "EUC-JP", false},     {20936, "EUC-CN", false},      {20949, "EUC-KR", false},
    {21025, "CP1025", true},      {38598, "ISO-8859-8", true},   {50220, "ISO-2022-JP", false},
    {50221, "ISO-2022-JP-3", false}, {50222, "ISO-2022-JP", false}, {50227, "ISO-2022-CN", false},
    {51936, "EUC-CN", false},
};

// One descriptor per direction, opened once (opening costs far more than converting).
struct SweepDescriptors {
    ~SweepDescriptors()
    {
        for (const auto& entry : open)
            if (entry.second != iconv_t(-1))
                iconv_close(entry.second);
    }
    std::map<std::pair<std::string, std::string>, iconv_t> open;
};

iconv_t SweepIconv(const char* to, const char* from)
{
    static SweepDescriptors descriptors;
    auto [it, fresh] = descriptors.open.try_emplace({to, from}, iconv_t(-1));
    if (fresh)
        it->second = iconv_open(to, from);
    return it->second;
}

// iconv converts the whole input; nothing when it meets a byte it refuses or an
// incomplete character.
std::optional<std::string> IconvAll(const char* to, const char* from, std::string_view in)
{
    const iconv_t cd = SweepIconv(to, from);
    if (cd == iconv_t(-1))
        return std::nullopt;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 8 + 16, '\0');
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) &&
                    iconv(cd, nullptr, nullptr, &outp, &outLeft) != size_t(-1);
    if (!ok)
        return std::nullopt;
    out.resize(size_t(outp - out.data()));
    return out;
}

bool IconvKnows(const char* name)
{
    return SweepIconv("UTF-16LE", name) != iconv_t(-1) && SweepIconv(name, "UTF-16LE") != iconv_t(-1);
}

std::u16string Units(const std::string& utf16le)
{
    std::u16string u(utf16le.size() / 2, u'\0');
    std::memcpy(u.data(), utf16le.data(), u.size() * 2);
    return u;
}

std::string LeBytes(std::u16string_view u)
{
    return std::string(reinterpret_cast<const char*>(u.data()), u.size() * 2);
}

bool ValidUTF16(std::u16string_view u)
{
    for (size_t i = 0; i < u.size(); ++i) {
        if (u[i] >= 0xD800 && u[i] <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF)
            ++i;
        else if (u[i] >= 0xD800 && u[i] <= 0xDFFF)
            return false;
    }
    return true;
}

// The reference decoding of `bytes`: the text, or nothing when the page does not
// define them. A single-byte page is decoded byte by byte (iconv composes a letter
// and a following accent of 1255 and 1258 into one character; the tables do not).
// Windows-1252 keeps its five unassigned bytes as the C1 controls of the same value.
std::optional<std::u16string> Reference(const SweepPage& page, std::string_view bytes)
{
    if (!page.singleByte) {
        const auto r = IconvAll("UTF-16LE", page.iconvName, bytes);
        return r ? std::optional(Units(*r)) : std::nullopt;
    }
    static uint32_t tableOf = 0;
    static std::optional<std::u16string> table[256];
    if (tableOf != page.codePage) {
        tableOf = page.codePage;
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const auto r = IconvAll("UTF-16LE", page.iconvName, std::string_view(&c, 1));
            table[b] = r ? std::optional(Units(*r)) : std::nullopt;
            if (page.codePage == CP_WINANSI && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D))
                table[b] = std::u16string(1, char16_t(b));
        }
    }
    std::u16string text;
    for (const char c : bytes) {
        if (!table[uint8_t(c)])
            return std::nullopt;
        text += *table[uint8_t(c)];
    }
    return text;
}

// Every 8-bit -> Unicode path of an engine (and the writer) for one input.
struct Decoded {
    std::string path;
    std::u16string utf16; // set for the UTF-16 paths
    std::string utf8;     // set for the UTF-8 paths
    bool isUtf16;
};

// `allPaths` false: only the two string forms.
std::vector<Decoded> DecodeAllPaths(uint32_t cp, std::string_view in, bool allPaths)
{
    const TQulAnsiConvert* e = TQulAnsiConvert::Engine(cp);
    std::vector<Decoded> out;
    out.push_back({"AnsiToUnicodeString", e->AnsiToUnicodeString(in), {}, true});
    out.push_back({"AnsiToUTF8", {}, e->AnsiToUTF8(in), false});
    if (!allPaths)
        return out;
    {
        std::u16string buf(in.size() + 2, u'\xAAAA');
        const char16_t* end = e->AnsiBufferToUnicode(buf.data(), in.data(), in.size());
        const size_t n = size_t(end - buf.data());
        // The trailing zero must follow the text.
        out.push_back({"AnsiBufferToUnicode", buf.substr(0, n) + (buf[n] == 0 ? u"" : u"\xFFFF?"), {}, true});
    }
    {
        std::string buf(in.size() * 3 + 1, '\xAA');
        const char* end = e->AnsiBufferToUTF8(buf.data(), in.data(), in.size());
        const size_t n = size_t(end - buf.data());
        out.push_back({"AnsiBufferToUTF8", {}, buf.substr(0, n) + (buf[n] == 0 ? "" : "<no zero>"), false});
    }
    out.push_back({"AnyAnsiToUTF8", {}, AnyAnsiToUTF8(in, cp), false});
    // The writer stops at a zero byte of an 8-bit text.
    if (in.find('\0') == std::string_view::npos) {
        auto w = TTextWriter::CreateOwnedStream(256);
        w->AddAnyAnsiBuffer(in.data(), int64_t(in.size()), cp, TTextWriterKind::twNone);
        out.push_back({"TTextWriter.AddAnyAnsiBuffer", {}, w->Text(), false});
        auto w2 = TTextWriter::CreateOwnedStream(256);
        e->AnsiBufferToWriter(in.data(), in.size(), TTextWriterKind::twNone, *w2);
        out.push_back({"AnsiBufferToWriter", {}, w2->Text(), false});
    }
    return out;
}

// Every Unicode -> 8-bit path for one text.
std::vector<std::pair<std::string, std::string>> EncodeAllPaths(uint32_t cp, std::u16string_view text)
{
    const TQulAnsiConvert* e = TQulAnsiConvert::Engine(cp);
    const std::string utf8 = *IconvAll("UTF-8", "UTF-16LE", LeBytes(text));
    std::vector<std::pair<std::string, std::string>> out;
    out.emplace_back("UnicodeStringToAnsi", e->UnicodeStringToAnsi(text));
    out.emplace_back("UTF8ToAnsi", e->UTF8ToAnsi(utf8));
    std::string buf(text.size() * 3 + utf8.size() * 3 + 8, '\0');
    out.emplace_back("UnicodeBufferToAnsi",
                     std::string(buf.data(), e->UnicodeBufferToAnsi(buf.data(), text.data(), text.size())));
    out.emplace_back("UTF8BufferToAnsi",
                     std::string(buf.data(), e->UTF8BufferToAnsi(buf.data(), utf8.data(), utf8.size())));
    char small[64];
    const size_t n = e->Utf8ToAnsiBuffer(utf8, small, sizeof small);
    out.emplace_back("Utf8ToAnsiBuffer", std::string(small, n));
    return out;
}

std::string HexOf(std::string_view s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string h;
    for (const char c : s) {
        h += digits[uint8_t(c) >> 4];
        h += digits[uint8_t(c) & 15];
        h += ' ';
    }
    return h;
}

// Checks one input on every path; returns false (after one failure message) on the
// first mismatch, so that a broken page does not flood the log.
bool CheckInput(const SweepPage& page, std::string_view in, bool allPaths)
{
    const auto ref = Reference(page, in);
    const bool unicodePage = page.codePage == CP_UTF8 || page.codePage == CP_UTF16;
    std::pair<std::string, std::optional<std::u16string>> lastUtf8;
    for (const Decoded& d : DecodeAllPaths(page.codePage, in, allPaths)) {
        // The UTF-8 and UTF-16 engines hand their own form on unchanged.
        if ((page.codePage == CP_UTF8 && !d.isUtf16) || (page.codePage == CP_UTF16 && d.isUtf16))
            continue;
        std::u16string got = d.utf16;
        if (!d.isUtf16) {
            // Strict UTF-8 (no over-long forms, no surrogates), judged by iconv; the
            // paths mostly agree, so the last one's judgement serves again.
            if (d.utf8 != lastUtf8.first || !lastUtf8.second) {
                const auto units = d.utf8.empty() ? std::optional<std::string>(std::string())
                                                  : IconvAll("UTF-16LE", "UTF-8", d.utf8);
                if (!units) {
                    ADD_FAILURE() << "cp" << page.codePage << " " << d.path << " of " << HexOf(in)
                                  << "gives broken UTF-8: " << HexOf(d.utf8);
                    return false;
                }
                lastUtf8 = {d.utf8, Units(*units)};
            }
            got = *lastUtf8.second;
        }
        if (!ValidUTF16(got)) {
            ADD_FAILURE() << "cp" << page.codePage << " " << d.path << " of " << HexOf(in)
                          << "gives broken UTF-16: " << HexOf(LeBytes(got));
            return false;
        }
        bool ok;
        if (ref)
            ok = got == *ref;
        else if (unicodePage)
            ok = true; // malformed input ends the conversion early (checked valid above)
        else if (page.singleByte)
            ok = got.find(u'?') != std::u16string::npos && got.size() == in.size();
        else
            ok = got.find(u'?') != std::u16string::npos;
        if (!ok) {
            ADD_FAILURE() << "cp" << page.codePage << " " << d.path << " of " << HexOf(in) << "gives "
                          << HexOf(LeBytes(got)) << (ref ? "expected " + HexOf(LeBytes(*ref)) : "expected '?'");
            return false;
        }
    }
    if (!ref || ref->empty() || unicodePage || !allPaths)
        return true;
    // Back again: the reference's own encoding of the text (a character with two
    // bytes goes to the one iconv chooses).
    const auto back = IconvAll(page.iconvName, "UTF-16LE", LeBytes(*ref));
    // The buffer forms keep to their room of three bytes a source unit or byte: the
    // most whole characters that fit.
    auto inRoom = [&](size_t room) {
        std::string fit = back ? *back : std::string(in);
        for (size_t units = ref->size(); back && fit.size() > room;) {
            units -= units >= 2 && (*ref)[units - 1] >= 0xDC00 && (*ref)[units - 1] <= 0xDFFF ? 2 : 1;
            fit = *IconvAll(page.iconvName, "UTF-16LE", LeBytes(ref->substr(0, units)));
        }
        return fit;
    };
    const std::string utf8 = *IconvAll("UTF-8", "UTF-16LE", LeBytes(*ref));
    for (const auto& [path, bytes] : EncodeAllPaths(page.codePage, *ref)) {
        const std::string expected = path == "UnicodeBufferToAnsi" ? inRoom(ref->size() * 3)
                                     : path == "UTF8BufferToAnsi"  ? inRoom(utf8.size() * 3)
                                     : back                        ? *back
                                                                   : std::string(in);
        const bool ok = bytes == expected;
        if (!ok) {
            ADD_FAILURE() << "cp" << page.codePage << " " << path << " of the text of " << HexOf(in) << "gives "
                          << HexOf(bytes) << "expected " << HexOf(expected);
            return false;
        }
    }
    return true;
}

} // namespace

class CodePageSweep : public testing::TestWithParam<SweepPage> {};

// One page a case, so that the pages run side by side.
TEST_P(CodePageSweep, EveryByteAndPair)
{
    const SweepPage& page = GetParam();
    if (!IconvKnows(page.iconvName))
        GTEST_SKIP() << "glibc iconv lacks " << page.iconvName << ": code page " << page.codePage
                     << " not swept";
    bool pageOk = true;
    for (int b = 0; b < 256 && pageOk; ++b) {
        const char c = char(b);
        pageOk = CheckInput(page, std::string_view(&c, 1), true);
    }
    if (!page.singleByte) {
        // Every path where the first byte begins a character of more bytes (or
        // means nothing alone); the string forms after a character of its own.
        bool alone[256];
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            alone[b] = Reference(page, std::string_view(&c, 1)).value_or(u"").size() == 1;
        }
        for (int pair = 0; pair < 65536 && pageOk; ++pair) {
            const char two[2] = {char(pair >> 8), char(pair & 0xFF)};
            pageOk = CheckInput(page, std::string_view(two, 2), !alone[pair >> 8]);
        }
        return;
    }
    // A single-byte page's bytes are independent: each byte before and after one
    // of each kind (a control, "?", a letter, the edges of the upper half, a byte
    // the page leaves undefined), by the string forms.
    std::vector<char> kinds = {'\x00', '\x0A', '?', 'A', '\x7F', '\x80', '\x9F', '\xA0', '\xE9', '\xFF'};
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        if (!Reference(page, std::string_view(&c, 1))) {
            kinds.push_back(c);
            break;
        }
    }
    for (int b = 0; b < 256 && pageOk; ++b) {
        for (const char kind : kinds) {
            const char before[2] = {kind, char(b)}, after[2] = {char(b), kind};
            pageOk = pageOk && CheckInput(page, std::string_view(before, 2), false) &&
                     CheckInput(page, std::string_view(after, 2), false);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageSweep, testing::ValuesIn(kSweepPages),
                         [](const testing::TestParamInfo<SweepPage>& info) {
                             return "cp" + std::to_string(info.param.codePage);
                         });

// Every UTF-16 unit to a single-byte page: the byte iconv gives, "?" where it has none.
TEST(CodePageUnitSweep, EveryUnitToTheSingleBytePages)
{
    for (const SweepPage& page : kSweepPages) {
        if (!page.singleByte || !IconvKnows(page.iconvName))
            continue;
        const TQulAnsiConvert* e = TQulAnsiConvert::Engine(page.codePage);
        // The page's own "?" (EBCDIC has another byte for it).
        const std::string question = *IconvAll(page.iconvName, "UTF-16LE", LeBytes(u"?"));
        // Only a byte that means this very character has one (iconv also writes
        // letters with accents and equivalent marks): the units the page's bytes mean.
        std::vector<bool> meant(0x10000);
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            if (const auto r = IconvAll("UTF-16LE", page.iconvName, std::string_view(&c, 1)); r && r->size() == 2)
                meant[Units(*r)[0]] = true;
        }
        for (uint32_t u = 1; u < 0x10000; ++u) {
            const std::u16string text(1, char16_t(u));
            std::string expected = question;
            if (page.codePage == CP_WINANSI && (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D))
                expected = std::string(1, char(u));
            else if (const auto r = meant[u] ? IconvAll(page.iconvName, "UTF-16LE", LeBytes(text)) : std::nullopt;
                     r && r->size() == 1 && IconvAll("UTF-16LE", page.iconvName, *r) == LeBytes(text))
                expected = *r;
            const std::string got = e->UnicodeStringToAnsi(text);
            if (got != expected) {
                ADD_FAILURE() << "cp" << page.codePage << " U+" << std::hex << u << " gives " << HexOf(got)
                              << "expected " << HexOf(expected);
                break;
            }
        }
    }
}

// A character without a code becomes the page's "?", written through the same
// conversion state: a UTF-7 or ISO-2022 text stays valid.
TEST(CodePageUnmappable, QuestionMarkKeepsStatefulTextValid)
{
    struct Case {
        uint32_t codePage;
        const char* iconvName;
        std::u16string text;
        std::u16string replaced; // the text with "?" for what the page lacks
    };
    const Case cases[] = {
        {65000, "UTF-7", u"\u00E9\xD800\u00E9", u"\u00E9?\u00E9"},
        {65000, "UTF-7", u"\u00E9\xDC00", u"\u00E9?"},
        {65000, "UTF-7", u"\u00E9\xDC00\xD800x\u20AC", u"\u00E9??x\u20AC"},
        {50220, "ISO-2022-JP", u"\u65E5\u2603\u65E5", u"\u65E5?\u65E5"},
        {37, "IBM037", u"a\u2603b", u"a?b"},
        {932, "CP932", u"\u65E5\xD800", u"\u65E5?"},
    };
    for (const Case& c : cases) {
        if (!IconvKnows(c.iconvName))
            continue;
        const TQulAnsiConvert* e = TQulAnsiConvert::Engine(c.codePage);
        const std::string expected = *IconvAll(c.iconvName, "UTF-16LE", LeBytes(c.replaced));
        EXPECT_EQ(HexOf(e->UnicodeStringToAnsi(c.text)), HexOf(expected)) << c.codePage;
        std::string buf(c.text.size() * 3, '\0');
        const char* end = e->UnicodeBufferToAnsi(buf.data(), c.text.data(), c.text.size());
        const std::string got(buf.c_str(), end);
        if (expected.size() <= buf.size())
            EXPECT_EQ(HexOf(got), HexOf(expected)) << c.codePage;
        else // cut to the room of three bytes a unit: still valid
            EXPECT_TRUE(IconvAll("UTF-16LE", c.iconvName, got).has_value()) << c.codePage << ": " << HexOf(got);
    }
    // Malformed UTF-8 on every UTF-8 path: what comes out is valid UTF-7.
    const TQulAnsiConvert* utf7 = TQulAnsiConvert::Engine(65000);
    for (const std::string_view bad : {"\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9\xED\xA0\x80\xC3\xA9", "\xE2\x82"}) {
        char small[64];
        std::string buf(bad.size() * 3, '\0');
        const std::string outs[] = {
            utf7->UTF8ToAnsi(bad),
            std::string(buf.data(), utf7->UTF8BufferToAnsi(buf.data(), bad.data(), bad.size())),
            std::string(small, utf7->Utf8ToAnsiBuffer(bad, small, sizeof small)),
        };
        for (const std::string& out : outs)
            EXPECT_TRUE(IconvAll("UTF-16LE", "UTF-7", out).has_value()) << HexOf(bad) << "gives " << HexOf(out);
    }
}

// Utf8ToAnsiBuffer keeps to its room with whole characters and the bytes that close
// a shift: the longest start of the text whose encoding fits.
TEST(CodePageRoom, Utf8ToAnsiBufferKeepsWholeCharacters)
{
    struct Case {
        uint32_t codePage;
        const char* iconvName;
        std::u16string text;
    };
    const Case cases[] = {
        {65000, "UTF-7", u"a\u00E9\u00E8\U0001F600b+"},
        {932, "CP932", u"a\u65E5\u672Cb\u65E5"},
        {50220, "ISO-2022-JP", u"a\u65E5\u672Cb\u65E5"},
        {54936, "GB18030", u"a\u00C0\U0001F600\u4E2D"},
        {CP_UTF8, "UTF-8", u"a\u00E9\u65E5\U0001F600b"},
        {CP_UTF16, "UTF-16LE", u"a\U0001F600b"},
    };
    for (const Case& c : cases) {
        if (!IconvKnows(c.iconvName))
            continue;
        const TQulAnsiConvert* e = TQulAnsiConvert::Engine(c.codePage);
        const std::string utf8 = *IconvAll("UTF-8", "UTF-16LE", LeBytes(c.text));
        const std::string whole = *IconvAll(c.iconvName, "UTF-16LE", LeBytes(c.text));
        for (size_t destSize = 1; destSize <= whole.size() + 2; ++destSize) {
            std::string expected;
            for (size_t units = 0; units <= c.text.size(); ++units) {
                if (units > 0 && units < c.text.size() && c.text[units - 1] >= 0xD800 && c.text[units - 1] <= 0xDBFF)
                    continue;
                const std::string prefix = *IconvAll(c.iconvName, "UTF-16LE", LeBytes(c.text.substr(0, units)));
                if (prefix.size() < destSize)
                    expected = prefix;
            }
            std::string dest(destSize, '\xAA');
            const size_t n = e->Utf8ToAnsiBuffer(utf8, dest.data(), destSize);
            EXPECT_EQ(HexOf(dest.substr(0, n)), HexOf(expected)) << "cp" << c.codePage << " room " << destSize - 1;
            EXPECT_EQ(dest[n], '\0') << "cp" << c.codePage << " room " << destSize - 1;
        }
    }
}
