// The bug-report file against a plain model: reports saved one after the
// other under changing settings (appending or not, duplicates counted by each
// definition, the size limit), saves withdrawn and saved anew, and sent
// reports removed. A repeat replaces the report it repeats only when it
// carries the words the user gave that report (contact name, error details);
// otherwise both stay. Trimming keeps the reports with the user's words as
// long as the others make enough room. The model keeps the file as its list of reports; after
// every step the file holds exactly them. Files live in a temporary folder of
// this program's own.

#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "crash/KrlBugReportFile.h"
#include "crash/KrlReport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace krl;

struct TReportShape {
    int h0 = 0, h1 = 0, h2 = 0;
    bool complete = true;
    bool exception = true;
    int build = 0;     // executable and version variants
    bool dateLine = false; // a section line that begins as a report does
    int body = 0;
    int name = 0;    // the user's contact name: 0 none, else one of two
    int details = 0; // the user's error details: 0 none, else one of two
};

std::string Hash(int v) { return "$" + std::string(8, char('1' + v)); }

std::string ReportText(const TReportShape& r)
{
    std::string s = "date/time        : 2024-03-05, 07:08:0" + std::to_string(r.body % 10) + "\r\n";
    s += "executable       : " + std::string(r.build % 2 ? "calidrex" : "other") + "\r\n";
    if (r.build >= 2)
        s += "version          : 1." + std::to_string(r.build) + "\r\n";
    s += "callstack crc    : ";
    s += r.complete ? Hash(r.h0) + ", " + Hash(r.h1) + ", " + Hash(r.h2) : std::string("%callstack crc%");
    s += "\r\n";
    if (r.exception)
        s += "exception class  : EAccessViolation\r\n";
    if (r.name)
        s += "contact name     : Jan " + std::to_string(r.name) + "\r\n";
    if (r.details)
        s += "\r\nerror details:\r\nsaw it " + std::to_string(r.details) + " times\r\n";
    s += "\r\nmain thread ($1a2c):\r\n00401000 calidrex main";
    if (r.dateLine)
        s += "\r\ndate/time inside";
    s += "\r\n" + std::string(std::size_t(r.body) * 7, 'x');
    return s;
}

struct TModelReport {
    TReportShape shape;
    int count = 1;
};

struct TSettingsModel {
    bool append = true;
    bool noDupExcepts = true, noDupFreezes = true;
    int exceptDef = 1, freezeDef = 2;
    std::uint32_t limit = 100000;
};

// The report as the file holds it.
std::string Entry(const TModelReport& m)
{
    std::string s = ReportText(m.shape);
    if (m.count > 1) {
        const std::size_t at = s.find("\r\ncallstack crc");
        const std::size_t end = s.find("\r\n", at + 2);
        s.insert(end, "\r\ncount            : " + std::to_string(m.count));
    }
    if (m.shape.dateLine) {
        const std::size_t at = s.find("\r\ndate/time inside");
        s.insert(at + 2, 1, ' ');
    }
    return s + "\r\n\r\n";
}

std::string FileOf(const std::vector<TModelReport>& reports)
{
    std::string s;
    for (const TModelReport& r : reports)
        s += Entry(r);
    return s;
}

std::string Key(const TReportShape& r, const TSettingsModel& s)
{
    if (!r.complete)
        return {};
    if (r.exception ? !s.noDupExcepts : !s.noDupFreezes)
        return {};
    const std::string crc = Hash(r.h0) + ", " + Hash(r.h1) + ", " + Hash(r.h2);
    switch (r.exception ? s.exceptDef : s.freezeDef) {
    case 0: return crc.substr(0, 9);
    case 1: return crc.substr(0, 20);
    default: return crc;
    }
}

std::string Crc(const TReportShape& r) { return Hash(r.h0) + ", " + Hash(r.h1) + ", " + Hash(r.h2); }

// The model's save.
void ModelSave(std::vector<TModelReport>& reports, const TReportShape& shape, const TSettingsModel& s)
{
    TModelReport added{shape, 1};
    if (!s.append) {
        reports = {added};
        return;
    }
    const std::size_t oldSize = FileOf(reports).size();
    const std::string key = reports.empty() ? std::string() : Key(shape, s);
    if (!key.empty())
        for (std::size_t i = reports.size(); i-- > 0;) {
            const TReportShape& o = reports[i].shape;
            if (!o.complete || Crc(o).compare(0, key.size(), key) != 0 || o.build != shape.build ||
                o.exception != shape.exception)
                continue;
            added.count = reports[i].count + 1;
            const bool carried = (o.name == 0 || o.name == shape.name) && (o.details == 0 || o.details == shape.details);
            if (carried)
                reports.erase(reports.begin() + std::ptrdiff_t(i));
            break;
        }
    if (s.limit > 0 && s.limit < oldSize) {
        // Reports without the user's words go first, oldest first, then the
        // oldest with words; the oldest without words goes in any case; one
        // report at least stays; nothing goes when that is not enough.
        const std::uint64_t keep = s.limit - s.limit / 4;
        std::vector<std::size_t> order;
        for (const bool words : {false, true})
            for (std::size_t i = 0; i < reports.size(); ++i)
                if ((reports[i].shape.name != 0 || reports[i].shape.details != 0) == words)
                    order.push_back(i);
        const bool oneWithout =
            !reports.empty() && reports[order[0]].shape.name == 0 && reports[order[0]].shape.details == 0;
        std::size_t rest = FileOf(reports).size();
        std::vector<bool> out(reports.size(), false);
        std::size_t taken = 0;
        for (; taken + 1 < reports.size() && (rest + 2 >= keep || (taken == 0 && oneWithout)); ++taken) {
            rest -= Entry(reports[order[taken]]).size();
            out[order[taken]] = true;
        }
        if (taken > 0 && rest + 2 < keep) {
            std::vector<TModelReport> kept;
            for (std::size_t i = 0; i < reports.size(); ++i)
                if (!out[i])
                    kept.push_back(reports[i]);
            reports = kept;
        }
    }
    reports.push_back(added);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Trimming the user's words away is said on every such save: not here.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (previous && !text.contains(QStringLiteral("the reports that hold the user's words")))
                previous(type, context, text);
        });
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/calidrex-bugreport-fuzz-XXXXXX"));
    if (!folder.isValid())
        FuzzFail("no temporary folder");
    static const IKXException settings = TIKXException::NewExceptionReport(0, {});
    const QString path = folder.filePath(QStringLiteral("bugreport.txt"));
    QFile::remove(path);
    const WideString name = path.toStdU16String();

    TFuzzOperations in(data, size);
    TSettingsModel s;
    std::vector<TModelReport> reports;
    bool fileThere = false;
    TSavedBugReport last;
    std::vector<TModelReport> beforeLast;
    bool lastValid = false;
    TBugReportFileState sent;
    std::vector<TModelReport> sentReports;
    bool sentValid = false;
    for (int steps = 0; !in.Done() && steps < 60; ++steps) {
        switch (in.Operation(6)) {
        case 0: {
            s.append = in.Range(0, 5) != 0;
            s.noDupExcepts = in.Range(0, 3) != 0;
            s.noDupFreezes = in.Range(0, 3) != 0;
            s.exceptDef = int(in.Range(0, 2));
            s.freezeDef = int(in.Range(0, 2));
            static const std::uint32_t limits[] = {0, 1, 150, 400, 1000, 100000};
            s.limit = limits[in.Range(0, 5)];
            break;
        }
        case 1:
        case 2: {
            TReportShape r;
            r.h0 = int(in.Range(0, 1));
            r.h1 = int(in.Range(0, 1));
            r.h2 = int(in.Range(0, 1));
            r.complete = in.Range(0, 5) != 0;
            r.exception = in.Range(0, 3) != 0;
            r.build = int(in.Range(0, 3));
            r.dateLine = in.Range(0, 3) == 0;
            r.body = int(in.Range(0, 20));
            r.name = int(in.Range(0, 2));
            r.details = int(in.Range(0, 2));
            settings->SetAppendBugReports(s.append);
            settings->SetNoDupExcepts(s.noDupExcepts);
            settings->SetNoDupFreezes(s.noDupFreezes);
            settings->SetDupExceptDef(TKXDupDef(s.exceptDef));
            settings->SetDupFreezeDef(TKXDupDef(s.freezeDef));
            settings->SetBugReportFileSize(s.limit);
            TSavedBugReport saved;
            if (!SaveBugReportFile(name, Utf8ToWideStr(ReportText(r)), *settings, in.Bool(), &saved))
                FuzzFail("a save failed");
            beforeLast = reports;
            ModelSave(reports, r, s);
            fileThere = true;
            last = saved;
            lastValid = true;
            break;
        }
        case 3:
            // the latest save taken out again, once
            if (lastValid) {
                if (!WithdrawBugReport(last))
                    FuzzFail("a save could not be withdrawn");
                reports = beforeLast;
                fileThere = !reports.empty();
                lastValid = false;
            }
            break;
        case 4:
            if (fileThere) {
                sentValid = ReadBugReportFileForSending(name, sent);
                if (!sentValid || sent.content != FileOf(reports))
                    FuzzFail("read for sending: other than the file holds");
                sentReports = reports;
            }
            break;
        default:
            if (sentValid) {
                const std::string now = FileOf(reports);
                const std::string before = FileOf(sentReports);
                const bool same = now == before && fileThere;
                const bool appended = fileThere && now.size() > before.size() && now.compare(0, before.size(), before) == 0;
                const bool removed = RemoveSentBugReports(name, sent);
                if (!fileThere) {
                    // nothing left to lose: either answer
                } else if (same && !removed) {
                    // rewritten with the same content since: kept whole
                } else if (same || appended) {
                    if (!removed)
                        FuzzFail("sent reports stayed");
                    reports.erase(reports.begin(), reports.begin() + std::ptrdiff_t(sentReports.size()));
                    fileThere = !reports.empty();
                } else if (removed) {
                    FuzzFail("a changed file lost reports that were not sent");
                }
                sentValid = false;
                lastValid = false;
            }
            break;
        }
        const QByteArray bytes = FuzzFileBytes(path);
        if (bytes.toStdString() != FileOf(reports))
            FuzzFail("the file holds other reports than the model");
    }
    return 0;
}
