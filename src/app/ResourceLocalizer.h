#pragma once
// User-interface texts by number. Dutch texts are number 10000 + N, English
// 20000 + N; LanguageOffset chooses the language.

#include <QString>

// Text number N in the current language; empty when the tables hold none.
QString LoadUIText(int N);
// The same, short, for the forms that load many texts.
inline QString T(int n)
{
    return LoadUIText(n);
}

// The text with the full identifier (offset included); empty when missing.
QString LoadUITextById(int id);

// Marks a text number that the code passes around before loading it, so that the
// check of the text tables finds it. Use as TextNo(1133).
constexpr int TextNo(int n)
{
    return n;
}
