// emfdump: lists the records of enhanced-metafile files (or compressed page
// files with --compressed), one line per record, and a histogram of the record
// types at the end.
//
//   emfdump [--compressed] [--histogram-only] file...

#include "platform/emf/EmfPageFile.h"
#include "platform/emf/EmfReader.h"

#include <QFile>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Gives the printed name of a record type. Every type not listed here gives "?", so in the
// histogram all of them share one line.
const char* TypeName(std::uint32_t type)
{
    using namespace emf;
    switch (type) {
    case EMR_HEADER: return "HEADER";
    case EMR_POLYBEZIER: return "POLYBEZIER";
    case EMR_POLYGON: return "POLYGON";
    case EMR_POLYLINE: return "POLYLINE";
    case EMR_POLYBEZIERTO: return "POLYBEZIERTO";
    case EMR_POLYLINETO: return "POLYLINETO";
    case EMR_POLYPOLYLINE: return "POLYPOLYLINE";
    case EMR_POLYPOLYGON: return "POLYPOLYGON";
    case EMR_SETWINDOWEXTEX: return "SETWINDOWEXTEX";
    case EMR_SETWINDOWORGEX: return "SETWINDOWORGEX";
    case EMR_SETVIEWPORTEXTEX: return "SETVIEWPORTEXTEX";
    case EMR_SETVIEWPORTORGEX: return "SETVIEWPORTORGEX";
    case EMR_SETBRUSHORGEX: return "SETBRUSHORGEX";
    case EMR_EOF: return "EOF";
    case EMR_SETPIXELV: return "SETPIXELV";
    case EMR_SETMAPMODE: return "SETMAPMODE";
    case EMR_SETBKMODE: return "SETBKMODE";
    case EMR_SETPOLYFILLMODE: return "SETPOLYFILLMODE";
    case EMR_SETROP2: return "SETROP2";
    case EMR_SETSTRETCHBLTMODE: return "SETSTRETCHBLTMODE";
    case EMR_SETTEXTALIGN: return "SETTEXTALIGN";
    case EMR_SETTEXTCOLOR: return "SETTEXTCOLOR";
    case EMR_SETBKCOLOR: return "SETBKCOLOR";
    case EMR_OFFSETCLIPRGN: return "OFFSETCLIPRGN";
    case EMR_MOVETOEX: return "MOVETOEX";
    case EMR_SETMETARGN: return "SETMETARGN";
    case EMR_EXCLUDECLIPRECT: return "EXCLUDECLIPRECT";
    case EMR_INTERSECTCLIPRECT: return "INTERSECTCLIPRECT";
    case EMR_SAVEDC: return "SAVEDC";
    case EMR_RESTOREDC: return "RESTOREDC";
    case EMR_SETWORLDTRANSFORM: return "SETWORLDTRANSFORM";
    case EMR_MODIFYWORLDTRANSFORM: return "MODIFYWORLDTRANSFORM";
    case EMR_SELECTOBJECT: return "SELECTOBJECT";
    case EMR_CREATEPEN: return "CREATEPEN";
    case EMR_CREATEBRUSHINDIRECT: return "CREATEBRUSHINDIRECT";
    case EMR_DELETEOBJECT: return "DELETEOBJECT";
    case EMR_ELLIPSE: return "ELLIPSE";
    case EMR_RECTANGLE: return "RECTANGLE";
    case EMR_ROUNDRECT: return "ROUNDRECT";
    case EMR_ARC: return "ARC";
    case EMR_CHORD: return "CHORD";
    case EMR_PIE: return "PIE";
    case EMR_LINETO: return "LINETO";
    case EMR_ARCTO: return "ARCTO";
    case EMR_POLYDRAW: return "POLYDRAW";
    case EMR_SETARCDIRECTION: return "SETARCDIRECTION";
    case EMR_SETMITERLIMIT: return "SETMITERLIMIT";
    case EMR_BEGINPATH: return "BEGINPATH";
    case EMR_ENDPATH: return "ENDPATH";
    case EMR_CLOSEFIGURE: return "CLOSEFIGURE";
    case EMR_FILLPATH: return "FILLPATH";
    case EMR_STROKEANDFILLPATH: return "STROKEANDFILLPATH";
    case EMR_STROKEPATH: return "STROKEPATH";
    case EMR_SELECTCLIPPATH: return "SELECTCLIPPATH";
    case EMR_ABORTPATH: return "ABORTPATH";
    case EMR_GDICOMMENT: return "GDICOMMENT";
    case EMR_FILLRGN: return "FILLRGN";
    case EMR_EXTSELECTCLIPRGN: return "EXTSELECTCLIPRGN";
    case EMR_BITBLT: return "BITBLT";
    case EMR_STRETCHBLT: return "STRETCHBLT";
    case EMR_STRETCHDIBITS: return "STRETCHDIBITS";
    case EMR_EXTCREATEFONTINDIRECTW: return "EXTCREATEFONTINDIRECTW";
    case EMR_EXTTEXTOUTA: return "EXTTEXTOUTA";
    case EMR_EXTTEXTOUTW: return "EXTTEXTOUTW";
    case EMR_POLYBEZIER16: return "POLYBEZIER16";
    case EMR_POLYGON16: return "POLYGON16";
    case EMR_POLYLINE16: return "POLYLINE16";
    case EMR_POLYBEZIERTO16: return "POLYBEZIERTO16";
    case EMR_POLYLINETO16: return "POLYLINETO16";
    case EMR_POLYPOLYLINE16: return "POLYPOLYLINE16";
    case EMR_POLYPOLYGON16: return "POLYPOLYGON16";
    case EMR_POLYDRAW16: return "POLYDRAW16";
    case EMR_EXTCREATEPEN: return "EXTCREATEPEN";
    case EMR_SETICMMODE: return "SETICMMODE";
    case EMR_SETLAYOUT: return "SETLAYOUT";
    default: return "?";
    }
}

// A short note on the fields of the records that carry text or objects.
std::string Detail(const emf::EmfRecord& r)
{
    using namespace emf;
    // Starts empty, so records of other types, and records whose text or font cannot be read, get
    // an empty note. snprintf cuts a longer note to 199 characters.
    char buf[200] = "";
    switch (r.type()) {
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
        // Only the first 40 characters of the text are shown. "with advances" marks a record that
        // carries its own character spacing.
        if (const auto t = ReadText(r))
            std::snprintf(buf, sizeof buf, "at (%d,%d) %s\"%s\"", t->reference.x(), t->reference.y(),
                          t->dx.empty() ? "" : "with advances ", t->text.left(40).toUtf8().constData());
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        if (const auto f = ReadFont(r))
            std::snprintf(buf, sizeof buf, "#%u %s height %d weight %d%s%s", f->handle,
                          f->font.faceName.toUtf8().constData(), f->font.height, f->font.weight,
                          f->font.italic ? " italic" : "", f->font.underline ? " underline" : "");
        break;
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
        // The 32-bit field after the record's type and size fields, which in these two record
        // kinds is the object handle.
        std::snprintf(buf, sizeof buf, "0x%08x", r.u32(8));
        break;
    default: break;
    }
    return buf;
}

}  // namespace

// Takes the arguments in order, so a flag applies only to the files named after it: in "emfdump
// a.emf --compressed b.emf", only b.emf is read as a compressed page file.
int main(int argc, char** argv)
{
    bool compressed = false, histogramOnly = false;
    // Set to 1 by any file that cannot be loaded or parsed, while the remaining files are still
    // dumped.
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--compressed") {
            compressed = true;
            continue;
        }
        if (arg == "--histogram-only") {
            histogramOnly = true;
            continue;
        }
        QString error;
        // Loads the raw bytes of the file, decompressing them when --compressed came earlier. On
        // failure the reason is in `error`.
        const std::optional<QByteArray> bytes = emf::LoadPageFile(QString::fromLocal8Bit(argv[i]), compressed, &error);
        if (!bytes) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.toLocal8Bit().constData());
            status = 1;
            continue;
        }
        const emf::EmfReader file(*bytes);
        if (!file.ok()) {
            std::fprintf(stderr, "%s: %s\n", argv[i], file.error().toLocal8Bit().constData());
            status = 1;
            continue;
        }
        const emf::EmfHeader& h = file.header();
        // Prints both the number of records the reader found and the count the header claims, so a
        // mismatch shows on this line.
        std::printf("%s: %u bytes, %zu records (header says %u), %u handles, page %dx%d px at %.2f x %.2f dpi\n",
                    argv[i], h.bytes, file.recordCount(), h.records, h.handles, h.pageSize().width(),
                    h.pageSize().height(), h.dpiX(), h.dpiY());
        // Starts anew for each file. std::map prints the names in alphabetical order, not in the
        // order of first appearance.
        std::map<std::string, int> histogram;
        // The byte offset of each record is the sum of the sizes before it. For example, a first
        // record of 108 bytes puts record 1 at offset 108.
        std::uint32_t offset = 0;
        for (std::size_t k = 0; k < file.recordCount(); ++k) {
            const emf::EmfRecord r = file.record(k);
            ++histogram[TypeName(r.type())];
            if (!histogramOnly)
                std::printf("%6zu %8u %-24s %6u %s\n", k, offset, TypeName(r.type()), r.size(), Detail(r).c_str());
            offset += r.size();
        }
        std::printf("histogram:\n");
        for (const auto& [name, count] : histogram)
            std::printf("  %-24s %d\n", name.c_str(), count);
    }
    // Checked only after the loop, so it catches a call with no arguments at all. A call that
    // gives only flags prints nothing and returns 0.
    if (argc < 2) {
        std::fprintf(stderr, "usage: emfdump [--compressed] [--histogram-only] file...\n");
        return 2;
    }
    return status;
}
