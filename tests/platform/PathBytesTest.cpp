// File names as bytes: every byte string comes back as it was; UTF-8 text is
// read as text, other bytes are kept.

#include "platform/PathBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(PathBytes, EveryNameComesBackAsItsBytes)
{
    const struct {
        const char* what;
        QByteArray bytes;
        bool kept; // holds bytes that are no UTF-8 text
    } cases[] = {
        {"ASCII", "/tmp/job.Calidrex", false},
        {"UTF-8 letters", "/tmp/caf\xc3\xa9/\xe2\x82\xac.csv", false},
        {"four-byte character", "\xf0\x9f\x94\xa5.Calidrex", false},
        {"Latin-1 letter", "/tmp/caf\xe9.csv", true},
        {"a lead byte at the end", "job\xc3", true},
        {"a sequence cut short", "\xe2\x82.csv", true},
        {"an overlong slash", "\xc0\xaf", true},
        {"an encoded surrogate", "\xed\xa0\x80", true},
        {"past U+10FFFF", "\xf4\x90\x80\x80", true},
        {"every high byte", [] {
             QByteArray b;
             for (int c = 0x80; c <= 0xFF; ++c)
                 b += char(c);
             return b;
         }(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = PathFromBytes(c.bytes);
        EXPECT_EQ(PathToBytes(path), c.bytes);
        EXPECT_EQ(HoldsKeptBytes(path), c.kept);
        if (!c.kept) {
            EXPECT_EQ(path, QString::fromUtf8(c.bytes));
        }
    }
    // A Latin-1 byte is one character of its own, next to the text around it.
    EXPECT_EQ(PathFromBytes("a\xe9z").size(), 3);
    EXPECT_TRUE(PathFromBytes("a\xe9z").startsWith(QLatin1Char('a')));
}

} // namespace
