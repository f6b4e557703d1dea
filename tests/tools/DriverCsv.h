#pragma once
// The CSV file of the test driver calidrex_run1d.

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// The header cells and the rows: place, then the temperature at each output time.
struct Csv {
    QList<QByteArray> header;
    std::vector<std::vector<double>> rows;
};

// Empty when the file cannot be read.
Csv ReadCsv(const QString& fileName);
