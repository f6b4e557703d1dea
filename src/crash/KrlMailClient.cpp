#include "crash/KrlMailClient.h"

#include "crash/KrlTools.h"
#include "platform/TerminationCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krl {

std::string MailClientProgram = "xdg-email";
std::string UrlOpenerProgram = "xdg-open";
std::string MailtoHandlerQuery = "xdg-mime";
std::atomic<int> MailHelperWaitMs{10000};

namespace {

QString Q(const WideString& text) { return QString::fromStdU16String(text); }

// Runs a helper and waits for its exit status: true when it ended with 0, or
// when it still runs after MailHelperWaitMs (it then holds the open mail
// program, and is reaped whenever it ends).
bool RunHelper(const std::string& program, const QStringList& arguments)
{
    std::vector<std::string> words{program};
    for (const QString& a : arguments)
        words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        qWarning("Could not start %s: %s", program.c_str(), std::strerror(rc));
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(MailHelperWaitMs.load());
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
            qWarning("%s failed (%s %d)", program.c_str(), WIFEXITED(status) ? "exit status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
            return false;
        }
        if (done < 0 && errno != EINTR) {
            qWarning("%s: its exit status is lost", program.c_str());
            return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool IsOwnFolder(int parent, const char* name, struct stat& st)
{
    return fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// Removes the hand-off folders in one work folder changed before the limit;
// true when nothing else is left in it.
bool SweepWorkFolder(int parent, const char* name, std::time_t limit)
{
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool empty = true;
    while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st{};
        if (std::strncmp(e->d_name, HandOffFolderPrefix, sizeof HandOffFolderPrefix - 1) == 0 && IsOwnFolder(fd, e->d_name, st) &&
            st.st_mtime < limit)
            RemoveFolderTree(fd, e->d_name);
        else if (std::strcmp(e->d_name, WorkFolderMarkName) != 0)
            empty = false;
    }
    closedir(dir);
    return empty;
}

// A new folder (mode 0700) in the work folder; empty when none could be made.
QString NewSendFolder()
{
    const WideString work = GetBugReportTempFolder();
    if (work.empty())
        return {};
    QByteArray pattern = (Q(work) + HandOffFolderPrefix + "XXXXXX").toLocal8Bit();
    if (!mkdtemp(pattern.data()))
        return {};
    return QString::fromLocal8Bit(pattern);
}

// Takes a hand-off folder away again: the mail program never got it.
void RemoveSendFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const int parent = open(info.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    RemoveFolderTree(parent, info.fileName().toLocal8Bit().constData());
    close(parent);
}

// Writes the attachments into the hand-off folder, named by their send-as
// names, and adds them to the arguments; false when one could not be written.
bool WriteAttachments(const QString& folder, const std::vector<TMailAttachment>& attachments, QStringList& arguments)
{
    QSet<QString> used;
    for (size_t i = 0; i < attachments.size(); ++i) {
        QString name = QFileInfo(Q(attachments[i].sendAs)).fileName(); // never a path out of the folder
        if (name.isEmpty() || name == "." || name == "..")
            name = "attachment";
        // Two attachments of one name each keep it, in folders of their own.
        QDir target(folder);
        if (used.contains(name.toLower())) {
            target.mkdir(QString::number(i));
            target.cd(QString::number(i));
        }
        used.insert(name.toLower());
        QFile file(target.filePath(name));
        const qint64 size = qint64(attachments[i].bytes.size());
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            file.write(attachments[i].bytes.data(), size) != size)
            return false;
        arguments << "--attach" << file.fileName();
    }
    return true;
}

} // namespace

void RemoveOldHandOffFolders(std::int64_t maxAgeSeconds)
{
    const WideString work = GetBugReportTempFolder();
    if (work.empty())
        return;
    const std::string own = QFileInfo(Q(work).chopped(1)).fileName().toStdString();
    const std::string parentPath = QFileInfo(Q(work).chopped(1)).path().toStdString();
    const size_t marker = own.find(".Krellix.");
    if (marker == std::string::npos)
        return;
    const std::string family = own.substr(0, marker + 9); // this program's work folders
    const std::time_t limit = std::time(nullptr) - std::time_t(maxAgeSeconds);
    const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    if (DIR* dir = fdopendir(dup(parent))) {
        std::vector<std::string> names;
        while (const dirent* e = readdir(dir))
            if (std::strncmp(e->d_name, family.c_str(), family.size()) == 0)
                names.emplace_back(e->d_name);
        closedir(dir);
        for (const std::string& name : names) {
            // Only the work folders runs made (marked as such), never one only named so.
            struct stat before{};
            if (!IsOwnFolder(parent, name.c_str(), before) || !IsMarkedWorkFolder(parent, name.c_str()))
                continue;
            // A left-over work folder of an ended run goes when only old hand-offs were in it.
            if (SweepWorkFolder(parent, name.c_str(), limit) && name != own && before.st_mtime < limit) {
                const int mark = TakeEndedWorkFolder(parent, name.c_str());
                if (mark >= 0) {
                    RemoveEmptiedWorkFolder(parent, name.c_str());
                    close(mark);
                }
            }
        }
    }
    close(parent);
}

AnsiString MailtoUrl(const WideString& recipients, const WideString& subject, const WideString& body,
                     bool semicolons)
{
    WideString list = recipients;
    NormalizeAddressList(list);
    if (semicolons)
        std::replace(list.begin(), list.end(), u',', u';');
    auto escaped = [](const WideString& text) { return EscapeChars(Q(text).toStdString(), EscapeSetB(), '%'); };
    return "mailto:" + escaped(list) + "?subject=" + escaped(subject) + "&body=" + escaped(body);
}

bool MailtoHandlerIsOutlook()
{
    QProcess query;
    query.start(QString::fromStdString(MailtoHandlerQuery), {"query", "default", "x-scheme-handler/mailto"});
    if (!query.waitForStarted(3000))
        return false;
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).contains("outlook", Qt::CaseInsensitive);
}

bool SendViaMailClient(const WideString& recipients, const WideString& subject, const WideString& body,
                       const std::vector<TMailAttachment>& attachments)
{
    WideString list = recipients;
    NormalizeAddressList(list);
    QStringList addresses;
    for (const QString& address : Q(list).split(',', Qt::SkipEmptyParts)) {
        const QString a = address.trimmed();
        if (a.startsWith('-') || !IsSafeMailAddress(a.toStdU16String())) // never an option of the program
            return false;
        addresses << a;
    }
    QStringList arguments{"--utf8", "--subject", Q(subject), "--body", Q(body)};
    QString folder;
    // Until the mail program has taken the folder, it goes when the process is
    // told to end (SIGTERM...); once taken, it stays for the mail program.
    TRemovedOnTermination untaken;
    if (!attachments.empty()) {
        RemoveOldHandOffFolders();
        folder = NewSendFolder();
        if (folder.isEmpty())
            return false;
        untaken.SetFolder(folder);
    }
    const bool handedOff =
        (folder.isEmpty() || WriteAttachments(folder, attachments, arguments)) &&
        RunHelper(MailClientProgram, arguments + addresses);
    // The files stay only with a mail program that took them.
    if (!handedOff && !folder.isEmpty())
        RemoveSendFolder(folder);
    return handedOff;
}

bool SendViaMailto(const WideString& recipients, const WideString& subject, const WideString& body)
{
    return RunHelper(UrlOpenerProgram, {QString::fromStdString(MailtoUrl(recipients, subject, body, MailtoHandlerIsOutlook()))});
}

} // namespace krl
