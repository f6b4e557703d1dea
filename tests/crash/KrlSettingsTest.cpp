/*
 * Tests the settings store. A binary settings resource is registered per module, parsed into a
 * property list, and read through TIKXSettings objects with typed getters and setters. A value
 * missing from a module's block comes from the main settings or a built-in table. All objects of a
 * module share one block, which is freed with its last holder. A hand-built Resource writer
 * supplies the bytes, and the fixture captures library messages and unregisters every module it
 * registered, so each test leaves the registry as it found it.
 */
#include "crash/KrlSettings.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

using namespace krl;

namespace {

// A settings resource written byte by byte, independent of the program's own writer.
class Resource {
public:
    // Every resource starts with the same fixed header. Entries follow it, and End closes the list
    // with two zero bytes.
    Resource() { Raw("TPF0\x08TKrellix\x07Krellix"); }
    Resource& Raw(const std::string& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A name is one length byte followed by its bytes, so a name written here is at most 255 bytes
    // long.
    Resource& Name(const std::string& name) { return Raw(std::string(1, char(name.size())) + name); }
    // An entry is its name, a type byte, then the value. Bool writes no value bytes, only one of
    // two type bytes.
    Resource& Bool(const std::string& name, bool v) { return Name(name).Raw(v ? "\x09" : "\x08"); }
    // The value takes one byte after the type byte: -3 is stored as 0xFD and parses back to -3.
    Resource& Int8(const std::string& name, int v) { return Name(name).Raw(std::string("\x02") + char(v)); }
    Resource& Int32(const std::string& name, std::uint32_t v)
    {
        Name(name).Raw("\x04");
        // Lowest byte first: 0xFFFFFFFE is written FE FF FF FF, which the parser reads back as the
        // signed -2.
        for (int i = 0; i < 4; ++i)
            Raw(std::string(1, char(v >> (8 * i))));
        return *this;
    }
    Resource& Short(const std::string& name, const std::string& text, char type = '\x06')
    {
        // A type byte (0x06 unless given), one length byte, then the text. With 0x07 the bytes are
        // read as UTF-8: C3 BC comes back as ü in the test below.
        return Name(name).Raw(std::string(1, type) + char(text.size()) + text);
    }
    Resource& End() { return Raw(std::string("\0\0", 2)); }
    std::vector<std::uint8_t> Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};


class KrlSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages are collected as "caption: text" instead of being shown, so tests can compare
        // them.
        SetLibraryMessageSink([this](const std::string& text, const std::string& caption) {
            messages.push_back(caption + ": " + text);
        });
    }
    void TearDown() override
    {
        // Clears the main settings and unregisters every module the test registered, so no block
        // carries over into the next test.
        SetMainSettings(nullptr);
        for (KrlModule m : registered)
            UnregisterSettingsResource(m);
        SetLibraryMessageSink(nullptr);
    }
    KrlModule Register(KrlModule module, const Resource& r)
    {
        RegisterSettingsResource(module, r.Bytes());
        registered.push_back(module);
        return module;
    }
    std::vector<std::string> messages;
    std::vector<KrlModule> registered;
};

} // namespace

TEST_F(KrlSettingsTest, ProgramValuesAndBuiltinDefaults)
{
    // Reads the program's own settings, which are not registered by this test.
    const IKXModuleSettings s = SettingsOfModule(0);
    ASSERT_TRUE(s->IsValid());
    EXPECT_TRUE(s->Enabled());
    EXPECT_TRUE(s->LinkInSettings());
    EXPECT_EQ(s->GetSmtpPort(), 25u); // stored twice, 25 then 0: the first wins
    EXPECT_EQ(s->GetBugReportFile(), u"bugreport.txt");
    EXPECT_EQ(s->GetFocusedButton(), TKXButton::bSendBugReport);
    EXPECT_EQ(s->GetFilter1Classes(), u"EDBEditError");
    EXPECT_EQ(s->GetFilter2Classes(), u"");
    EXPECT_EQ(s->GetFilter1ShowSetting(), TKXShowSetting::ssSimpleBox);
    EXPECT_EQ(s->GetDupFreezeDef(), TKXDupDef::ddAllStacksIdentical);
    EXPECT_EQ(s->GetBugReportFileSize(), 100000u);
    EXPECT_EQ(s->GetBugTrackerDescription(), u"error details: \r\n%errorDetails%");
    EXPECT_EQ(s->FreezeTimeout(), 60000u);
    // Absent from the program's resource: the built-in table answers.
    EXPECT_EQ(s->GetAutoDelay(), 60u);
    EXPECT_EQ(s->GetMailFrom(), u"");
    EXPECT_TRUE(s->LinkInMapFile());
    // Absent from both: false, 0, empty.
    EXPECT_FALSE(s->GetPropBool("NoSuchKey"));
    // Names are compared exactly.
    EXPECT_EQ(s->GetPropInt("smtpport"), 0);
    // The password getters give empty strings for these settings.
    EXPECT_EQ(s->GetSmtpPassword(), u"");
    EXPECT_EQ(s->GetHttpPassword(), u"");
    EXPECT_EQ(s->GetBugTrackerPassword(), u"");
}

TEST_F(KrlSettingsTest, UnknownValueTypeKeepsWhatCameBefore)
{
    // Ten good Int8 entries, then a value with the unknown type byte 5, then a valid Bool. The
    // parse reports the bad type once, still returns true, and keeps only the ten entries before
    // it; the Bool after it is lost.
    Resource r;
    for (int i = 0; i < 10; ++i)
        r.Int8("Key" + std::to_string(i), i);
    r.Name("Bad").Raw("\x05").Bool("After", true).End();
    int cap = 0;
    std::vector<TKXProperty> props;
    EXPECT_TRUE(ParseSettingsResource(r.Bytes(), cap, props));
    EXPECT_EQ(messages, std::vector<std::string>{"Krellix: Internal error: Invalid settings resource ($5)."});
    ASSERT_EQ(props.size(), 10u);
    EXPECT_EQ(props[9].name, "Key9");
    EXPECT_EQ(props[9].vInt, 9);
}

TEST_F(KrlSettingsTest, EveryCutOfTheResourceStaysInsideIt)
{
    Resource r;
    // One entry of every kind. L, W and T are written raw with longer length fields, and N is a
    // two-byte integer; the expectations below give what each must parse to.
    r.Bool("B", true).Int8("I8", -3).Int32("I32", 0xFFFFFFFE).Short("S", "abc")
        .Short("U", "\xC3\xBC", '\x07').Name("L").Raw(std::string("\x0C\x02\0\0\0xy", 7))
        .Name("W").Raw(std::string("\x12\x01\0\0\0\xAC\x20", 7))
        .Name("T").Raw(std::string("\x14\x02\0\0\0\xC3\xA9", 7)).Name("N").Raw(std::string("\x03\x00\x80", 3)).End();
    const std::vector<std::uint8_t> full = r.Bytes();
    int cap = 0;
    std::vector<TKXProperty> all;
    ASSERT_TRUE(ParseSettingsResource(full, cap, all));
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[1].vInt, -3);
    EXPECT_EQ(all[2].vInt, -2);
    EXPECT_EQ(all[3].vStr, u"abc");
    EXPECT_EQ(all[4].vStr, u"\u00FC");
    EXPECT_EQ(all[5].vStr, u"xy");
    EXPECT_EQ(all[6].vStr, u"\u20AC");
    EXPECT_EQ(all[7].vStr, u"\u00E9");
    EXPECT_EQ(all[8].vInt, -32768);
    // Every prefix of the resource, from empty up to one byte short, is parsed. Whatever a prefix
    // yields must be a leading run of the full parse's names, in order, and no message may be
    // reported.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        // An exactly sized copy, so that a read past the end is caught.
        const auto bytes = std::make_unique<std::uint8_t[]>(cut + 1);
        std::copy(full.begin(), full.begin() + long(cut), bytes.get());
        std::vector<TKXProperty> props;
        // A cut resource may fail, so the result is ignored; only what it produced is checked.
        ParseSettingsResource(std::span<const std::uint8_t>(bytes.get(), cut), cap, props);
        ASSERT_LE(props.size(), all.size());
        for (size_t i = 0; i < props.size(); ++i)
            EXPECT_EQ(props[i].name, all[i].name) << "cut at " << cut;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(KrlSettingsTest, CapacityGrowsByTwenty)
{
    Resource r;
    // Values 0, 7, ..., 1029 show that every entry comes through the regrowths intact.
    for (int i = 0; i < 148; ++i)
        r.Int32("P" + std::to_string(i), std::uint32_t(i * 7));
    r.End();
    int cap = 0;
    std::vector<TKXProperty> props;
    ASSERT_TRUE(ParseSettingsResource(r.Bytes(), cap, props));
    EXPECT_EQ(cap, 167);
    ASSERT_EQ(props.size(), 148u);
    for (int i = 0; i < 148; ++i)
        EXPECT_EQ(props[size_t(i)].vInt, i * 7);
}

TEST_F(KrlSettingsTest, ForeignHeadGivesAnEmptyValidBlock)
{
    Resource bad;
    std::vector<std::uint8_t> bytes = bad.Bool("AutoSave", false).End().Bytes();
    // Byte 5 lies inside the header the constructor writes, so the parser does not accept this
    // head.
    bytes[5] = 'X';
    RegisterSettingsResource(0x5000, bytes);
    registered.push_back(0x5000);
    // With no main settings set, the object still counts as valid and answers from built-in
    // defaults only. Module 0x5001, which has nothing registered, gives an invalid object.
    auto s = std::make_shared<TIKXSettings>(0x5000, true);
    EXPECT_TRUE(s->IsValid());
    EXPECT_TRUE(s->GetAutoSave()); // the built-in default (no main settings: own)
    EXPECT_EQ(s->FreezeTimeout(), 60u); // the built-in default; the program's settings hold 60000 ms
    // This built-in default differs from the bugreport.txt the program's settings hold.
    EXPECT_EQ(s->GetBugReportFile(), u"bugreport.kvx");
    EXPECT_FALSE(std::make_shared<TIKXSettings>(0x5001, true)->IsValid());
}

TEST_F(KrlSettingsTest, OtherModuleFallsBackToTheMainSettings)
{
    // With the program's settings as the main settings, a module's object reads its own block
    // first and the main settings for everything else.
    SetMainSettings(SettingsOfModule(0));
    const KrlModule dll = Register(0x7000, Resource().Short("ExceptMsg", "dll text").Int8("SmtpPort", 99).End());
    auto d = std::make_shared<TIKXSettings>(dll, true);
    auto d2 = std::make_shared<TIKXSettings>(dll, true);
    EXPECT_EQ(d->GetExceptMsg(), u"dll text");
    EXPECT_EQ(d->GetSmtpPort(), 99u);
    EXPECT_EQ(d->GetFrozenMsg(), u"The application seems to be frozen.");
    EXPECT_EQ(d->GetAutoDelay(), 60u); // the main settings' built-in default
    EXPECT_TRUE(d->GetAutoSave());
    d->SetAutoSave(false); // the block lacks it: added there, seen by every object of the module
    // d2 sees the change at once because both objects share the module's block; the main settings
    // still say true.
    EXPECT_FALSE(d2->GetAutoSave());
    EXPECT_TRUE(MainSettings()->GetAutoSave());
    // A setter of the wrong type for an existing key fails and leaves the value untouched.
    EXPECT_FALSE(d->SetPropInt("AutoSave", 1)); // wrong type
    EXPECT_FALSE(d2->GetAutoSave());
    // Reload rereads the registered resource and drops the added AutoSave entry for every holder,
    // so d2 falls back to the main settings' true.
    d->Reload();
    EXPECT_TRUE(d2->GetAutoSave());
    // A module with no registered resource refuses to set a value.
    EXPECT_FALSE(std::make_shared<TIKXSettings>(0x7001, true)->SetPropBool("AutoSave", false));
}

TEST_F(KrlSettingsTest, BlocksAreSharedAndFreedWithTheLastHolder)
{
    const KrlModule m = Register(0x9000, Resource().Bool("AutoSend", true).End());
    const int before = SettingsModuleCount();
    {
        // Both objects share one block, counted once by SettingsModuleCount.
        auto a = std::make_shared<TIKXSettings>(m, true);
        auto b = std::make_shared<TIKXSettings>(m, true);
        EXPECT_EQ(SettingsModuleCount(), before + 1);
        a->SetAutoSend(false);
        EXPECT_FALSE(b->GetAutoSend());
    }
    // The last holder is gone, so the block is freed; a new object parses the resource again and
    // reads true, not the false written before.
    EXPECT_EQ(SettingsModuleCount(), before);
    EXPECT_TRUE(std::make_shared<TIKXSettings>(m, true)->GetAutoSend());
}

TEST_F(KrlSettingsTest, PluginListEdits)
{
    // Plugins is a '|'-separated list. Lookups ignore case but must match whole names. Disabling
    // removes the entry, enabling appends at the end, and removing the last entry leaves an empty
    // string.
    const KrlModule m = Register(0xA000, Resource().Short("Plugins", "modules|processes|hardware").End());
    auto s = std::make_shared<TIKXSettings>(m, true);
    EXPECT_TRUE(s->GetPluginEnabled(u"Processes"));
    EXPECT_FALSE(s->GetPluginEnabled(u"process"));
    s->SetPluginEnabled(u"processes", false);
    EXPECT_EQ(s->GetPropStr("Plugins"), u"modules|hardware");
    s->SetPluginEnabled(u"threads", true);
    EXPECT_EQ(s->GetPropStr("Plugins"), u"modules|hardware|threads");
    s->SetPluginEnabled(u"MODULES", false);
    s->SetPluginEnabled(u"threads", false);
    s->SetPluginEnabled(u"hardware", false);
    EXPECT_EQ(s->GetPropStr("Plugins"), u"");
    s->SetPluginEnabled(u"modules", true);
    EXPECT_EQ(s->GetPropStr("Plugins"), u"modules");
}

TEST_F(KrlSettingsTest, AdditionalFieldsAttachmentsAndAssistants)
{
    // AddFields: name=value, content ending at any further '=' (x=1=2 gives 1). AddAttachs:
    // file>send-as>zip>field, entries split by '|'. Assistant1: name|title|forms.
    const KrlModule m = Register(0xB000, Resource()
        .Short("AddFields", "a=1|b=2|x=1=2")
        .Short("AddAttachs", "/tmp/log.txt>log.txt>logs.zip>Log|/tmp/b")
        .Short("Assistant1", "SendAssistant|Send Assistant|ContactForm|DetailsForm|ScrShotForm")
        .Int8("ScrShotDepth", 8).End());
    auto s = std::make_shared<TIKXSettings>(m, true);
    const IKXFields fields = s->GetAdditionalFields();
    ASSERT_EQ(fields->GetItemCount(), 3);
    const std::pair<std::u16string, std::u16string> expected[] = {{u"a", u"1"}, {u"b", u"2"}, {u"x", u"1"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fields->GetItem(i), expected[i].first);
        EXPECT_EQ(fields->GetContent(expected[i].first), expected[i].second);
    }
    const IKXAttachments attachments = s->GetAdditionalAttachments();
    ASSERT_EQ(attachments->GetItemCount(), 2);
    WideString file, sendAs, zip, field;
    ASSERT_TRUE(attachments->GetItem(0, file, sendAs, zip, field));
    EXPECT_EQ(zip, u"logs.zip");
    EXPECT_EQ(field, u"Log");
    ASSERT_TRUE(attachments->GetItem(1, file, sendAs, zip, field));
    EXPECT_EQ(file, u"/tmp/b");
    EXPECT_EQ(sendAs, u"b"); // named after the file, as every list entry

    // Assistants are found by name in any case.
    auto send = s->GetAssistant(u"sendassistant");
    ASSERT_TRUE(send.has_value());
    EXPECT_EQ(send->title, u"Send Assistant");
    EXPECT_EQ(send->forms, (std::vector<std::u16string>{u"ContactForm", u"DetailsForm", u"ScrShotForm"}));
    // At depth 0 the ScrShotForm is dropped from the assistant's forms; at depth 8 it was
    // included.
    s->SetScreenShotDepth(0);
    EXPECT_EQ(s->GetAssistant(u"SendAssistant")->forms,
              (std::vector<std::u16string>{u"ContactForm", u"DetailsForm"}));
    EXPECT_FALSE(s->GetAssistant(u"PrintAssistant").has_value());
}

// The additional fields are a list like every field list: contents trimmed,
// an empty one left out, a name met again (in any case) taking the later value
// and spelling. The list belongs to its settings: the same list on every call,
// each change written back into AddFields, and a new AddFields refilling it.
TEST_F(KrlSettingsTest, AdditionalFieldsAreTheSettingsOwnList)
{
    struct Case {
        const char* text;
        std::vector<std::pair<std::u16string, std::u16string>> fields;
    };
    const Case cases[] = {
        {"a= 1 |b=|A=3| x =2|y=1=2", {{u"A", u"3"}, {u" x ", u"2"}, {u"y", u"1"}}},
        {"", {}},
        {"=orphan|n=  ", {{u"", u"orphan"}}},
    };
    KrlModule m = 0xB400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new module number (0xB500, 0xB600, 0xB700), so no earlier block is
        // reused.
        m += 0x100;
        Register(m, Resource().Short("AddFields", c.text).End());
        auto s = std::make_shared<TIKXSettings>(m, true);
        const IKXFields fields = s->GetAdditionalFields();
        ASSERT_EQ(fields->GetItemCount(), int(c.fields.size()));
        for (int i = 0; i < fields->GetItemCount(); ++i) {
            EXPECT_EQ(fields->GetItem(i), c.fields[size_t(i)].first);
            EXPECT_EQ(fields->GetContent(c.fields[size_t(i)].first), c.fields[size_t(i)].second);
        }
        EXPECT_EQ(s->GetAdditionalFields(), fields);
    }

    // m is now the last case's module, whose AddFields holds only =orphan.
    auto s = std::make_shared<TIKXSettings>(m, true);
    const IKXFields fields = s->GetAdditionalFields();
    // " 7 " is trimmed to 7 and Build is appended, and AddFields is rewritten at once.
    fields->SetContent(u"Build", u" 7 ");
    EXPECT_EQ(s->GetPropStr("AddFields"), u"=orphan|Build=7");
    // Another object of the module reads what the list wrote.
    EXPECT_EQ(std::make_shared<TIKXSettings>(m, true)->GetAdditionalFields()->GetContent(u"build"), u"7");
    // Setting AddFields directly refills the list the caller already holds.
    s->SetPropStr("AddFields", u"k=v");
    EXPECT_EQ(fields->GetItemCount(), 1);
    EXPECT_EQ(fields->GetContent(u"K"), u"v");
    // The attachments likewise.
    const IKXAttachments attachments = s->GetAdditionalAttachments();
    // Adding with only a file writes a full entry into AddAttachs, with the empty parts filled in
    // as the expected string shows.
    attachments->Add(u"/tmp/log.txt", u"", u"", u"");
    EXPECT_EQ(s->GetPropStr("AddAttachs"), u"/tmp/log.txt>log.txt>>log");
    EXPECT_EQ(s->GetAdditionalAttachments(), attachments);
    // Lists outlive their settings; their changes then reach nobody.
    s.reset();
    // The settings are gone, so the list still changes but nothing is written back.
    fields->SetContent(u"late", u"1");
    attachments->Clear();
    EXPECT_EQ(fields->GetContent(u"late"), u"1");
}

// From the program's own code: the settings of the program's module.
TEST_F(KrlSettingsTest, SettingsOfTheCallersModule)
{
    // The test expects SettingsOfCaller, called from this code, and the lookup by the address of
    // SettingsOfCaller to name the same module.
    Register(ExecutableModule(), Resource().Short("ExceptMsg", "the program's").End());
    EXPECT_EQ(SettingsOfCaller()->GetExceptMsg(), u"the program's");
    EXPECT_EQ(SettingsOfCaller()->Module(), SettingsOfAddress(reinterpret_cast<const void*>(&SettingsOfCaller))->Module());
}

namespace {
// A form of two edits and a check box, as the assistant would present it.
class FakeForm : public IKXCacheForm {
public:
    // Items 0 and 1 are edits and item 2 is a check box. One checked flag serves every check box,
    // and activated records a call to ActivateContinue.
    std::vector<std::u16string> names{u"Name", u"Mail", u"Copy"};
    std::vector<std::u16string> texts{u"", u"", u""};
    bool checked = false;
    bool ok = true;
    bool activated = false;
    bool ModalResultOk() const override { return ok; }
    int ItemCount() const override { return int(names.size()); }
    ItemKind Kind(int i) const override { return i == 2 ? ItemKind::CheckBox : ItemKind::Edit; }
    std::u16string ItemName(int i) const override { return names[size_t(i)]; }
    std::u16string EditText(int i) const override { return texts[size_t(i)]; }
    void SetEditText(int i, const std::u16string& t) override { texts[size_t(i)] = t; }
    bool Checked(int) const override { return checked; }
    void SetChecked(int, bool c) override { checked = c; }
    bool ContinueEnabled() const override { return true; }
    void ActivateContinue() override { activated = true; }
};
} // namespace

TEST_F(KrlSettingsTest, FormCacheRestoresWhatWasTyped)
{
    auto s = SettingsOfModule(0);
    FakeForm typed;
    typed.texts = {u"Ann", u"ann@example.org", u""};
    typed.checked = true;
    FakeForm cancelled;
    cancelled.names = {u"Other"};
    cancelled.ok = false;
    s->ReadFormCache({&typed}); // no cache yet: nothing happens
    EXPECT_FALSE(typed.activated);
    // Only forms closed with OK are cached. The cancelled form's Other field is never stored, as
    // the read of partly shows.
    s->FillFormCache({&typed, &cancelled});
    FakeForm next;
    // A form whose every item is found in the cache is filled and its Continue activated.
    s->ReadFormCache({&next});
    EXPECT_EQ(next.texts[0], u"Ann");
    EXPECT_EQ(next.texts[1], u"ann@example.org");
    EXPECT_TRUE(next.checked);
    EXPECT_TRUE(next.activated);
    FakeForm partly;
    partly.names.push_back(u"Other");
    partly.texts.push_back(u"");
    // A form with an item missing from the cache is filled where possible but not continued.
    s->ReadFormCache({&partly});
    EXPECT_EQ(partly.texts[0], u"Ann");
    EXPECT_FALSE(partly.activated);
}

// The cache is a field list: names match in any case, texts are kept trimmed,
// and an edit left empty is not kept, so its form is not complete.
TEST_F(KrlSettingsTest, FormCacheKeepsTrimmedTextsAndNoEmptyOnes)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> typed; // Name, Mail
        std::vector<std::u16string> names; // of the form read back
        std::vector<std::u16string> restored;
        bool activated;
    };
    const Case cases[] = {
        {"trimmed", {u"  Ann ", u"ann@example.org\t"}, {u"Name", u"Mail", u"Copy"}, {u"Ann", u"ann@example.org"}, true},
        {"other case", {u"Ann", u"a@b.org"}, {u"NAME", u"mail", u"COPY"}, {u"Ann", u"a@b.org"}, true},
        {"empty mail", {u"Ann", u"   "}, {u"Name", u"Mail", u"Copy"}, {u"Ann", u""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_shared<TIKXSettings>(ExecutableModule(), true);
        FakeForm typed;
        typed.texts = {c.typed[0], c.typed[1], u""};
        s->FillFormCache({&typed});
        FakeForm next;
        next.names = c.names;
        s->ReadFormCache({&next});
        EXPECT_EQ(next.texts[0], c.restored[0]);
        EXPECT_EQ(next.texts[1], c.restored[1]);
        EXPECT_EQ(next.activated, c.activated);
    }
}

TEST_F(KrlSettingsTest, ReadersSeeWholeValuesWhileAWriterGrowsTheBlock)
{
    const KrlModule m = Register(0xC000, Resource().Short("ExceptMsg", "start").End());
    auto writer = std::make_shared<TIKXSettings>(m, true);
    auto reader = std::make_shared<TIKXSettings>(m, true);
    std::atomic<bool> done{false};
    std::thread readerThread([&] {
        // The reader polls ExceptMsg while the writer replaces it and regrows the block. A mix of
        // letters would mean one read saw parts of two values.
        while (!done) {
            const std::u16string text = reader->GetExceptMsg();
            // Every value written is one repeated letter, or the first one.
            if (text != u"start" && text.find_first_not_of(text[0]) != std::u16string::npos)
                ADD_FAILURE() << "a torn text was read";
        }
    });
    // 400 rounds: lengths 50 to 449, with letters cycling a to z.
    for (int i = 0; i < 400; ++i) {
        writer->SetExceptMsg(std::u16string(size_t(50 + i), char16_t(u'a' + i % 26)));
        writer->SetPropInt("Grow" + std::to_string(i), i); // appending moves the array
    }
    done = true;
    readerThread.join();
    EXPECT_EQ(writer->GetPropInt("Grow399"), 399);
}

TEST_F(KrlSettingsTest, FallbackSearchEndsWhenNothingIsLinkedIn)
{
    // The executable's settings switched off, and no other module has any.
    Register(ExecutableModule(), Resource().Bool("NoSettings", true).Short("ExceptMsg", "exe").End());
    const IKXModuleSettings s = SettingsOfModule(0);
    ASSERT_TRUE(s->IsValid());
    EXPECT_FALSE(s->LinkInSettings());
    EXPECT_EQ(s->GetExceptMsg(), u"exe");
    // A loaded library with linked-in settings is found by the walk.
    // (A sanitizer linked into the program may take printf's place; the C library's
    // version query is its own.)
    const KrlModule libc = ModuleOfAddress(reinterpret_cast<const void*>(&::gnu_get_libc_version));
    ASSERT_NE(libc, ExecutableModule());
    // Once that library has a resource with NoSettings false, SettingsOfModule(0) yields its
    // settings instead of the executable's.
    Register(libc, Resource().Bool("NoSettings", false).Short("ExceptMsg", "from libc").End());
    const IKXModuleSettings f = SettingsOfModule(0);
    EXPECT_TRUE(f->LinkInSettings());
    EXPECT_EQ(f->GetExceptMsg(), u"from libc");
    EXPECT_EQ(SettingsOfAddress(reinterpret_cast<const void*>(&::gnu_get_libc_version))->GetExceptMsg(),
              u"from libc");
}

TEST_F(KrlSettingsTest, UnlinkedBlockLivesOnForItsHolders)
{
    const KrlModule m = Register(0xD000, Resource().Bool("AutoSend", true).End());
    auto held = std::make_shared<TIKXSettings>(m, true);
    held->SetAutoSend(false);
    // Unlinking detaches the block from the module. A new object gets a fresh block from the
    // resource, while the held object keeps its changed block.
    UnlinkSettingsModule(m);
    auto fresh = std::make_shared<TIKXSettings>(m, true);
    EXPECT_TRUE(fresh->GetAutoSend());
    EXPECT_FALSE(held->GetAutoSend());
}

TEST_F(KrlSettingsTest, FrozenMessageExpandsAllButTheReportPlaceholders)
{
    const KrlModule m = Register(0xD000, Resource()
        .Short("FrozenMsg", "%APPNAME% froze %exceptMsg% %exceptClass% %errorDetails% %bugReport%%LF%")
        .Short("ExceptMsg", "%appname%").End());
    auto s = std::make_shared<TIKXSettings>(m, true);
    // /proc/self/exe links to the running test binary, whose file name is the expected application
    // name.
    const std::u16string exe = Utf8ToWideStr(std::filesystem::read_symlink("/proc/self/exe").filename().string());
    EXPECT_EQ(s->GetFrozenMsg(), exe + u" froze %exceptMsg% %exceptClass% %errorDetails% %bugReport%\r\n");
    // Only the freeze text is expanded by the getter; other texts by those that show them.
    EXPECT_EQ(s->GetExceptMsg(), u"%appname%");
    // Another module's object without its own text expands the main one's.
    SetMainSettings(s);
    const KrlModule other = Register(0xD100, Resource().Bool("AutoSave", true).End());
    EXPECT_EQ(std::make_shared<TIKXSettings>(other, true)->GetFrozenMsg(), s->GetFrozenMsg());
}
