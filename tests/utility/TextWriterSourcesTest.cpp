// Where the text a writer adds may come from (its own text, its stream's
// storage), what cancelling leaves in the stream, how an owned file is
// finished, echo callbacks that fail, and dates and time logs beyond the range
// their texts hold.

#include "utility/QulException.h"
#include "utility/TextStreams.h"
#include "utility/TextWriter.h"

#include "FailingAllocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

using namespace qul;

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own for one test, removed afterwards.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const char* name)
        : path(std::filesystem::temp_directory_path() / ("calidrex-" + std::string(name) + "-" +
                                                         std::to_string(::testing::UnitTest::GetInstance()->random_seed())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
};

std::string Escaped(std::string_view text)
{
    auto w = TTextWriter::CreateOwnedStream(8192);
    w->AddJSONEscape(text);
    return w->Text();
}

} // namespace

// A writer adding its own text adds all of it once more, whether that text is
// still pending or partly in the stream, whatever stream it writes to.
TEST(TextWriterSources, AWriterAddsItsOwnTextWhole)
{
    const std::string pending = std::string(200, 'a') + std::string(14, '"');
    const std::string flushed = std::string(300, 'a') + "b";
    struct Target {
        const char* name;
        std::function<std::unique_ptr<TTextWriter>(std::unique_ptr<TStream>&)> make;
    };
    const Target targets[] = {
        {"owned string stream", [](std::unique_ptr<TStream>&) { return TTextWriter::CreateOwnedStream(256); }},
        {"string stream after a start",
         [](std::unique_ptr<TStream>& s) {
             auto* stream = new TRawByteStringStream("start");
             s.reset(stream);
             stream->Seek(0, TSeekOrigin::End);
             return std::make_unique<TTextWriter>(stream, 256);
         }},
        {"memory stream",
         [](std::unique_ptr<TStream>& s) {
             s = std::make_unique<TMemoryStream>();
             return std::make_unique<TTextWriter>(s.get(), 256);
         }},
    };
    for (const Target& t : targets)
        for (const std::string& text : {pending, flushed})
            for (const bool escape : {false, true}) {
                std::unique_ptr<TStream> stream;
                auto w = t.make(stream);
                w->AddNoJSONEscape(text);
                if (escape)
                    w->AddJSONEscape(*w);
                else
                    w->AddNoJSONEscape(*w);
                EXPECT_EQ(w->Text(), text + (escape ? Escaped(text) : text))
                    << t.name << ", " << text.size() << " bytes, escaped " << escape;
            }
}

// A text that lies in the writer's target stream is read whole although
// writing moves the stream's storage.
TEST(TextWriterSources, TextsInTheTargetStreamAreReadBeforeItMoves)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "<\"" + std::to_string(i) + "&>\n";
    struct Addition {
        const char* name;
        std::function<void(TTextWriter&, std::string_view)> add;
    };
    const Addition additions[] = {
        {"plain", [](TTextWriter& w, std::string_view s) { w.AddNoJSONEscape(s); }},
        {"JSON", [](TTextWriter& w, std::string_view s) { w.AddJSONEscape(s); }},
        {"HTML", [](TTextWriter& w, std::string_view s) { w.AddHtmlEscape(s); }},
        {"XML", [](TTextWriter& w, std::string_view s) { w.AddXmlEscape(s); }},
        {"same line", [](TTextWriter& w, std::string_view s) { w.AddOnSameLine(s); }},
        {"quoted", [](TTextWriter& w, std::string_view s) { w.AddQuotedStr(s, '"'); }},
        {"copies", [](TTextWriter& w, std::string_view s) { w.AddStrings(s, 3); }},
        {"Base64", [](TTextWriter& w, std::string_view s) { w.WrBase64(s.data(), s.size(), true); }},
        {"hexadecimal", [](TTextWriter& w, std::string_view s) { w.AddBinToHex(s.data(), s.size()); }},
        {"code page", [](TTextWriter& w, std::string_view s) {
             w.AddAnyAnsiBuffer(s.data(), int64_t(s.size()), 1252, TTextWriterKind::twJSONEscape);
         }},
    };
    for (const Addition& a : additions) {
        std::string expected;
        {
            auto reference = TTextWriter::CreateOwnedStream(256);
            a.add(*reference, text);
            expected = text + reference->Text();
        }
        TRawByteStringStream strings;
        TTextWriter toStrings(&strings, 256);
        toStrings.AddNoJSONEscape(text);
        toStrings.FlushToStream();
        strings.DataString().shrink_to_fit(); // any growth moves it
        a.add(toStrings, strings.DataString());
        EXPECT_TRUE(toStrings.Text() == expected) << a.name << " into a string stream";

        TMemoryStream memory;
        TTextWriter toMemory(&memory, 256);
        toMemory.AddNoJSONEscape(text);
        toMemory.FlushToStream();
        a.add(toMemory, std::string_view(memory.Memory().data(), memory.Memory().size()));
        EXPECT_TRUE(toMemory.Text() == expected) << a.name << " into a memory stream";
    }
}

// Cancelling goes back to where the writer started and leaves what stood in
// the stream beyond it; the next bytes written take its place.
TEST(TextWriter, CancellingLeavesTheStreamBeyondTheStart)
{
    TRawByteStringStream stream("0123456789ABCDEFGHIJ");
    stream.Seek(10, TSeekOrigin::Beginning);
    TTextWriter w(&stream);
    w.CancelAll();
    EXPECT_EQ(stream.DataString(), "0123456789ABCDEFGHIJ");
    w.AddNoJSONEscape("abc");
    w.FlushToStream();
    w.CancelAll();
    EXPECT_EQ(stream.Position(), 10);
    EXPECT_EQ(w.TextLength(), 0);
    EXPECT_EQ(w.Text(), "");
    w.AddNoJSONEscape("xy");
    EXPECT_EQ(w.Text(), "xy");
    // A string stream's write ends the stream after what it wrote.
    EXPECT_EQ(stream.DataString(), "0123456789xy");
    w.ForceContent("XY");
    EXPECT_EQ(stream.DataString(), "0123456789XY");
    EXPECT_EQ(w.Text(), "XY");

    TMemoryStream memory;
    memory.Write("0123456789ABCDEFGHIJ", 20);
    memory.Seek(10, TSeekOrigin::Beginning);
    TTextWriter m(&memory);
    m.AddNoJSONEscape("abc");
    m.FlushToStream();
    m.CancelAll();
    m.AddNoJSONEscape("x");
    EXPECT_EQ(m.Text(), "x");
    EXPECT_EQ(std::string(memory.Memory().data(), memory.Memory().size()), "0123456789xbcDEFGHIJ");
}

// An owned file replaces the old one only when the writer ends normally: then
// with everything written, pending text included. Unwinding from an exception
// keeps the old file. The temporary file has a name of its own, so a file of
// the user's beside it is never touched.
TEST(TextWriter, OwnedFileReplacesTheOldOneOnlyWhenFinished)
{
    ScratchFolder folder("textwriter-file");
    const auto path = folder.path / "out.json";
    const auto usersTmp = folder.path / "out.json.tmp";
    const std::string text = std::string(600, 'x') + "end";
    const auto start = [&] {
        std::ofstream(path) << "old content";
        std::ofstream(usersTmp) << "the user's own file";
    };
    // Only the two files are left, the user's as it was.
    const auto untouched = [&](const char* when) {
        EXPECT_EQ(ReadFile(usersTmp), "the user's own file") << when;
        EXPECT_EQ(FolderEntries(folder.path), (std::vector<std::string>{"out.json", "out.json.tmp"})) << when;
    };

    start();
    try {
        auto w = TTextWriter::CreateOwnedFileStream(path.string(), 256);
        w->AddNoJSONEscape(text);
        EXPECT_EQ(ReadFile(usersTmp), "the user's own file");
        throw std::runtime_error("failed half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadFile(path), "old content");
    untouched("after an exception");

    start();
    {
        auto w = TTextWriter::CreateOwnedFileStream(path.string(), 256);
        w->AddNoJSONEscape(text);
    }
    EXPECT_EQ(ReadFile(path), text);
    untouched("after a writer ended without a flush");

    start();
    {
        auto w = TTextWriter::CreateOwnedFileStream(path.string(), 256);
        w->AddNoJSONEscape(text);
        w->FlushFinal();
        EXPECT_EQ(ReadFile(path), "old content");
    }
    EXPECT_EQ(ReadFile(path), text);
    untouched("after a writer ended after its final flush");
}

namespace {

struct FailingEcho {
    enum class Failure { None, Standard, Other } failure = Failure::None;
    std::vector<std::string> lines;
    static bool Echo(void* self, TTextWriter&, TQulLogInfo, const std::string& line)
    {
        auto* echo = static_cast<FailingEcho*>(self);
        echo->lines.push_back(line);
        if (echo->failure == Failure::Standard)
            throw std::runtime_error("echo failed");
        if (echo->failure == Failure::Other)
            throw 42;
        return true;
    }
    TTextWriterWithEcho::TOnTextWriterEcho Callback() { return {&FailingEcho::Echo, this}; }
};

} // namespace

// Whatever a callback throws stays inside the writer: the callback is removed
// and the others, before and after it, still get every line.
TEST(TextWriterWithEcho, CallbacksThrowingAnythingAreRemoved)
{
    for (const auto failure : {FailingEcho::Failure::Standard, FailingEcho::Failure::Other}) {
        TRawByteStringStream stream;
        TTextWriterWithEcho w(&stream, 256);
        FailingEcho first, failing, last;
        failing.failure = failure;
        w.EchoAdd(first.Callback());
        w.EchoAdd(failing.Callback());
        w.EchoAdd(last.Callback());
        for (const char* line : {"one", "two"}) {
            w.AddNoJSONEscape(line);
            EXPECT_NO_THROW(w.AddEndOfLine());
        }
        const std::vector<std::string> both{"one", "two"};
        EXPECT_EQ(first.lines, both);
        EXPECT_EQ(last.lines, both);
        EXPECT_EQ(failing.lines, std::vector<std::string>{"one"});
        EXPECT_EQ(w.Text(), "one\ntwo\n");
    }
}

// Years past 9999 are written as 9999 with their month, day and time; a value
// that is no number is written as no date.
TEST(TextWriter, DatesBeyondTheirTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void(TTextWriter&)> add;
        std::string expected;
    };
    const Case cases[] = {
        // Day 2958465 is 9999-12-31, day 3000000 10113-09-19, day 10000000 29279-01-24.
        {[](TTextWriter& w) { w.AddDateTime(2958465.5, 'T', '"', true); }, "\"9999-12-31T12:00:00.000\""},
        {[](TTextWriter& w) { w.AddDateTime(3000000.25, 'T', '"', true); }, "\"9999-09-19T06:00:00.000\""},
        {[](TTextWriter& w) { w.AddDateTime(3000000, true); }, "9999-09-19"},
        {[](TTextWriter& w) { w.AddDateTimeMS(1e7, true, 'T', "Z"); }, "9999-01-24T00:00:00.000Z"},
        {[](TTextWriter& w) { w.AddDateTimeMS(1e7 + 0.5, false, 'T', ""); }, "99990124T120000000"},
        {[](TTextWriter& w) { w.AddDateTimeMS(2958465.75, true, ' ', ""); }, "9999-12-31 18:00:00.000"},
        {[](TTextWriter& w) { w.AddUnixTime(int64_t(3000000 - 25569) * 86400); }, "9999-09-19"},
        {[&](TTextWriter& w) { w.AddDateTime(nan, 'T', '"', true); }, "\"\""},
        {[&](TTextWriter& w) { w.AddDateTime(nan, true); }, ""},
        {[&](TTextWriter& w) { w.AddDateTime(infinity, 'T', '"'); }, "\"\""},
        {[&](TTextWriter& w) { w.AddDateTime(-infinity, 'T', '"'); }, "\"\""},
        {[&](TTextWriter& w) { w.AddDateTimeMS(nan); }, ""},
        {[&](TTextWriter& w) { w.AddDateTimeMS(infinity); }, ""},
        {[&](TTextWriter& w) { w.AddDateTimeMS(1e300, true, 'T', ""); }, "9999-"},
        // Before year 1 a date is written as zeros; the earliest Unix times get there.
        {[](TTextWriter& w) { w.AddUnixTime(std::numeric_limits<int64_t>::min()); }, "0000-00-00T00:00:00"},
        {[](TTextWriter& w) { w.AddUnixMSTime(std::numeric_limits<int64_t>::min(), true); },
         "0000-00-00T00:00:00.000"},
    };
    for (const Case& c : cases) {
        const std::string text = [&] {
            auto w = TTextWriter::CreateOwnedStream(256);
            c.add(*w);
            return w->Text();
        }();
        if (c.expected == "9999-") // a date of year 9999, whatever its day
            EXPECT_EQ(text.substr(0, 5), c.expected) << text;
        else
            EXPECT_EQ(text, c.expected);
    }
}

// A time log writes its date and time when its fields hold them; any other
// value (negative, a month, day or time out of range) is no date, as 0 is.
TEST(TextWriter, TimeLogsOnlyOfValidFields)
{
    const auto pack = [](int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
        return TTimeLog((year << 26) | ((month - 1) << 22) | ((day - 1) << 17) | (hour << 12) | (minute << 6) |
                        second);
    };
    const std::pair<TTimeLog, std::string> cases[] = {
        {pack(2001, 2, 3, 4, 5, 6), "2001-02-03T04:05:06"},
        {pack(2001, 2, 3, 0, 0, 0), "2001-02-03"},
        {pack(0, 1, 1, 4, 5, 6), "T04:05:06"},
        {pack(12345, 6, 7, 8, 9, 10), "9999-06-07T08:09:10"},
        {0, ""},
        {-1, ""},
        {std::numeric_limits<TTimeLog>::min(), ""},
        {pack(2001, 13, 3, 4, 5, 6), ""},
        {pack(2001, 2, 32, 4, 5, 6), ""},
        {pack(2001, 2, 3, 24, 5, 6), ""},
        {pack(2001, 2, 3, 4, 60, 6), ""},
        {pack(2001, 2, 3, 4, 5, 63), ""},
    };
    for (const auto& [value, expected] : cases) {
        auto w = TTextWriter::CreateOwnedStream(256);
        w->AddTimeLog(value);
        EXPECT_EQ(w->Text(), expected) << value;
    }
}

// The file an owned writer leaves holds exactly the text it kept: cancelled or
// re-formatted text shorter than what was pushed before leaves nothing behind,
// another stream attached first finishes the file with its pending text, and
// the same stream attached again stays the writer's.
TEST(TextWriter, OwnedFileHoldsTheTextKept)
{
    ScratchFolder folder("textwriter-kept");
    const auto path = folder.path / "out.json";
    std::string json = "{";
    for (int i = 0; i < 40; ++i)
        json += "\"name" + std::to_string(i) + "\": [1, 2, {\"x\": \"y\"}], ";
    json += "\"end\": null}";
    struct Case {
        const char* name;
        std::function<std::string(std::unique_ptr<TTextWriter>&)> write; // returns the text expected
    };
    const Case cases[] = {
        {"cancelled",
         [](std::unique_ptr<TTextWriter>& w) {
             w->AddChars('a', 1000);
             w->CancelAll();
             w->AddNoJSONEscape("B");
             return std::string("B");
         }},
        {"re-formatted",
         [&json](std::unique_ptr<TTextWriter>& w) {
             w->AddNoJSONEscape(json);
             std::string text;
             w->SetText(text, TTextWriterJSONFormat::jsonUnquotedPropNameCompact);
             EXPECT_LT(text.size(), json.size());
             EXPECT_EQ(text.substr(0, 9), "{name0:[1");
             return text;
         }},
        {"no stream attached",
         [&path](std::unique_ptr<TTextWriter>& w) {
             w->AddChars('a', 1000);
             w->AddNoJSONEscape("end");
             w->SetStream(nullptr);
             EXPECT_EQ(ReadFile(path), std::string(1000, 'a') + "end");
             w->AddNoJSONEscape("dropped");
             return std::string(1000, 'a') + "end";
         }},
        {"another stream attached",
         [&path](std::unique_ptr<TTextWriter>& w) {
             w->AddNoJSONEscape("one");
             TRawByteStringStream other;
             w->SetStream(&other);
             EXPECT_EQ(ReadFile(path), "one");
             w->AddNoJSONEscape("two");
             EXPECT_EQ(w->Text(), "two");
             w->SetStream(nullptr);
             return std::string("one");
         }},
        {"the same stream attached again",
         [](std::unique_ptr<TTextWriter>& w) {
             w->AddNoJSONEscape("abc");
             w->SetStream(w->Stream(), false);
             w->AddNoJSONEscape("def");
             w->SetStream(w->Stream(), true);
             w->AddNoJSONEscape("ghi");
             return std::string("abcdefghi");
         }},
    };
    for (const Case& c : cases) {
        std::ofstream(path) << "OLD";
        std::string expected;
        {
            auto w = TTextWriter::CreateOwnedFileStream(path.string(), 256);
            expected = c.write(w);
        }
        EXPECT_EQ(ReadFile(path), expected) << c.name;
        EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"out.json"}) << c.name;
    }

    // A string stream attached again is neither freed nor left behind.
    auto w = TTextWriter::CreateOwnedStream(256);
    w->AddNoJSONEscape("abc");
    w->SetStream(w->Stream(), true);
    w->AddNoJSONEscape("def");
    EXPECT_EQ(w->Text(), "def");
}

// Whatever the flush callback throws while the writer ends, the old file stays
// and the program goes on.
TEST(TextWriter, FailingFlushCallbackKeepsTheOldFile)
{
    ScratchFolder folder("textwriter-callback");
    const auto path = folder.path / "out.json";
    for (const bool standard : {true, false}) {
        std::ofstream(path) << "OLD";
        {
            auto w = TTextWriter::CreateOwnedFileStream(path.string(), 256);
            w->OnFlushToStream = [standard](const char*, size_t) {
                if (standard)
                    throw std::runtime_error("flush failed");
                throw 42;
            };
            w->AddNoJSONEscape("new");
        }
        EXPECT_EQ(ReadFile(path), "OLD") << standard;
        EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"out.json"}) << standard;
    }
}

// A flush callback may reset itself while it runs; what it holds stays usable.
TEST(TextWriter, AFlushCallbackThatResetsItself)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream, 256);
    const std::string held(200, 'z'); // too long to live inside the callback
    std::string seen;
    w.OnFlushToStream = [&w, held, &seen](const char*, size_t) {
        w.OnFlushToStream = nullptr;
        seen = held;
    };
    w.AddNoJSONEscape("abc");
    w.FlushToStream();
    EXPECT_EQ(seen, held);
    EXPECT_EQ(w.Text(), "abc");
}

// A file reached through a link is written through it: the link stays.
TEST(TextWriter, OwnedFileThroughALink)
{
    ScratchFolder folder("textwriter-link");
    std::filesystem::create_directories(folder.path / "real");
    const auto target = folder.path / "real" / "out.json";
    const auto link = folder.path / "out.json";
    std::ofstream(target) << "OLD";
    std::filesystem::create_symlink("real/out.json", link);
    {
        auto w = TTextWriter::CreateOwnedFileStream(link.string(), 256);
        w->AddNoJSONEscape("new");
        w->FlushFinal();
        // The new file is made beside the target, whatever file system that is on.
        EXPECT_EQ(FolderEntries(folder.path), (std::vector<std::string>{"out.json", "real"}));
        EXPECT_EQ(FolderEntries(folder.path / "real").size(), 2u);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(FolderEntries(folder.path / "real"), std::vector<std::string>{"out.json"});

    // A link to a file not made yet: the file is made, the link stays.
    const auto ahead = folder.path / "ahead.json";
    std::filesystem::create_symlink("real/later.json", ahead);
    {
        auto w = TTextWriter::CreateOwnedFileStream(ahead.string(), 256);
        w->AddNoJSONEscape("later");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(ahead));
    EXPECT_EQ(ReadFile(folder.path / "real" / "later.json"), "later");
}

// What is not a regular file the user may write is refused at once, also for
// the superuser, and left as it was.
TEST(TextWriter, OwnedFileRefusesWhatItMayNotReplace)
{
    ScratchFolder folder("textwriter-refused");
    const auto readOnly = folder.path / "read-only.json";
    std::ofstream(readOnly) << "KEEP";
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const auto fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const auto dir = folder.path / "dir";
    std::filesystem::create_directories(dir);
    const auto linkToDir = folder.path / "dir-link";
    std::filesystem::create_symlink("dir", linkToDir);
    const auto missingFolder = folder.path / "missing" / "out.json";
    const std::vector<std::string> before = FolderEntries(folder.path);
    for (const auto& path : {readOnly, fifo, dir, linkToDir, missingFolder}) {
        EXPECT_THROW(TTextWriter::CreateOwnedFileStream(path.string(), 256), EQulException) << path;
        EXPECT_EQ(FolderEntries(folder.path), before) << path;
        EXPECT_TRUE(FolderEntries(dir).empty()) << path;
    }
    EXPECT_EQ(ReadFile(readOnly), "KEEP");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// The text may be read back into the string the target stream holds.
TEST(TextWriter, SetTextIntoTheStreamsOwnString)
{
    for (const std::string start : {"", "0123456789"}) {
        TRawByteStringStream s(start);
        s.Seek(0, TSeekOrigin::End);
        TTextWriter w(&s);
        w.AddNoJSONEscape("hello world");
        w.SetText(s.DataString());
        EXPECT_EQ(s.DataString(), "hello world") << start;
        EXPECT_EQ(w.Text(), "hello world") << start;
    }
}

// A re-format that runs out of memory keeps the text: in the writer, or given
// to the caller as it stood.
TEST(TextWriter, SetTextKeepsTheTextWhenTheLayoutFails)
{
    const std::string json = R"({"a":[1,2,3],"b":{"c":"some text that is long enough to need the heap"}})";
    for (const std::string start : {"", "0123456789"}) {
        bool done = false;
        for (long n = 1; n < 500 && !done; ++n) {
            TRawByteStringStream s(start);
            s.Seek(0, TSeekOrigin::End);
            TTextWriter w(&s, 256);
            w.AddNoJSONEscape(json);
            std::string out;
            bool threw = false;
            {
                utiltest::TFailingAllocation fail(n);
                try {
                    w.SetText(out, TTextWriterJSONFormat::jsonHumanReadable);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                done = !fail.Failed();
            }
            if (!threw) {
                EXPECT_TRUE(done) << start << " " << n;
                EXPECT_NE(out.find("\"c\": \"some text"), std::string::npos) << start << " " << n;
                continue;
            }
            EXPECT_TRUE(out == json || (out.empty() && w.Text() == json)) << start << " " << n << ": [" << out << "]";
            EXPECT_EQ(s.DataString().substr(0, start.size()), start) << n;
        }
        EXPECT_TRUE(done) << start;
    }
}

// Texts in the lent buffer ahead of where the writer writes are read before
// the first bytes added overwrite them.
TEST(TextWriterSources, TextsInTheUnusedBufferAreReadFirst)
{
    struct Case {
        const char* name;
        char fill;
        std::function<void(TTextWriter&, std::string_view)> add;
        std::string each; // the output of one byte of the text
    };
    const Case cases[] = {
        {"JSON", '\x01', [](TTextWriter& w, std::string_view s) { w.AddJSONEscape(s); }, "\\u0001"},
        {"HTML", '&', [](TTextWriter& w, std::string_view s) { w.AddHtmlEscape(s); }, "&amp;"},
        {"XML", '<', [](TTextWriter& w, std::string_view s) { w.AddXmlEscape(s); }, "&lt;"},
        {"hexadecimal", 'A', [](TTextWriter& w, std::string_view s) { w.AddBinToHex(s.data(), s.size()); }, "41"},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(4096);
        TRawByteStringStream stream;
        TTextWriter w(&stream, buffer.data(), int(buffer.size()));
        w.AddChars(c.fill, 100);
        w.CancelAll();
        c.add(w, std::string_view(buffer.data() + 50, 50));
        std::string expected;
        for (int i = 0; i < 50; ++i)
            expected += c.each;
        EXPECT_EQ(w.Text(), expected) << c.name;
    }
}

// UTF-16 texts, templates and argument lists that lie in the target stream's storage
// are read whole although writing moves it.
TEST(TextWriterSources, UTF16TextsAndTemplatesInTheTargetStream)
{
    std::u16string wide;
    for (int i = 0; i < 300; ++i)
        wide += u"\u00e9\"\n\u20ac" + std::u16string(1, char16_t(u'a' + i % 26));
    std::string format;
    for (int i = 0; i < 300; ++i)
        format += "<" + std::to_string(i) + ":%>";
    struct Case {
        const char* name;
        std::function<void(TTextWriter&, const char*)> add; // the stored text starts at the pointer
    };
    const size_t wideBytes = wide.size() * sizeof(char16_t);
    const auto storedArgs = [&](const char* p) {
        const std::string_view stored(p + wideBytes, format.size());
        const std::u16string_view storedWide(reinterpret_cast<const char16_t*>(p), wide.size());
        return std::vector<TVarRec>{stored, storedWide, stored.substr(5, 30), stored};
    };
    const Case cases[] = {
        {"JSON UTF-16",
         [&](TTextWriter& w, const char* p) {
             w.AddW(std::u16string_view(reinterpret_cast<const char16_t*>(p), wide.size()), TTextWriterKind::twJSONEscape);
         }},
        {"UTF-16 on one line",
         [&](TTextWriter& w, const char* p) {
             w.AddOnSameLineW(std::u16string_view(reinterpret_cast<const char16_t*>(p), wide.size()));
         }},
        {"plain UTF-16",
         [&](TTextWriter& w, const char* p) {
             w.AddNoJSONEscapeW(std::u16string_view(reinterpret_cast<const char16_t*>(p), wide.size()));
         }},
        {"template and arguments",
         [&](TTextWriter& w, const char* p) {
             const std::string_view stored(p + wideBytes, format.size());
             const std::u16string_view storedWide(reinterpret_cast<const char16_t*>(p), wide.size());
             w.Add(stored, {stored, stored.substr(0, 40), storedWide}, TTextWriterKind::twJSONEscape);
         }},
        {"argument list", [&](TTextWriter& w, const char* p) { w.Add(TVarRecs(storedArgs(p))); }},
        {"CSV of arguments", [&](TTextWriter& w, const char* p) { w.AddCSVConst(storedArgs(p)); }},
        {"names and values", [&](TTextWriter& w, const char* p) { w.AddJSONEscape(TVarRecs(storedArgs(p))); }},
    };
    std::string bytes(reinterpret_cast<const char*>(wide.data()), wideBytes);
    bytes += format;
    for (const Case& c : cases) {
        std::string expected;
        {
            auto reference = TTextWriter::CreateOwnedStream(256);
            c.add(*reference, bytes.data());
            expected = bytes + reference->Text();
        }
        TRawByteStringStream strings;
        TTextWriter toStrings(&strings, 256);
        toStrings.AddNoJSONEscape(bytes);
        toStrings.FlushToStream();
        strings.DataString().shrink_to_fit(); // any growth moves it
        c.add(toStrings, strings.DataString().data());
        EXPECT_TRUE(toStrings.Text() == expected) << c.name << " into a string stream";

        TMemoryStream memory;
        TTextWriter toMemory(&memory, 256);
        toMemory.AddNoJSONEscape(bytes);
        toMemory.FlushToStream();
        c.add(toMemory, memory.Memory().data());
        EXPECT_TRUE(toMemory.Text() == expected) << c.name << " into a memory stream";
    }
}
