/*
 * Tests the XML helpers that the tracker clients parse and build their calls with. ExtractXml
 * takes the content of an element reached by a "|"-separated path of tags, and it can pick the
 * member whose named child matches a value without regard to case or collect such names into a
 * vector. XmlText decodes entities and CDATA once the content has been cut out, and XmlEscape
 * writes text back as XML that a strict reader accepts. CheckListValue and CheckDoubleListValue
 * fit a user's value to a list the tracker sent.
 */
#include "crash/KrlTrackerXml.h"
#include "crash/KrlStrings.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace krl;

namespace {

// Two products as Bugzilla's Product.get lists them, each with nested structs.
const AnsiString Products =
    "<struct><member><name>products</name><value><array><data>"
    "<value><struct><member><name>id</name><value><int>1</int></value></member>"
    "<member><name>name</name><value><string>Calidrex</string></value></member>"
    "<member><name>components</name><value><array><data><value><struct>"
    "<member><name>name</name><value><string>Solver</string></value></member></struct></value>"
    "<value><struct><member><name>name</name><value><string>GUI &amp; Charts</string></value></member>"
    "</struct></value></data></array></value></member></struct></value>"
    "<value><struct><member><name>name</name><value><string>Other</string></value></member>"
    "</struct></value></data></array></value></member></struct>";

} // namespace

TEST(KrlTrackerXml, PathsNamesAndNesting)
{
    std::vector<WideString> names;
    // Collects the name of each product: "Calidrex" and "Other", with no name from the components
    // nested inside the first product.
    ExtractXml(Products, "<struct>|<struct>|<member>", 3, "name", {}, true, &names);
    EXPECT_EQ(names, (std::vector<WideString>{u"Calidrex", u"Other"}));

    // "calidrex" picks the product spelled "Calidrex", so the match ignores case. Its components
    // member is then cut out and its names are listed into the same vector, which is filled anew
    // rather than appended to.
    const AnsiString calidrex = ExtractXml(Products, "<struct>|<struct>|<member>", 2, "name", "calidrex", true);
    const AnsiString components = ExtractXml(calidrex, "<member>", 0, "name", "components");
    ExtractXml(components, "<member>", 0, "name", {}, true, &names);
    EXPECT_EQ(names, (std::vector<WideString>{u"Solver", u"GUI & Charts"}));

    const AnsiString reply = "<struct><member><name>Version</name><value><string>5.0.4</string></value></member>"
                             "</struct>";
    // "VERSION" matches the member named "Version", and the inner ExtractXml takes that member's
    // <string> content, "5.0.4". A member that has no such name gives an empty string.
    EXPECT_EQ(ExtractXml(ExtractXml(reply, "<member>", 0, "name", "VERSION"), "<string>"), "5.0.4");
    EXPECT_EQ(ExtractXml(reply, "<member>", 0, "name", "release"), "");
    // A name is matched as the text the element holds, however the server wrote it.
    for (const char* written : {"Tom's &amp; Co", "Tom&apos;s &#38; Co", "Tom&#39;s &amp; Co"})
        EXPECT_EQ(ExtractXml("<s><member><name>" + AnsiString(written) + "</name><v>1</v></member></s>", "<member>", 0,
                             "name", "tom's & co"),
                  "<name>" + AnsiString(written) + "</name><v>1</v>");

    // The inner member lies inside the outer one's value: the outer is taken.
    const AnsiString nested = "<member><name>outer</name><value><member><name>inner</name></member></value></member>";
    // The first <member> is the outer one, and its end tag is the last one, so the inner member is
    // never tried on its own.
    EXPECT_EQ(ExtractXml(nested, "<member>", 0, "name", "inner"), "");
    EXPECT_EQ(ExtractXml(nested, "<member>", 0, "name", "outer"),
              "<name>outer</name><value><member><name>inner</name></member></value>");
}

TEST(KrlTrackerXml, TextIsDecodedOnceAfterExtraction)
{
    struct Case {
        const char* xml;
        const char16_t* text;
    };
    const Case cases[] = {
        {"<r><token>a&amp;lt;b</token></r>", u"a&lt;b"},
        {"<r><token> &lt;x&gt; &quot;q&quot; &apos;s&apos; &#233;&#x20AC; </token></r>", u"<x> \"q\" 's' \u00e9\u20ac"},
        {"<r><token><![CDATA[Web & <Docs>]]></token></r>", u"Web & <Docs>"},
        {"<r><token>caf\xC3\xA9 &bogus; &#0; &#xD800;</token></r>", u"caf\u00e9 &bogus; &#0; &#xD800;"},
    };
    // Decoding happens once, so "a&amp;lt;b" becomes "a&lt;b" and not "a<b". An unknown entity,
    // &#0; and a reference to a lone surrogate stay as written, and UTF-8 bytes become the
    // characters they encode.
    for (const Case& c : cases)
        EXPECT_EQ(XmlText(ExtractXml(c.xml, "<token>")), c.text) << c.xml;
    // All five XML special characters become entities, and é leaves as its two UTF-8 bytes.
    EXPECT_EQ(XmlEscape(u"<a & \"b\" 'c'>\u00e9"), "&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;\xC3\xA9");
}

// Characters XML 1.0 cannot hold are left out; the rest reads back as it was.
TEST(KrlTrackerXml, EscapedTextIsWellFormedXml)
{
    // Expected result: \x01, \x08, ESC, U+FFFE, U+FFFF and the lone surrogate are dropped. Tab,
    // LF, CR, DEL and the emoji's surrogate pair are kept.
    const WideString text = WideString(u"a\x01\x08\t\n\r\x1b\x7f\uFFFE\uFFFF") + char16_t(0xD800) + u"z\U0001F600";
    // QXmlStreamReader reads the output independently, so a character that XML 1.0 forbids would
    // show up as a reader error.
    QXmlStreamReader reader(QByteArray::fromStdString("<v>" + XmlEscape(text) + "</v>"));
    QString read;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            read = reader.readElementText();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(read.toStdU16String(), u"a\t\n\r\x7fz\U0001F600");
}

// A value that matches a list entry without regard to case takes the entry's spelling, or, when
// ids are given, the id at the same index ("other" gives "2"). A miss with ids returns false and
// takes the first id. A miss against an empty list leaves the value unchanged.
TEST(KrlTrackerXml, ValuesAreFittedToTheTrackersLists)
{
    const std::vector<WideString> projects{u"Calidrex", u"Other"}, ids{u"1", u"2"}, threeIds{u"1", u"2", u"3"};
    const std::vector<WideString> none;
    const struct {
        WideString value;
        const std::vector<WideString>& list;
        const std::vector<WideString>* ids;
        bool found;
        WideString result;
    } cases[] = {
        {u"CALIDREX", projects, nullptr, true, u"Calidrex"},
        {u"other", projects, &ids, true, u"2"},
        {u"Unknown", projects, &ids, false, u"1"},
        {u"Unknown", none, nullptr, false, u"Unknown"},
        // An empty list leaves the value as it is, whatever ids hold.
        {u"gamma", none, &threeIds, false, u"gamma"},
    };
    for (const auto& c : cases) {
        WideString value = c.value;
        EXPECT_EQ(CheckListValue(value, c.list, c.ids), c.found) << WideStrToUtf8(c.value);
        EXPECT_EQ(value, c.result) << WideStrToUtf8(c.value);
    }
    WideString value;

    const std::vector<WideString> areas{u"Misc", u"Solver", u"Site"}, areaProjects{u"Other", u"Calidrex", u"Calidrex"};
    value = u"site";
    // The area has to match and also belong to the project, and the project is compared without
    // regard to case. "Misc" belongs to Other, so for Calidrex the value becomes that project's
    // first area, "Solver". An unknown project leaves the value unchanged.
    EXPECT_TRUE(CheckDoubleListValue(value, areas, u"calidrex", areaProjects));
    EXPECT_EQ(value, u"Site");
    value = u"Misc"; // an area of another project
    EXPECT_FALSE(CheckDoubleListValue(value, areas, u"Calidrex", areaProjects));
    EXPECT_EQ(value, u"Solver");
    value = u"Misc";
    EXPECT_FALSE(CheckDoubleListValue(value, areas, u"Nowhere", areaProjects));
    EXPECT_EQ(value, u"Misc");
}
