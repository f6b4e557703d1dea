#pragma once
// Reading back what the report page engine recorded: the text runs of a page's
// metafile with their horizontal extent in page pixels.

#include "pdf/PellmarReport.h"
#include "platform/emf/EmfReader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

// The message of the error the call raises, or empty.
inline QString Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

struct TTextRun {
    QString Text;
    double Left = 0, Right = 0; // page pixels
    double Baseline = 0;
    std::uint32_t Color = 0; // COLORREF of the text
};

// Text is recorded in 1/16 pixel units; pictures drawn into the page move their
// records by the viewport origin inside a saved state.
inline std::vector<TTextRun> PageTextRuns(const qpdf::TGDIPages& pages, int index)
{
    std::vector<TTextRun> runs;
    const emf::EmfReader reader(pages.GetMetaFileForPage(index));
    std::uint32_t color = 0;
    std::vector<QPoint> origins{QPoint()};
    for (std::size_t i = 0; i < reader.recordCount(); ++i) {
        const emf::EmfRecord r = reader.record(i);
        if (r.type() == emf::EMR_SETTEXTCOLOR)
            color = r.u32(8);
        if (r.type() == emf::EMR_SAVEDC)
            origins.push_back(origins.back());
        if (r.type() == emf::EMR_RESTOREDC && origins.size() > 1)
            origins.pop_back();
        if (r.type() == emf::EMR_SETVIEWPORTORGEX)
            origins.back() = r.pointl(8);
        if (r.type() != emf::EMR_EXTTEXTOUTW)
            continue;
        const std::optional<emf::TextRecord> t = emf::ReadText(r);
        if (!t)
            continue;
        double advance = 0;
        for (std::int32_t d : t->dx)
            advance += d;
        const QPoint o = origins.back();
        runs.push_back({t->text, o.x() + t->reference.x() / 16.0, o.x() + (t->reference.x() + advance) / 16.0,
                        o.y() + t->reference.y() / 16.0, color});
    }
    return runs;
}

inline QStringList PageStrings(const qpdf::TGDIPages& pages, int index)
{
    QStringList out;
    for (const TTextRun& r : PageTextRuns(pages, index))
        out << r.Text;
    return out;
}
