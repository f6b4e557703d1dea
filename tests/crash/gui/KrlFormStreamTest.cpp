// Assistant forms read from stored form streams: the program's forms written by
// an outside script (make_form_streams.py), hand-made streams for the item and
// form properties, and damaged streams that must end with a clear message.
#include "crash/KrlFormStream.h"
#include "crash/KrlSettingsStore.h"
#include "crash/gui/KrlAssistant.h"

#include "NumberTextCases.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

using namespace krl;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a file from the corpus folder given at build time into bytes. A file that cannot be opened
// gives an empty vector, and callers assert against that, so a missing file fails loudly instead
// of being read as an empty stream.
Bytes Corpus(const char* name)
{
    QFile f(QStringLiteral(KRL_FORM_CORPUS "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return Bytes(all.begin(), all.end());
}

// A small writer of form streams.
Bytes Short(const std::string& s)
{
    // Writes one length byte, then the characters. A string must be under 256 bytes, because the
    // uint8_t cast keeps only the low byte of a longer size.
    Bytes b(s.size() + 1);
    b[0] = std::uint8_t(s.size());
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}
// Takes the left side by value, so chained sums like Short(a) + Short(b) + props append into one
// growing vector.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Each value is a tag byte followed by its payload: 6 before a short string, 8 or 9 for false or
// true, and 2 before one byte. Int8 stores -3 as 253; ItemAndFormProperties expects spacing -3
// back, so that byte is read as signed.
Bytes Str(const std::string& s) { return Bytes{6} + Short(s); }
Bytes Bool(bool v) { return Bytes{std::uint8_t(v ? 9 : 8)}; }
Bytes Int8(int v) { return Bytes{2, std::uint8_t(v)}; }
Bytes Prop(const std::string& name, const Bytes& value) { return Short(name) + value; }
// Writes the class name, the object name and its properties, then a 0 byte closing them, then its
// child objects and a 0 byte closing those. An empty children vector still writes both
// terminators.
Bytes Obj(const std::string& cls, const std::string& name, const Bytes& props, const Bytes& children = {})
{
    return Short(cls) + Short(name) + props + Bytes{0} + children + Bytes{0};
}
Bytes Form(const Bytes& props, const Bytes& children)
{
    // The four signature bytes come first, then one root object of class TKXTestForm named
    // TestForm.
    return Bytes{'T', 'P', 'F', '0'} + Obj("TKXTestForm", "TestForm", props, children);
}

class KrlFormStream : public ::testing::Test {
protected:
    // Library messages are caught as "caption: text", so a test can check that an error is
    // reported exactly once. The contact hook is swapped for a recorder of the actions it gets,
    // and the screenshot hook is cleared. TearDown restores both hooks and drops registered
    // actions and the ContactForm resource, so one test's registrations never reach the next.
    void SetUp() override
    {
        SetLibraryMessageSink([this](const AnsiString& text, const AnsiString& caption) {
            messages.push_back(caption + ": " + text);
        });
        savedContact = ContactFormAction;
        savedScreenshot = ScreenshotFormAction;
        ContactFormAction = [this](TNVForm&, TNVAction a, TNVItem*, const IKXException&) { contactCalls.push_back(a); };
        ScreenshotFormAction = nullptr;
    }
    void TearDown() override
    {
        SetLibraryMessageSink(nullptr);
        ContactFormAction = savedContact;
        ScreenshotFormAction = savedScreenshot;
        UnregisterAssistantActions();
        UnregisterFormResource(u"ContactForm");
    }

    std::vector<std::string> messages;
    std::vector<TNVAction> contactCalls;
    TNVActionHandler savedContact, savedScreenshot;
};

// Returns item names in form order; in every expected list here the first three are the main
// buttons.
QStringList ItemNames(TNVForm& form)
{
    QStringList names;
    for (int i = 0; i < form.ItemCount(); ++i)
        names << form.Item(i)->name;
    return names;
}

} // namespace

TEST_F(KrlFormStream, StoredFormsMatchTheBuiltInOnes)
{
    // For each stored form, the built-in form of the same name is the reference, and the stored
    // one must read without a load error.
    for (const char* file : {"contactform.tpf", "detailsform.tpf", "scrshotform.tpf"}) {
        const Bytes stream = Corpus(file);
        ASSERT_FALSE(stream.empty()) << file;
        auto stored = MakeFormFromStream(stream, nullptr);
        EXPECT_TRUE(stored->LoadError().isEmpty()) << file;
        auto builtIn = MakeDefaultForm(stored->Name(), nullptr);
        EXPECT_EQ(stored->Message(), builtIn->Message()) << file;
        EXPECT_EQ(stored->Timer(), builtIn->Timer()) << file;
        EXPECT_EQ(stored->ActiveControl(), builtIn->ActiveControl()) << file;
        // Items from index 3 in stream order; the built-in details form adds a button
        // that shows the whole report.
        for (int i = 0; i < stored->ItemCount(); ++i) {
            // builtIn is indexed with the stored item count, so the built-in form must have at
            // least as many items as the stored one, with its extra details button after them, or
            // the indices would not line up.
            const TNVItem& s = *stored->Item(i);
            const TNVItem& b = *builtIn->Item(i);
            EXPECT_EQ(s.kind, b.kind) << file << " " << i;
            // Only labels may differ in name; every other compared field must match.
            if (s.kind != TNVItemKind::Label) {
                EXPECT_EQ(s.name, b.name) << file << " " << i;
            }
            EXPECT_EQ(s.caption, b.caption) << file << " " << i;
            EXPECT_EQ(s.enabled, b.enabled) << file << " " << i;
            EXPECT_EQ(s.lines, b.lines) << file << " " << i;
            EXPECT_EQ(s.optional, b.optional) << file << " " << i;
            EXPECT_EQ(s.outputName, b.outputName) << file << " " << i;
            EXPECT_EQ(s.outputType, b.outputType) << file << " " << i;
            EXPECT_EQ(s.checked, b.checked) << file << " " << i;
            EXPECT_EQ(s.clickable, b.clickable) << file << " " << i;
            EXPECT_EQ(s.border, b.border) << file << " " << i;
        }
    }
    // Cleared because reading the contact form in the loop above also fed the contact hook; only
    // the next read's calls are counted.
    contactCalls.clear();
    auto contact = MakeFormFromStream(Corpus("contactform.tpf"), nullptr);
    EXPECT_EQ(contact->Name(), QStringLiteral("ContactForm"));
    // AbortBtn from the stream fills the main Cancel slot rather than adding a fourth button, so
    // only three buttons lead the list.
    EXPECT_EQ(ItemNames(*contact), (QStringList{"ContinueBtn", "SkipBtn", "CancelBtn", "Label1", "NameEdit",
                                                "Label2", "EmailEdit", "MemCheck"}));
    EXPECT_EQ(contact->CancelButton().caption, QStringLiteral("Abort")); // "AbortBtn" is the Cancel button
    EXPECT_FALSE(contact->SkipButton().enabled);
    // "Krellix.HandleContactForm" is the contact hook; it saw the form being made.
    EXPECT_EQ(contactCalls, std::vector<TNVAction>{nvaFormCreate});
    // FindEdit finds the edit, while Find with the Label kind finds nothing, so lookup matches
    // kind as well as name.
    EXPECT_NE(contact->FindEdit(QStringLiteral("NameEdit")), nullptr);
    EXPECT_EQ(contact->Find(QStringLiteral("NameEdit"), TNVItemKind::Label), nullptr);
    // A clean read sends nothing to the message sink.
    EXPECT_TRUE(messages.empty());
}

TEST_F(KrlFormStream, ItemAndFormProperties)
{
    // Panel1's Message replaces the form's own, so a later Message wins even when it comes from a
    // non-item object. Panel1 is no item, but its child Memo is. The unknown property is skipped
    // without a load error. MinWidth's tag 3 carries two bytes low first: 0x90 + 0x01 * 256 = 400.
    const Bytes stream = Form(
        Prop("Message", Str("Tell us")) + Prop("MinWidth", Bytes{3, 0x90, 0x01}) + Prop("Timer", Int8(100)) +
            Prop("ActiveControl", Str("Memo")) + Prop("Unknown", Str("ignored")),
        Obj("INVButton", "AbortBtn", Prop("Caption", Str("Stop")) + Prop("Visible", Bool(false))) +
            Obj("INVButton", "HelpBtn", Prop("MinWidth", Int8(90))) +
            Obj("TPanel", "Panel1", Prop("Message", Str("from a panel")),
                Obj("INVEdit", "Memo",
                    Prop("Lines", Int8(3)) + Prop("Text", Str("one%LF%two")) + Prop("Colored", Bool(false)) +
                        Prop("Valid", Str("No")) + Prop("OutputType", Bytes{7} + Short("nvoOwnSection")) +
                        Prop("OutputName", Str("story")) + Prop("Spacing", Int8(-3)))) +
            Obj("INVCheckBox", "Box", Prop("Text", Str("tick")) + Prop("Checked", Str("TRUE"))) +
            Obj("INVImage", "Pic", Prop("Width", Int8(40)) + Prop("Border", Str("yes")) + Prop("File", Str("a.bmp"))));
    auto form = MakeFormFromStream(stream, nullptr);
    EXPECT_TRUE(form->LoadError().isEmpty());
    EXPECT_EQ(form->Name(), QStringLiteral("TestForm")); // the first non-item object names the form
    EXPECT_EQ(form->Message(), QStringLiteral("from a panel"));
    EXPECT_EQ(form->MinWidth(), 400);
    EXPECT_EQ(form->Timer(), 100);
    EXPECT_EQ(form->ActiveControl(), QStringLiteral("Memo"));
    EXPECT_EQ(ItemNames(*form), (QStringList{"ContinueBtn", "SkipBtn", "CancelBtn", "HelpBtn", "Memo", "Box", "Pic"}));
    // AbortBtn again lands in the Cancel slot and takes its Caption and Visible, so HelpBtn
    // becomes item 3.
    EXPECT_EQ(form->CancelButton().caption, QStringLiteral("Stop"));
    EXPECT_FALSE(form->CancelButton().visible);
    EXPECT_EQ(form->Item(3)->minWidth, 90);
    const TNVItem& memo = *form->FindEdit(QStringLiteral("Memo"));
    EXPECT_EQ(memo.lines, 3);
    // The %LF% marker in the text becomes a CR LF pair.
    EXPECT_EQ(memo.text, QStringLiteral("one\r\ntwo"));
    EXPECT_FALSE(memo.colored);
    // Boolean properties given as text are converted: "No" gives false, while "TRUE" and "yes"
    // give true.
    EXPECT_FALSE(memo.valid);
    // Tag 7 carries a name; nvoOwnSection is read as otOwnSection.
    EXPECT_EQ(memo.outputType, otOwnSection);
    EXPECT_EQ(memo.outputName, QStringLiteral("story"));
    EXPECT_EQ(memo.spacing, -3);
    const TNVItem& box = *form->FindCheckBox(QStringLiteral("Box"));
    EXPECT_EQ(box.caption, QStringLiteral("tick"));
    EXPECT_TRUE(box.checked);
    const TNVItem& pic = *form->FindImage(QStringLiteral("Pic"));
    // Width sets presetWidth; Clickable was not given and stays false.
    EXPECT_EQ(pic.presetWidth, 40);
    EXPECT_TRUE(pic.border);
    EXPECT_FALSE(pic.clickable);
    EXPECT_EQ(pic.file, QStringLiteral("a.bmp"));
}

TEST_F(KrlFormStream, OnActionNames)
{
    // Two handlers share one action name: one is registered under unit Reports, the other with no
    // unit.
    int unitCalls = 0, plainCalls = 0;
    RegisterAssistantAction(QStringLiteral("Reports"), QStringLiteral("AskMore"),
                            [&](TNVForm&, TNVAction, TNVItem*, const IKXException&) { ++unitCalls; });
    RegisterAssistantAction(QString(), QStringLiteral("AskMore"),
                            [&](TNVForm&, TNVAction, TNVItem*, const IKXException&) { ++plainCalls; });
    // Gives the expected calls for each OnAction text, where each handler found is called once
    // while the form is made. The contact hook is found whatever the letter case. A unit-qualified
    // name reaches only that unit's handler, and a bare name only the handler registered without a
    // unit. An unknown unit, a longer name or an empty text reaches none.
    struct Case {
        const char* onAction;
        int contact, unit, plain;
    } cases[] = {{"kRELLIX.handleCONTACTform", 1, 0, 0},
                 {"Reports.AskMore", 0, 1, 0},
                 {"AskMore", 0, 0, 1},
                 {"Other.AskMore", 0, 0, 0},
                 {"Krellix.HandleContactForms", 0, 0, 0},
                 {"", 0, 0, 0}};
    for (const Case& c : cases) {
        contactCalls.clear();
        unitCalls = plainCalls = 0;
        auto form = MakeFormFromStream(Form(Prop("OnAction", Str(c.onAction)), {}), nullptr);
        EXPECT_EQ(int(contactCalls.size()), c.contact) << c.onAction;
        EXPECT_EQ(unitCalls, c.unit) << c.onAction;
        EXPECT_EQ(plainCalls, c.plain) << c.onAction;
        // OnAction is set only when the name resolved to a handler.
        EXPECT_EQ(bool(form->OnAction()), c.contact + c.unit + c.plain > 0) << c.onAction;
    }
}

TEST_F(KrlFormStream, DamagedStreamsEndWithAMessage)
{
    // An empty error means the stream was read whole; items are the names after the three main
    // buttons.
    struct Case {
        const char* file;
        const char* error; // empty: read whole
        QStringList items;  // after the main buttons
        const char* message;
    } cases[] = {
        {"badtype.tpf", "Internal error: Invalid assistant resource ($b).", {}, "before"},
        {"truncated.tpf", "Internal error: Invalid assistant resource (truncated).", {"Label1", "NameEdit", "Label2", "EmailEdit"},
         "Contact Information"},
        {"hugelength.tpf", "Internal error: Invalid assistant resource (truncated).", {}, ""},
        {"deep.tpf", "Internal error: Invalid assistant resource (nested too deeply).", {}, ""},
        {"noform.bin", "", {}, ""},
    };
    // Whatever was read before the fault stays in the form: truncated.tpf keeps four items and its
    // Message. The error is both stored as LoadError and sent once to the sink under the caption
    // Krellix.
    for (const Case& c : cases) {
        messages.clear();
        const Bytes stream = Corpus(c.file);
        ASSERT_FALSE(stream.empty()) << c.file;
        auto form = MakeFormFromStream(stream, nullptr);
        EXPECT_EQ(form->LoadError(), QLatin1String(c.error)) << c.file;
        // mid(3) drops the three main buttons, which are present even when nothing else was read.
        QStringList items = ItemNames(*form).mid(3);
        // deep.tpf's items are only counted, not named.
        if (std::string(c.file) == "deep.tpf") {
            EXPECT_EQ(items.size(), 64) << c.file; // what was read before the limit stays
            items.clear();
        }
        EXPECT_EQ(items, c.items) << c.file;
        EXPECT_EQ(form->Message(), QLatin1String(c.message)) << c.file;
        // Only a non-empty error produces a sink message.
        if (*c.error)
            EXPECT_EQ(messages, std::vector<std::string>{std::string("Krellix: ") + c.error}) << c.file;
        else
            EXPECT_TRUE(messages.empty()) << c.file;
    }
    // Each cut of a whole form ends cleanly.
    const Bytes whole = Corpus("contactform.tpf");
    // Cuts start at byte 4, just past the signature, and step by 7 (n = 4, 11, 18, …) up to at
    // least one byte short of the whole. Each cut form must report an error yet keep its three
    // main buttons.
    for (std::size_t n = 4; n < whole.size(); n += 7) {
        auto form = MakeFormFromStream(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)), nullptr);
        EXPECT_FALSE(form->LoadError().isEmpty()) << n;
        EXPECT_GE(form->ItemCount(), 3);
    }
}

TEST_F(KrlFormStream, StoredFormsTakeThePlaceOfTheBuiltInOnes)
{
    // A resource name is the form name uppercased after the TKX prefix. In the second case ü, ä
    // and ö are uppercased, while é is left as it is.
    EXPECT_EQ(FormResourceName(u"ContactForm"), u"TKXCONTACTFORM");
    EXPECT_EQ(FormResourceName(u"Über-äöü-é"), u"TKXÜBER-ÄÖÜ-é");
    // With nothing registered, the built-in ContactForm is used.
    EXPECT_EQ(LoadAssistantForm(QStringLiteral("ContactForm"), nullptr)->Message(), QStringLiteral("Contact Information"));
    // Registered under a different letter case, it still replaces the built-in, since both names
    // map to the same resource name. It has no children, so only the three main buttons remain;
    // TearDown unregisters it.
    RegisterFormResource(u"contactFORM", Form(Prop("Message", Str("Who are you?")), {}));
    auto stored = LoadAssistantForm(QStringLiteral("ContactForm"), nullptr);
    EXPECT_EQ(stored->Message(), QStringLiteral("Who are you?"));
    EXPECT_EQ(stored->ItemCount(), 3);
}

TEST_F(KrlFormStream, NumbersStoredAsTextAreTakenOnlyWhenTheyFit)
{
    // A form's MinWidth given first as a number, then as a text: the text's value
    // when it is a whole number of the int range, else the number stays.
    using namespace number_cases;
    for (const NumberCase& c : kNumberCases) {
        // MinWidth is set twice: first to 77 as a number, then to the case's text, which overrides
        // it only if taken.
        const Bytes stream = Form(Prop("MinWidth", Int8(77)) + Prop("MinWidth", Str(c.text)), {});
        auto form = MakeFormFromStream(stream, nullptr);
        ASSERT_TRUE(form->LoadError().isEmpty()) << c.text;
        // Expected gives the case's value if it fits the int range, else nothing.
        const std::optional<Int128> want = Expected(c, RangeOf<int>("int"));
        // A plain integer in range must win and an out-of-range value leaves 77; for other
        // in-range spellings either result passes.
        if (want && IsPlainInteger(c.text))
            EXPECT_EQ(Show(form->MinWidth()), Show(*want)) << c.text;
        else if (!want)
            EXPECT_EQ(form->MinWidth(), 77) << c.text;
        else
            EXPECT_TRUE(form->MinWidth() == 77 || Show(form->MinWidth()) == Show(*want)) << c.text;
    }
}
