/*
 * Saves and loads print-preview page files, either as raw metafile bytes or compressed with zlib.
 * SavePageFile compresses first when asked, then writes through a QSaveFile that is committed only
 * when the write succeeds. LoadPageFile reads the whole file and, for compressed pages, inflates
 * it with ExpandPage. ExpandPage rejects streams that are cut off, that have bytes after their
 * end, or that grow past the size cap.
 */
#include "platform/emf/EmfPageFile.h"

#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>

namespace emf {

QByteArray CompressPage(const QByteArray& metafile)
{
    // compressBound is the largest output zlib can produce for this input, so a single compress2
    // call always fits; level 1 favours speed over size.
    uLongf size = compressBound(uLong(metafile.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(metafile.constData()), uLong(metafile.size()), 1);
    if (rc != Z_OK) {
        qWarning("CompressPage: zlib failed with %d", rc);
        return {};
    }
    // compress2 has set size to the bytes it actually wrote.
    out.resize(qsizetype(size));
    return out;
}

std::optional<QByteArray> ExpandPage(const QByteArray& compressed, qsizetype maxBytes)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    z.avail_in = uInt(compressed.size());
    QByteArray out;
    char buffer[64 * 1024];
    int rc = Z_OK;
    // Inflates into a 64 KiB buffer, appending each chunk, for as long as inflate reports Z_OK.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        // The cap is checked before appending, so output never grows past maxBytes; setting
        // Z_MEM_ERROR only marks the result as a failure.
        if (out.size() + produced > maxBytes) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(buffer, produced);
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;  // cut off
    }
    // Complete only when zlib reached the stream's end and used up every input byte, so data after
    // the stream also fails.
    const bool complete = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!complete)
        return std::nullopt;
    return out;
}

bool SavePageFile(const QString& path, const QByteArray& metafile, bool compressed, QString* error)
{
    QSaveFile file(path);
    const QByteArray bytes = compressed ? CompressPage(metafile) : metafile;
    QString refused;
    // A non-empty page that compresses to nothing means zlib failed, and the save fails with it.
    if (!OpenSaveFile(file, &refused) || (compressed && bytes.isEmpty() && !metafile.isEmpty()) ||
        file.write(bytes) != bytes.size() || !CommitSaveFile(file)) {
        if (error)
            *error = refused.isEmpty() ? file.errorString() : refused;
        return false;
    }
    return true;
}

std::optional<QByteArray> LoadPageFile(const QString& path, bool compressed, QString* error)
{
    QFile file(path);
    if (!OpenRegularFile(file, error))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (!compressed)
        return bytes;
    // Expands with the default cap, MaxExpandedPageBytes.
    std::optional<QByteArray> expanded = ExpandPage(bytes);
    if (!expanded && error)
        *error = QStringLiteral("%1 is not a complete compressed page").arg(path);
    return expanded;
}

}  // namespace emf
