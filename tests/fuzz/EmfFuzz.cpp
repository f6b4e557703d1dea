// The metafile reader and player on any bytes (and, for bytes that start like
// a zlib stream, the page-file expansion first). A file the reader accepts has
// records that tile it from the header to the end record; playing it, and
// reading its private comments, must stay inside every record.

#include "FuzzSupport.h"

#include "platform/emf/EmfComments.h"
#include "platform/emf/EmfPageFile.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_emf";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QGuiApplication app(argc, argv);
    }
}

void ReadAndPlay(const QByteArray& bytes)
{
    const emf::EmfReader file(bytes);
    if (!file.ok()) {
        if (file.recordCount() != 0)
            FuzzFail("a refused file kept records");
        return;
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < file.recordCount(); ++i) {
        const emf::EmfRecord r = file.record(i);
        if (r.size() < 8 || r.size() % 4 != 0)
            FuzzFail("an accepted record has a bad size");
        total += r.size();
    }
    if (total > file.header().bytes || total > std::uint64_t(bytes.size()))
        FuzzFail("accepted records run past the file");
    if (file.record(file.recordCount() - 1).type() != emf::EMR_EOF)
        FuzzFail("an accepted file does not end with its end record");
    emf::ReadPrivateComments(file);
    QImage image(48, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    emf::EmfPlayer player;
    if (!player.play(file, painter, QRectF(0, 0, 48, 64)) && player.error().isEmpty())
        FuzzFail("a failed play gave no reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnsureApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size >= 2 && data[0] == 0x78) {
        if (const std::optional<QByteArray> page = emf::ExpandPage(bytes, 16 * 1024 * 1024))
            ReadAndPlay(*page);
        return 0;
    }
    ReadAndPlay(bytes);
    return 0;
}
