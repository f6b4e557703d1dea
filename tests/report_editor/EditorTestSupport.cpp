/*
 * Helpers that read and write test files, locate rich-text fixtures, open an editor form on a
 * file, and build Courier New RTF whose laid-out height is a chosen fraction of
 * MaxEditorTextHeight.
 */
#include "EditorTestSupport.h"

#include "TestEnvironment.h"
#include "report_editor/EditorTextLimit.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString EditorFixture(const QString& name)
{
    return TestDataFolder() + QStringLiteral("/richtext/") + name;
}

TEditForm* OpenEditor(const QString& path)
{
    auto* form = new TEditForm;
    form->RichEdit1->document()->setModified(false);
    form->RichEdit1->setFont(QFont(QStringLiteral("Courier New"), 10));
    form->Open(path);
    form->show();
    return form;
}

double TallTextLineHeight()
{
    const QFontMetricsF metrics(QFont(QStringLiteral("Courier New"), TallTextPoints));
    // The larger of the two metrics is taken as the height of one line.
    return std::max(metrics.height(), metrics.lineSpacing());
}

QByteArray TallRtf(double fraction)
{
    // Line count is fraction × MaxEditorTextHeight ÷ line height, rounded to the nearest integer.
    const int lines = int(std::lround(fraction * MaxEditorTextHeight / TallTextLineHeight()));
    QByteArray rtf =
        "{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0\\fs" + QByteArray::number(2 * TallTextPoints) + " ";
    rtf.reserve(rtf.size() + 7 * lines);
    for (int i = 0; i < lines; ++i)
        rtf += "x\\par ";
    return rtf + "}";
}
