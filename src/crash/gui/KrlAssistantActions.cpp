// The handlers of the built-in contact and screenshot forms.

#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"
#include "crash/gui/KrlAssistant.h"
#include "crash/gui/KrlGuiWindows.h"
#include "platform/RegistryIni.h"
#include "platform/RegularFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <signal.h>
#include <sys/stat.h>

namespace krl {

namespace {

// The contact remembered between reports. A file that may not be used (no
// regular file, whose open would wait for ever, or one that holds no settings,
// as a job behind a link) is left as it is: the contact is kept for the run,
// and the user told once.
std::unique_ptr<QSettings> ContactMemory()
{
    // The settings file is ContactMemoryFile when set, else the application's file under the
    // user's config folder, e.g. "<config>/<organization>/<application>.conf".
    const QString file = !ContactMemoryFile.isEmpty()
        ? ContactMemoryFile
        : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
            QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName() +
            QStringLiteral(".conf");
    // A non-empty reason means the file may not be used: the user is told, and the contact goes to
    // the file MemoryFileFor gives instead, or nowhere (nullptr) when it gives none, so callers
    // then neither read nor store a contact.
    if (const QString why = TRegistryIni::SettingsFileFault(file); !why.isEmpty()) {
        TRegistryIni::TellFileProblem(file, why);
        const QString memory = TRegistryIni::MemoryFileFor(file);
        if (memory.isEmpty())
            return nullptr;
        return std::make_unique<QSettings>(memory, QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

// A file's change stamp: modification time in nanoseconds and size.
struct TFileStamp {
    // The defaults {0, -1} are also what a failed stat gives, so two missing files compare equal,
    // and a missing file differs from any existing one (size 0 or more).
    std::int64_t mtimeNs = 0;
    std::int64_t size = -1;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp FileChangeStamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Seconds and nanoseconds are folded into one count (1 s and 500 ns give 1000000500), so a
    // save within the same second still changes the stamp even when the size stays the same.
    return {std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, std::int64_t(st.st_size)};
}

// Kept in the form's Data only once the work file has been written; its presence is what later
// clicks, ticks and the close test for.
struct TScreenshotEdit {
    TFileStamp stamp;
    qint64 editor = 0; // process id of the running editor, 0 when none
};

// Empty when there is no temp folder; the screenshot handler then starts no edit.
QString ScreenshotEditFile()
{
    const WideString folder = GetBugReportTempFolder();
    if (folder.empty())
        return {};
    return QDir(QString::fromStdU16String(folder)).filePath(QStringLiteral("screenShot.bmp"));
}

QImage ScreenShotImage(const IKXException& report)
{
    const TScreenShot shot = report->GetScreenShot();
    // A report without a screenshot gives a null image.
    if (!shot)
        return {};
    return ImageFromBitmap(*shot);
}

// Signal 0 only tests whether the process exists and may be signalled; a pid of 0 or less is never
// passed, as kill would then address a process group.
bool EditorRunning(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// Takes over an edited work file; false when it cannot be read yet.
bool TakeOverEdit(TNVForm& form, TScreenshotEdit& rec, const QString& path, const IKXException& report)
{
    const QImage edited(path);
    INVBitmap bmp = BitmapFromImage(edited);
    // The stamp is left as it was, so the next change check sees the file as changed again and
    // retries.
    if (!bmp)
        return false;
    // Taken only after the file was read, so later saves are still noticed.
    rec.stamp = FileChangeStamp(path);
    report->SetScreenShot(bmp);
    // The picture is rebuilt from what the report now holds, not from the loaded file.
    if (TNVItem* img = form.FindImage(QStringLiteral("ScrShotImg")))
        form.SetBitmap(*img, ScreenShotImage(report));
    return true;
}

} // namespace

void HandleContactForm(TNVForm& form, TNVAction action, TNVItem* item, const IKXException& exception)
{
    if (action == nvaFormCreate) {
        const auto memory = ContactMemory();
        if (!memory)
            return;
        const QString name = memory->value(QStringLiteral("ContactForm/RememberName")).toString();
        const QString address = memory->value(QStringLiteral("ContactForm/RememberEmail")).toString();
        // With nothing remembered, the check box and the focus stay as the form defines them.
        if (name.isEmpty() && address.isEmpty())
            return;
        if (TNVItem* e = form.FindEdit(QStringLiteral("NameEdit")))
            form.SetText(*e, name);
        if (TNVItem* e = form.FindEdit(QStringLiteral("EmailEdit")))
            form.SetText(*e, address);
        if (TNVItem* c = form.FindCheckBox(QStringLiteral("MemCheck")))
            form.SetChecked(*c, true);
        // Focus goes to Continue only while it is enabled, so a form whose Continue is disabled
        // keeps its own active control.
        if (form.ContinueButton().enabled)
            form.SetActiveControl(form.ContinueButton().name);
    } else if (action == nvaFormClose) {
        // Only an OK close remembers the contact or writes the sender.
        if (form.ModalResult() != nvmOk)
            return;
        TNVItem* nameEdit = form.FindEdit(QStringLiteral("NameEdit"));
        TNVItem* mailEdit = form.FindEdit(QStringLiteral("EmailEdit"));
        TNVItem* c = form.FindCheckBox(QStringLiteral("MemCheck"));
        // Without a MemCheck box the stored contact is neither changed nor cleared.
        if (const auto memory = c ? ContactMemory() : nullptr) {
            if (c->checked) {
                if (nameEdit)
                    memory->setValue(QStringLiteral("ContactForm/RememberName"), form.Text(*nameEdit));
                if (mailEdit)
                    memory->setValue(QStringLiteral("ContactForm/RememberEmail"), form.Text(*mailEdit));
            } else {
                // An unchecked box forgets both values.
                memory->remove(QStringLiteral("ContactForm/RememberName"));
                memory->remove(QStringLiteral("ContactForm/RememberEmail"));
            }
        }
        if (!exception)
            return;
        const QString name = nameEdit ? form.Text(*nameEdit) : QString();
        const QString address = mailEdit ? form.Text(*mailEdit) : QString();
        // The sender is "name <address>", e.g. "N <user@host>", or the bare address when no name
        // was entered; an empty address leaves the report's sender unchanged.
        if (!address.isEmpty())
            exception->SetMailFrom((name.isEmpty() ? address : name + QStringLiteral(" <") + address + QLatin1Char('>'))
                                       .toStdU16String());
    } else if (action == nvaItemEvent && item && item->name == QLatin1String("EmailEdit")) {
        // Every item event of the address edit revalidates it.
        form.SetValid(*item, IsValidEmailAddress(form.Text(*item).toStdU16String()));
    }
}

void HandleScreenshotForm(TNVForm& form, TNVAction action, TNVItem* item, const IKXException& exception)
{
    if (!exception)
        return;
    // Computed once for all actions; empty means no editing.
    const QString path = ScreenshotEditFile();
    if (action == nvaFormCreate) {
        if (TNVItem* img = form.FindImage(QStringLiteral("ScrShotImg")))
            form.SetBitmap(*img, ScreenShotImage(exception));
        if (TNVItem* c = form.FindCheckBox(QStringLiteral("AttachCheck")))
            c->checked = exception->GetAppendScreenShot();
    } else if (action == nvaFormClose) {
        // Only a form where an edit was started has work to finish.
        if (auto* rec = std::any_cast<TScreenshotEdit>(&form.Data())) {
            // A save made since the last tick still counts.
            if (!path.isEmpty() && FileChangeStamp(path) != rec->stamp)
                TakeOverEdit(form, *rec, path, exception);
            // Clearing Data before removing the file means a later event starts a fresh edit.
            form.Data().reset();
            if (!path.isEmpty())
                QFile::remove(path);
        }
        // Written back on every close, whatever the result.
        if (TNVItem* c = form.FindCheckBox(QStringLiteral("AttachCheck")))
            exception->SetAppendScreenShot(c->checked);
    } else if (action == nvaItemEvent && !path.isEmpty()) {
        auto* rec = std::any_cast<TScreenshotEdit>(&form.Data());
        if (item) {
            // Only a click on an image that holds a picture starts the editor.
            if (item->kind != TNVItemKind::Image || item->bitmap.isNull())
                return;
            // The first click writes the report's screenshot to the work file and records its
            // stamp; if there is no screenshot or the save fails, nothing happens.
            if (!rec) {
                const TScreenShot shot = exception->GetScreenShot();
                if (!shot || !shot->SaveBmp(QFile::encodeName(path).toStdString()))
                    return;
                form.Data() = TScreenshotEdit{FileChangeStamp(path), 0};
                rec = std::any_cast<TScreenshotEdit>(&form.Data());
            }
            // An editor that has exited is forgotten, so a click starts it again; a running one is
            // not started twice.
            if (rec->editor && !EditorRunning(rec->editor))
                rec->editor = 0;
            if (rec->editor == 0) {
                // The editor's window is to come over the box and this form.
                if (const auto host = Windows())
                    host->LeaveTopmostBand(exception);
                // The first entry is the program and the rest its arguments; no command or a
                // failed start gives a beep.
                QStringList command = ImageEditorCommand(path);
                qint64 pid = 0;
                if (command.isEmpty() || !QProcess::startDetached(command.takeFirst(), command, QString(), &pid))
                    QApplication::beep();
                else
                    rec->editor = pid;
            }
        } else if (rec && FileChangeStamp(path) != rec->stamp && form.FindImage(QStringLiteral("ScrShotImg"))) {
            TakeOverEdit(form, *rec, path, exception);
        }
    }
}

QStringList ImageEditorCommand(const QString& file)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("image/bmp")});
        // Waits at most 3 seconds; a query that does not finish in time falls back to xdg-open.
        if (query.waitForFinished(3000)) {
            const QString desktop = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
            const QString entry = desktop.isEmpty() ? QString()
                : QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktop);
            // Only a regular file: a pipe in its place would hold the form for ever.
            if (!entry.isEmpty() && FileKindAt(entry) == TFileKind::Regular) {
                // The desktop entry is read as an ini file, giving its Exec line under the
                // "Desktop Entry" group.
                QSettings d(entry, QSettings::IniFormat);
                QStringList exec = QProcess::splitCommand(d.value(QStringLiteral("Desktop Entry/Exec")).toString());
                bool placed = false;
                for (QString& arg : exec) {
                    // Each file field code in an argument becomes the path, e.g. Exec "editor %F"
                    // gives ["editor", "<temp>/screenShot.bmp"].
                    for (const char* code : {"%f", "%F", "%u", "%U"})
                        if (arg.contains(QLatin1String(code))) {
                            arg.replace(QLatin1String(code), file);
                            placed = true;
                        }
                }
                // Other two-character field codes left over, such as "%i", are dropped.
                exec.removeIf([](const QString& a) { return a.size() == 2 && a.startsWith(QLatin1Char('%')); });
                // An Exec line with no file code gets the path as its last argument.
                if (!placed)
                    exec << file;
                // The program must be found as an executable, else xdg-open is used.
                if (!exec.isEmpty() && !QStandardPaths::findExecutable(exec.front()).isEmpty())
                    return exec;
            }
        }
    }
    const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // An empty list when xdg-open is not installed, which makes the click beep.
    return open.isEmpty() ? QStringList() : QStringList{open, file};
}

} // namespace krl
