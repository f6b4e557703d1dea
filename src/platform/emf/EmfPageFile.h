#pragma once
// Page files of the print preview: a page's metafile stored as it is, or
// compressed as one zlib stream (zlib header, level 1).

#include <QByteArray>
#include <QString>

#include <optional>

namespace emf {

// The largest page a compressed file may expand to.
inline constexpr qsizetype MaxExpandedPageBytes = 512LL * 1024 * 1024;

QByteArray CompressPage(const QByteArray& metafile);
// Nothing for data that is not one complete zlib stream, or expands beyond the cap.
std::optional<QByteArray> ExpandPage(const QByteArray& compressed, qsizetype maxBytes = MaxExpandedPageBytes);

// Writes through a temporary file renamed over `path`; false with the reason in
// *error when the file could not be written.
bool SavePageFile(const QString& path, const QByteArray& metafile, bool compressed, QString* error = nullptr);
// The metafile of a page file; nothing when it cannot be read or expanded.
std::optional<QByteArray> LoadPageFile(const QString& path, bool compressed, QString* error = nullptr);

}  // namespace emf
