/*
 * Tests the report field lists and attachment lists. It covers data acceptance, case-insensitive
 * names, the add index, insert positions, cloning, the change count seen through ReportNumber,
 * lists outliving their report, and the escaped write-back into the "AddFields" property. A list
 * attached to a report must be detached with ClearExcParent, ClearMesParent or ClearParent before
 * the report goes away.
 */
#include "crash/KrlFields.h"
#include "crash/KrlReport.h"

#include <gtest/gtest.h>

using namespace krl;

namespace {

// AcceptData comes first; without it Add and Insert change nothing.
IKXFields ListOf(std::initializer_list<std::pair<const char16_t*, const char16_t*>> fields)
{
    IKXFields list = CreateFieldList();
    list->AcceptData();
    for (const auto& [name, content] : fields)
        list->Add(name, content);
    return list;
}

// Item names joined by commas in list order, for comparing whole lists at once.
WideString Names(TIKXFields& list)
{
    WideString names;
    for (int i = 0; i < list.GetItemCount(); ++i)
        names += (i ? u"," : u"") + list.GetItem(i);
    return names;
}

// The minimal facts needed to create a report, crashing on the calling thread.
IKXException NewReport()
{
    TExceptionFacts facts;
    facts.className = u"ETest";
    facts.message = u"test";
    facts.crashedThreadId = CurrentThreadId();
    return TIKXException::NewExceptionReport(0, facts);
}

} // namespace

TEST(KrlFields, SetContentTrimsRenamesAndDeletes)
{
    IKXException report = NewReport();
    IKXFields list = CreateFieldList();
    list->SetExcParent(report.get());
    list->AcceptData();
    // Names are found without regard to case, and content is trimmed of spaces and tabs.
    list->SetContent(u"Name", u"  value \t");
    EXPECT_EQ(list->GetContent(u"name"), u"value");
    // ReportNumber rises by one per actual change: renaming "Name" to "NAME" counts, while setting
    // the same name and content again does not.
    const std::int64_t before = report->ReportNumber();
    list->SetContent(u"NAME", u"value");
    EXPECT_EQ(list->GetItem(0), u"NAME");
    EXPECT_EQ(report->ReportNumber(), before + 1);
    list->SetContent(u"NAME", u"value");
    EXPECT_EQ(report->ReportNumber(), before + 1);
    // Content that is empty after trimming deletes the field, and for a missing name it changes
    // nothing.
    list->SetContent(u"name", u"   ");
    EXPECT_EQ(list->GetItemCount(), 0);
    list->SetContent(u"missing", u"");
    EXPECT_EQ(list->GetItemCount(), 0);
    list->ClearExcParent();
}

TEST(KrlFields, ListNotAcceptingDataIgnoresAdds)
{
    IKXFields list = CreateFieldList();
    list->Add(u"a", u"1");
    list->Insert(0, u"a", u"1");
    EXPECT_EQ(list->GetItemCount(), 0);
    // Indexes outside the list give an empty name.
    EXPECT_EQ(list->GetItem(-1), u"");
    EXPECT_EQ(list->GetItem(3), u"");
}

TEST(KrlFields, AddIndexKeepsAddedFieldsTogether)
{
    IKXFields list = ListOf({{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}});
    // Add inserts at the add index and moves it past each new field, so 2 becomes 4. Deleting a
    // field before it shifts it down to 3.
    list->SetAddIndex(2);
    list->Add(u"x", u"4");
    list->Add(u"y", u"5");
    EXPECT_EQ(Names(*list), u"a,b,x,y,c");
    EXPECT_EQ(list->AddIndex(), 4);
    list->Delete(u"a");
    EXPECT_EQ(list->AddIndex(), 3);
}

TEST(KrlFields, InsertCases)
{
    struct Case {
        int index;
        const char16_t* item;
        const char16_t* content;
        const char16_t* names;
        const char16_t* contentOfC;
    };
    // Inserting an existing name with the same content changes nothing, while new content moves it
    // to the index. Out-of-range indexes are clamped, so -5 goes to the front and 99 to the end.
    const Case cases[] = {
        {1, u"c", u"3", u"a,c", u"3"},   // already there with that content
        {0, u"c", u"9", u"c,a", u"9"},   // moved to the front with new content
        {-5, u"d", u"4", u"d,a,c", u"3"},
        {99, u"d", u"4", u"a,c,d", u"3"},
    };
    for (const Case& c : cases) {
        IKXFields list = ListOf({{u"a", u"1"}, {u"c", u"3"}});
        list->Insert(c.index, c.item, c.content);
        EXPECT_EQ(Names(*list), c.names) << c.index;
        EXPECT_EQ(list->GetContent(u"c"), c.contentOfC) << c.index;
    }
}

TEST(KrlFields, SetItemOutOfRangeChangesNothingAndCloneIsIndependent)
{
    IKXFields list = ListOf({{u"a", u"1"}});
    list->SetItem(5, u"z");
    list->SetItem(-1, u"z");
    EXPECT_EQ(Names(*list), u"a");
    IKXFields copy = list->Clone();
    copy->Add(u"b", u"2");
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(copy->GetItemCount(), 2);
}

TEST(KrlFields, OneChangeEventPerLockedBatch)
{
    IKXException report = NewReport();
    IKXFields list = CreateFieldList();
    list->SetExcParent(report.get());
    list->AcceptData();
    const std::int64_t before = report->ReportNumber();
    // Changes between Lock and Unlock raise ReportNumber once, at Unlock.
    list->Lock();
    list->Add(u"a", u"1");
    list->Add(u"b", u"2");
    EXPECT_EQ(report->ReportNumber(), before);
    list->Unlock();
    EXPECT_EQ(report->ReportNumber(), before + 1);
    list->ClearExcParent();
}

TEST(KrlFields, ListOutlivesItsReport)
{
    IKXFields header;
    {
        IKXException report = NewReport();
        report->SetPropStr("Plugins", u"");
        // The header list stays usable after the report that handed it out is released.
        header = report->GetBugReportHeader();
    }
    header->Add(u"late", u"value");
    EXPECT_EQ(header->GetContent(u"late"), u"value");
}

TEST(KrlFields, WriteBackEscapesSeparatorsAndRoundTrips)
{
    IKXException settings = NewReport();
    IKXFields list = CreateFieldList();
    list->SetMesParent(settings.get());
    list->AcceptData();
    // Name and content are stored as name=content entries joined by '|', with '|', '=', '>' and
    // '%' percent-encoded. So "x=y>z|%7C" becomes "x%3Dy%3Ez%7C%257C" and reads back unchanged.
    list->Add(u"a|b", u"x=y>z|%7C");
    list->Add(u"plain", u"text");
    const IKXFields fields = settings->GetAdditionalFields();
    ASSERT_EQ(fields->GetItemCount(), 2);
    EXPECT_EQ(fields->GetItem(0), u"a|b");
    EXPECT_EQ(fields->GetContent(u"a|b"), u"x=y>z|%7C");
    EXPECT_EQ(fields->GetItem(1), u"plain");
    EXPECT_EQ(settings->GetPropStr("AddFields"), u"a%7Cb=x%3Dy%3Ez%7C%257C|plain=text");
    list->ClearMesParent();

    IKXAttachments attachments = CreateAttachmentList();
    attachments->SetParent(settings.get());
    // An empty send-as name defaults to the file's name, and an empty field to that name without
    // its extension; the zip name is kept as given.
    attachments->Add(u"/tmp/a>b|c.txt", u"", u"z=1.zip", u"");
    const IKXAttachments items = settings->GetAdditionalAttachments();
    ASSERT_EQ(items->GetItemCount(), 1);
    WideString file, sendAs, zip, field;
    ASSERT_TRUE(items->GetItem(0, file, sendAs, zip, field));
    EXPECT_EQ(file, u"/tmp/a>b|c.txt");
    EXPECT_EQ(sendAs, u"a>b|c.txt");
    EXPECT_EQ(zip, u"z=1.zip");
    EXPECT_EQ(field, u"a>b|c");
    attachments->ClearParent();
}

TEST(KrlAttachments, DefaultsDeleteAndClear)
{
    IKXAttachments list = CreateAttachmentList();
    // An entry with an empty file path is ignored.
    list->Add(u"", u"x", u"", u"");
    EXPECT_EQ(list->GetItemCount(), 0);
    list->Add(u"/var/log/bugreport.txt", u"", u"", u"");
    list->Add(u"/var/log/BugReport.txt", u"second", u"", u"");
    list->Add(u"/var/log/noext", u"", u"", u"");
    WideString file, sendAs, zip, field;
    ASSERT_TRUE(list->GetItem(0, file, sendAs, zip, field));
    EXPECT_EQ(sendAs, u"bugreport.txt");
    EXPECT_EQ(field, u"bugreport");
    ASSERT_TRUE(list->GetItem(2, file, sendAs, zip, field));
    EXPECT_EQ(field, u"noext");
    EXPECT_FALSE(list->GetItem(3, file, sendAs, zip, field));
    // Delete matches the path without regard to case and removes the first match, leaving the
    // entry added second at index 0.
    EXPECT_TRUE(list->Delete(u"/VAR/LOG/BUGREPORT.TXT"));
    ASSERT_TRUE(list->GetItem(0, file, sendAs, zip, field));
    EXPECT_EQ(sendAs, u"second");
    EXPECT_FALSE(list->Delete(u"/none"));
    list->Clear();
    EXPECT_EQ(list->GetItemCount(), 0);
}
