#pragma once
// Qt texts to and from Windows-1252 bytes.

#include <QByteArray>
#include <QString>

QByteArray ToWindows1252(const QString& text);
QString FromWindows1252(const QByteArray& bytes);

// The characters of `text` that Windows-1252 cannot hold, each once, in the
// order they first appear.
QString CharactersOutsideWindows1252(const QString& text);
// `text` without those characters.
QString WithoutCharactersOutsideWindows1252(const QString& text);
