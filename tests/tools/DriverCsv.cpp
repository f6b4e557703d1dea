#include "DriverCsv.h"

#include <QFile>

Csv ReadCsv(const QString& fileName)
{
    Csv csv;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return csv;
    const QList<QByteArray> lines = f.readAll().split('\n');
    csv.header = lines.value(0).split(',');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        std::vector<double> row;
        for (const QByteArray& cell : lines[i].split(','))
            row.push_back(cell.toDouble());
        csv.rows.push_back(row);
    }
    return csv;
}
