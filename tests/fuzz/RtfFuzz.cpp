// The RTF reader on any bytes: it never crashes or hangs, a refused text leaves
// the document as it was, its lines counted from the bytes are never more than
// it made, and whatever it reads is written back in a form that reads and
// writes again to the same bytes.

#include "FuzzSupport.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QChar>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_rtf";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    // The limits the program reads with.
    const TRtfReadLimits limits;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("before"));
    const TRtfReadResult r = ReadRtf(input, doc, limits);
    if (r.Status == TRtfReadResult::Refused) {
        if (doc.toPlainText() != QLatin1String("before"))
            FuzzFail("a refused text changed the document");
        return 0;
    }
    // Its lines counted from the bytes alone are never more than it made.
    const TRtfLineCount count = CountRtfLines(input, limits);
    if (!count.Unknown) {
        qint64 counted = 0, made = doc.blockCount() - 1;
        for (const TRtfLineCount::TLines& lines : count.Lines)
            counted += lines.Count;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            made += b.text().count(QChar(0x2028));
        if (counted > made)
            FuzzFail("more lines counted than read");
    }
    const QByteArray first = WriteRtf(doc);
    QTextDocument again;
    if (ReadRtf(first, again, limits).Status != TRtfReadResult::Complete)
        FuzzFail("the writer's text does not read completely");
    if (WriteRtf(again) != first)
        FuzzFail("write, read and write again changed the text");
    return 0;
}
