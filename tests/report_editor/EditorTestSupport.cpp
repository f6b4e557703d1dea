#include "EditorTestSupport.h"

#include "TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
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
