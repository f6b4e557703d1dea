/*
 * Runs one program to its end and returns how it ended with its whole output; the other helpers
 * use it to find a fontTools-capable python3 and to test whether a program is on PATH.
 */
#pragma once
// Running outside programs (qpdf, pdffonts, python3 with fontTools) from tests.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string>

struct OutsideToolResult {
    bool Started = false;
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

inline OutsideToolResult RunOutsideTool(const QString& program, const QStringList& args,
                                        int timeoutMs = 60000)
{
    OutsideToolResult r;
    QProcess p;
    p.start(program, args);
    // A program that cannot start leaves Started false and ExitCode -1.
    if (!p.waitForStarted())
        return r;
    r.Started = true;
    // After a timeout the output read is what the program had written so far.
    p.waitForFinished(timeoutMs);
    // A crashed program reports -1 instead of an exit code.
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    return r;
}

// A python3 that imports fontTools (Debian's python3-fonttools), empty when none.
inline QString PythonWithFontTools()
{
    // /usr/bin/python3 is tried before the first python3 on PATH.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        const OutsideToolResult r = RunOutsideTool(candidate, {"-c", "import fontTools"});
        if (r.Started && r.ExitCode == 0)
            return candidate;
    }
    return {};
}

inline bool HasProgram(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}
