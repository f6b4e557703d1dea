// The picture classes on arbitrary bytes: load, ask for the page count and the
// size limit rectangle, and save again.
#include "pdf/GdiPlusPictures.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    qpdf::TTiffImage picture;
    picture.LoadFromBuffer(data, qsizetype(size));
    const QRect r = picture.RectNotBiggerThan(64);
    if (r.width() < 0 || r.height() < 0 || (picture.Empty() && picture.Width() != 0))
        __builtin_trap();
    if (!picture.Empty() && picture.GetPageCount() < 1)
        __builtin_trap();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    picture.SaveToStream(sink);
    return 0;
}
