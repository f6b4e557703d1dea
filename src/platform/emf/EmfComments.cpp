/*
 * Builds and reads the private comment payloads that page recordings carry inside comment records.
 * The three payload builders write a kind byte and that kind's fields, and SignedComment puts the
 * signature in front. On reading, SignedCommentPayload strips the signature and
 * ParsePrivateComment splits the rest back into a PrivateComment. ReadPrivateComments walks a
 * file's records in order and remembers the y of the last move-to record, so each parsed comment
 * gets the vertical position written just before it. Integers are stored as four bytes, low byte
 * first, whatever the host's byte order.
 */
#include "platform/emf/EmfComments.h"

namespace emf {

namespace {

// Casts to unsigned first so the shifts are defined for negative values; -1 becomes the bytes FF
// FF FF FF.
void AppendI32(QByteArray& out, std::int32_t v)
{
    const auto u = std::uint32_t(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
    out.append(b, 4);
}

// The caller must have checked that four bytes exist at `at`, as the size tests in
// ParsePrivateComment do.
std::int32_t LoadI32(const QByteArray& in, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in.constData()) + at;
    return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                        (std::uint32_t(p[3]) << 24));
}

}  // namespace

QByteArray OutlineCommentPayload(const QString& title, int level)
{
    QByteArray out;
    out.append(char(CommentKind::Outline));
    // Only the low byte of the level is kept, so level 257 reads back as 1.
    out.append(char(level & 0xFF));
    out.append(title.toUtf8());
    return out;
}

QByteArray BookmarkCommentPayload(const QString& name)
{
    QByteArray out;
    out.append(char(CommentKind::Bookmark));
    out.append(name.toUtf8());
    return out;
}

QByteArray LinkCommentPayload(const QString& target, const RectL& rect, bool noBorder)
{
    QByteArray out;
    // Layout: the kind byte, then left, top, right and bottom at offsets 1, 5, 9 and 13, then the
    // target text from offset 17.
    out.append(char(noBorder ? CommentKind::LinkNoBorder : CommentKind::Link));
    AppendI32(out, rect.left);
    AppendI32(out, rect.top);
    AppendI32(out, rect.right);
    AppendI32(out, rect.bottom);
    out.append(target.toUtf8());
    return out;
}

QByteArray SignedComment(const QByteArray& payload)
{
    return QByteArray(PrivateCommentSignature) + payload;
}

std::optional<QByteArray> SignedCommentPayload(const QByteArray& data)
{
    const QByteArray signature(PrivateCommentSignature);
    if (!data.startsWith(signature))
        return std::nullopt;
    // The signature's size stops before the array's terminating null, so the payload starts right
    // after the signature's letters; it may be empty.
    return data.mid(signature.size());
}

std::optional<PrivateComment> ParsePrivateComment(const QByteArray& payload)
{
    // A kind byte and one more byte is the least any kind accepts, so a bookmark with an empty
    // name is rejected.
    if (payload.size() < 2)
        return std::nullopt;
    PrivateComment c;
    const auto kind = std::uint8_t(payload[0]);
    switch (kind) {
    case std::uint8_t(CommentKind::Outline):
        // An outline needs its level byte and at least one byte of title.
        if (payload.size() < 3)
            return std::nullopt;
        c.kind = CommentKind::Outline;
        c.level = std::uint8_t(payload[1]);
        c.text = QString::fromUtf8(payload.mid(2));
        return c;
    case std::uint8_t(CommentKind::Bookmark):
        c.kind = CommentKind::Bookmark;
        c.text = QString::fromUtf8(payload.mid(1));
        return c;
    case std::uint8_t(CommentKind::Link):
    case std::uint8_t(CommentKind::LinkNoBorder):
    // JPEG comments share the link layout and are only read, never built here.
    case std::uint8_t(CommentKind::JpegDirect):
        // 1 kind byte + 16 bytes of rectangle + at least 1 byte of text = 18.
        if (payload.size() < 18)
            return std::nullopt;
        c.kind = CommentKind(kind);
        c.rect = {LoadI32(payload, 1), LoadI32(payload, 5), LoadI32(payload, 9), LoadI32(payload, 13)};
        c.text = QString::fromUtf8(payload.mid(17));
        return c;
    default:
        return std::nullopt;
    }
}

std::vector<PrivateComment> ReadPrivateComments(const EmfReader& file)
{
    std::vector<PrivateComment> out;
    // Comments that come before any move-to record get y 0.
    int y = 0;
    for (std::size_t i = 0; i < file.recordCount(); ++i) {
        const EmfRecord r = file.record(i);
        if (r.type() == EMR_MOVETOEX) {
            // Offset 12 is the point's y: the 8-byte record header and then x at offset 8 come
            // first. A failed read, as on a short record, leaves y unchanged.
            const int ny = r.i32(12);
            if (!r.failed())
                y = ny;
        } else if (r.type() == EMR_GDICOMMENT) {
            const std::optional<QByteArray> payload = ReadComment(r);
            // Comment records that cannot be read, or that lack the signature, are skipped rather
            // than ending the scan.
            const std::optional<QByteArray> signedPayload = payload ? SignedCommentPayload(*payload) : std::nullopt;
            if (!signedPayload)
                continue;
            if (std::optional<PrivateComment> c = ParsePrivateComment(*signedPayload)) {
                c->y = y;
                out.push_back(*c);
            }
        }
    }
    return out;
}

}  // namespace emf
