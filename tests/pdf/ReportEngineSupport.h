#pragma once
// Reading back what the report page engine recorded: the text runs of a page's
// metafile with their horizontal extent in page pixels.

#include "pdf/PellmarReport.h"
#include "platform/emf/EmfReader.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TTextRun {
    QString Text;
    double Left = 0, Right = 0; // page pixels
    double Baseline = 0;
};

// Text is recorded in 1/16 pixel units.
inline std::vector<TTextRun> PageTextRuns(const qpdf::TGDIPages& pages, int index)
{
    std::vector<TTextRun> runs;
    const emf::EmfReader reader(pages.GetMetaFileForPage(index));
    for (std::size_t i = 0; i < reader.recordCount(); ++i) {
        const emf::EmfRecord r = reader.record(i);
        if (r.type() != emf::EMR_EXTTEXTOUTW)
            continue;
        const std::optional<emf::TextRecord> t = emf::ReadText(r);
        if (!t)
            continue;
        double advance = 0;
        for (std::int32_t d : t->dx)
            advance += d;
        runs.push_back({t->text, t->reference.x() / 16.0, (t->reference.x() + advance) / 16.0,
                        t->reference.y() / 16.0});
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
