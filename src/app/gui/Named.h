#pragma once
// Gives a new widget its object name (the name the forms and their tests find it by).

#include <QString>

template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

template <class W>
W* Named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}
