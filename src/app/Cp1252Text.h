#pragma once
// Qt texts to and from Windows-1252 bytes.

#include <QByteArray>
#include <QString>

QByteArray ToWindows1252(const QString& text);
QString FromWindows1252(const QByteArray& bytes);
