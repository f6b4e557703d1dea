// The "display mode" header field comes from the screen the windows host shows on.
#include "crash/KrlReport.h"
#include "crash/KrlReportHeader.h"
#include "crash/KrlThreads.h"
#include "crash/KrlWindows.h"
#include "crash/gui/KrlGuiWindows.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QString>

using namespace krl;

TEST(KrlDisplayMode, HeaderNamesTheScreenSizeAndDepth)
{
    SetWindows(MakeGuiWindows());
    InstallWindowServices();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const qreal ratio = screen->devicePixelRatio();
    const QString expected = QStringLiteral("%1x%2, %3 bit")
                                 .arg(qRound(screen->geometry().width() * ratio))
                                 .arg(qRound(screen->geometry().height() * ratio))
                                 .arg(screen->depth());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+x\\d+, \\d+ bit$")).match(expected).hasMatch()) << qPrintable(expected);
    EXPECT_EQ(QString::fromStdU16String(DisplayModeText()), expected);

    TExceptionFacts facts;
    facts.className = u"ETest";
    facts.message = u"A test exception";
    facts.crashedThreadId = CurrentThreadId();
    const IKXException report = TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    const IKXFields header = report->GetBugReportHeader();
    EXPECT_EQ(QString::fromStdU16String(header->GetContent(u"display mode")), expected);
    // It stands between "free disk space" and "process id".
    EXPECT_EQ(header->FindItem(u"display mode"), header->FindItem(u"process id") - 1);

    // Without a host there is no screen to tell of, and no field.
    SetWindows(nullptr);
    EXPECT_EQ(DisplayModeText(), u"");
    const IKXException second = TIKXException::NewExceptionReport(0, facts);
    second->SetPropStr("Plugins", u"");
    EXPECT_EQ(second->GetBugReportHeader()->FindItem(u"display mode"), -1);
}
