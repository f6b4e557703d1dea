// Private comment records: bookmarks, outline entries and links written into a
// recording come back with their fields, in the byte layout of the format.

#include "EmfTestSupport.h"

#include "platform/emf/EmfComments.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfReader.h"
#include "platform/emf/EmfWriter.h"

#include <gtest/gtest.h>

using namespace emftest;

TEST(EmfComments, RoundTripTheirFields)
{
    const QString title = QStringLiteral("Resultaten na 90 min \u2013 w\u00e4nde");
    emf::EmfPaintDevice device(QSize(4961, 7016), 600);
    {
        QPainter p(&device);
        p.drawLine(0, 0, 100, 100);
        device.addOutline(title, 2, 1234);
        device.addBookmark(QStringLiteral("layer-3"), 2345);
        p.drawLine(0, 100, 100, 0);
        device.addLink(QStringLiteral("layer-3"), QRect(100, 200, 300, 40), false);
        device.addLink(QStringLiteral("layer-4"), QRect(150, 250, 10, 20), true);
    }
    const emf::EmfReader reader(device.finish());
    ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
    const std::vector<emf::PrivateComment> comments = emf::ReadPrivateComments(reader);
    ASSERT_EQ(comments.size(), 4u);
    EXPECT_EQ(comments[0].kind, emf::CommentKind::Outline);
    EXPECT_EQ(comments[0].text, title);
    EXPECT_EQ(comments[0].level, 2);
    EXPECT_EQ(comments[0].y, 1234);
    EXPECT_EQ(comments[1].kind, emf::CommentKind::Bookmark);
    EXPECT_EQ(comments[1].text, QStringLiteral("layer-3"));
    EXPECT_EQ(comments[1].y, 2345);
    EXPECT_EQ(comments[2].kind, emf::CommentKind::Link);
    EXPECT_EQ(comments[2].text, QStringLiteral("layer-3"));
    EXPECT_EQ(comments[2].rect, (emf::RectL{100, 200, 400, 240}));
    EXPECT_EQ(comments[3].kind, emf::CommentKind::LinkNoBorder);
    EXPECT_EQ(comments[3].rect, (emf::RectL{150, 250, 160, 270}));
}

// The payloads byte for byte: kind, level, UTF-8 text; links with four
// little-endian 32-bit integers before the name.
TEST(EmfComments, PayloadLayout)
{
    struct Case {
        QByteArray payload;
        QByteArray expected;
    };
    const Case cases[] = {
        {emf::OutlineCommentPayload(QStringLiteral("\u00c9t\u00e9"), 300),
         QByteArray("\x00\x2c\xc3\x89t\xc3\xa9", 7)},
        {emf::BookmarkCommentPayload(QStringLiteral("b1")), QByteArray("\x01" "b1", 3)},
        {emf::LinkCommentPayload(QStringLiteral("x"), {1, -2, 258, 65536}, false),
         QByteArray("\x02\x01\x00\x00\x00\xfe\xff\xff\xff\x02\x01\x00\x00\x00\x00\x01\x00x", 18)},
        {emf::LinkCommentPayload(QStringLiteral("x"), {0, 0, 0, 0}, true),
         QByteArray("\x03\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0x", 18)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.payload.toHex(' '), c.expected.toHex(' '));
}

// Payloads too short for their kind, and other kinds, are not private comments.
TEST(EmfComments, ShortOrForeignPayloadsAreNoComments)
{
    const QByteArray cases[] = {
        QByteArray("\x00\x01", 2),             // outline with a level but no title
        QByteArray("\x02" "0123456789abcdef", 17),  // link rectangle without a name
        QByteArray("\x01", 1),                 // bookmark without a name
        QByteArray("EMF+\x01\x40", 6),         // another program's comment
        QByteArray(),
    };
    for (const QByteArray& payload : cases)
        EXPECT_FALSE(emf::ParsePrivateComment(payload).has_value()) << payload.toHex().constData();
}

// Only comment records carrying our signature are private comments: another
// program's comment with the same bytes after it is skipped.
TEST(EmfComments, OnlySignedRecordsAreRead)
{
    emf::EmfWriter w(QSize(100, 100), 96);
    w.comment(emf::BookmarkCommentPayload(QStringLiteral("foreign")));
    w.comment(emf::SignedComment(emf::BookmarkCommentPayload(QStringLiteral("ours"))));
    const emf::EmfReader reader(w.finish());
    const std::vector<emf::PrivateComment> comments = emf::ReadPrivateComments(reader);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].text, QStringLiteral("ours"));
    EXPECT_FALSE(emf::SignedCommentPayload(QByteArray("CalidrexPageMar\x01x", 17)).has_value());
}
