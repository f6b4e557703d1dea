#pragma once
// File names as the system has them: bytes. A name that is not UTF-8 text keeps
// each byte that belongs to no UTF-8 character as the code U+DC00 + byte (a
// lone low surrogate, which no text holds), so that the name reaches the
// system again as it was given. Qt's file classes cannot open such a name
// (they would open another one); the routines that read, write and check the
// files of a job work on the bytes.

#include <QByteArray>
#include <QString>

QString PathFromBytes(const QByteArray& bytes);
QByteArray PathToBytes(const QString& path);
// True when the name holds a kept byte (is no UTF-8 text).
bool HoldsKeptBytes(const QString& path);
