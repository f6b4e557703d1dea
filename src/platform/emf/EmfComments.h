#pragma once
// Private comment records inside page recordings: outline entries, bookmarks
// and links (and the JPEG kind, read only). The payload is a kind byte followed
// by the kind's fields; texts are UTF-8 running to the end of the payload. An
// outline entry or bookmark takes its vertical position from the current
// position, which the writer moves to (0, y) just before the comment.

#include "platform/emf/EmfReader.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace emf {

enum class CommentKind : std::uint8_t { Outline = 0, Bookmark = 1, Link = 2, LinkNoBorder = 3, JpegDirect = 4 };

struct PrivateComment {
    CommentKind kind = CommentKind::Bookmark;
    int level = 0;        // outline entries
    QString text;         // title, bookmark name, link target or JPEG path
    RectL rect;           // links and JPEG pictures, device units
    int y = 0;            // outline entries and bookmarks: the current position's y
};

QByteArray OutlineCommentPayload(const QString& title, int level);
QByteArray BookmarkCommentPayload(const QString& name);
QByteArray LinkCommentPayload(const QString& target, const RectL& rect, bool noBorder);

// Our recordings put a signature before the payload of each comment record;
// comment records without it are not private comments.
inline constexpr char PrivateCommentSignature[] = "CalidrexPageMark";
QByteArray SignedComment(const QByteArray& payload);
// The payload of a signed comment record's data; nothing without the signature.
std::optional<QByteArray> SignedCommentPayload(const QByteArray& data);

// The payload of one comment record; nothing for another kind of comment or a
// payload too short for its kind. `y` is left 0.
std::optional<PrivateComment> ParsePrivateComment(const QByteArray& payload);

// Every private comment of a file in record order, with the vertical position of
// outline entries and bookmarks taken from the move-to records before them.
std::vector<PrivateComment> ReadPrivateComments(const EmfReader& file);

}  // namespace emf
