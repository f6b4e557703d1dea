// Test tool: reads a one-dimensional job, optionally calculates it, sets up the
// graph window for one graph kind without showing it and prints what the
// graph holds as JSON: the title, the tab labels, the axis limits and the
// points of every series that has any.
//
//   graphdump JOBFILE [--calc] --kind N [--tab T] [--side S] [--layer L]
//
// Exit status: 0 printed, 1 the calculation was refused or stopped, 2 the job
// file could not be read, 64 wrong arguments.

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "charts/Calidrexgrafisch.h"
#include "solver1d/Solver1D.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabBar>

#include <cstdio>

namespace {

QJsonArray Limits(const Tsp_Axis* a)
{
    return QJsonArray{a->Min(), a->Max()};
}

QJsonObject Dump(TForm2& form)
{
    Tsp_XYPlot* plot = form.VisiblePlot();
    QJsonObject out;
    out[QStringLiteral("kind")] = GraphKind;
    out[QStringLiteral("title")] = form.Title();
    QJsonArray tabs;
    for (int i = 0; i < form.TabControl1->count(); ++i)
        tabs.append(form.TabControl1->tabText(i));
    out[QStringLiteral("tabs")] = tabs;
    out[QStringLiteral("tab")] = form.TabControl1->currentIndex();
    out[QStringLiteral("bottom")] = Limits(plot->BottomAxis());
    out[QStringLiteral("left")] = Limits(plot->LeftAxis());
    out[QStringLiteral("leftCaption")] = plot->LeftAxis()->Caption();
    out[QStringLiteral("bottomCaption")] = plot->BottomAxis()->Caption();
    QJsonArray series;
    for (int i = 0; i < plot->SeriesCount(); ++i) {
        auto* s = qobject_cast<Tsp_XYLine*>(plot->GetSeriesPtr(i));
        if (!s || s->Count() == 0)
            continue;
        QJsonArray points;
        for (int k = 0; k < s->Count(); ++k)
            points.append(QJsonArray{s->GetX(k), s->GetY(k)});
        QJsonObject o;
        o[QStringLiteral("name")] = s->objectName();
        o[QStringLiteral("legend")] = s->Legend();
        o[QStringLiteral("points")] = points;
        series.append(o);
    }
    out[QStringLiteral("series")] = series;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString jobFile;
    bool calc = false, usage = false;
    int kind = 0, tab = -1, side = 0, layer = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--calc"))
            calc = true;
        else if (a == QLatin1String("--kind") && hasValue)
            kind = args[++i].toInt();
        else if (a == QLatin1String("--tab") && hasValue)
            tab = args[++i].toInt();
        else if (a == QLatin1String("--side") && hasValue)
            side = args[++i].toInt();
        else if (a == QLatin1String("--layer") && hasValue)
            layer = args[++i].toInt();
        else if (jobFile.isEmpty() && !a.startsWith(QLatin1String("--")))
            jobFile = a;
        else
            usage = true;
    }
    if (usage || jobFile.isEmpty() || kind < 1 || kind > 13) {
        std::fprintf(stderr, "usage: graphdump JOBFILE [--calc] --kind N [--tab T] [--side S] [--layer L]\n");
        return 64;
    }

    InitializeDeclarations();
    Mode3D = false;
    InitializeJobData();
    JobFailed = JobReadFailed = false;
    if (!Read1DJobFile(jobFile) || JobFailed || JobReadFailed)
        return 2;
    if (calc) {
        Calculate1D();
        if (StopRequested)
            return 1;
        ResultsUpToDate = true;
    }
    // No size file is read or written for the dump.
    JobFileName.clear();
    GraphKind = kind;
    GraphSide = side;
    CurrentLayer = layer;
    GraphOfResults = true;
    GraphShowsInput = kind >= 3 && kind <= 12;
    int rc = 0;
    {
        TForm2 form;
        if (tab >= 0 && tab < form.TabControl1->count())
            form.TabControl1->setCurrentIndex(tab);
        const QByteArray json = QJsonDocument(Dump(form)).toJson(QJsonDocument::Compact);
        if (std::fwrite(json.constData(), 1, size_t(json.size()), stdout) != size_t(json.size()))
            rc = 3;
        std::fputc('\n', stdout);
    }
    FinalizeDeclarations();
    return rc;
}
