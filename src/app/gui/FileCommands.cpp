#include "app/gui/FileCommands.h"

#include "app/gui/CalidrexAbout.h"
#include "app/CalidrexDecla.h"
#include "app/gui/ChildWindows.h"
#include "app/FileChooser.h"
#include "app/FormInstances.h"
#include "app/gui/GuiFileChooser.h"
#include "app/gui/MainCaption.h"
#include "app/gui/MainWindowServices.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/JobFileName.h"
#include "app/gui/MainCommands.h"
#include "app/gui/ShippedExamples.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>

#include <exception>
#include <utility>

namespace {

const QString ExampleJobName = QStringLiteral("Example.Calidrex");

// "%1 > %2 removes the entry from the list." (the menu and its item)
constexpr int TextClearListRemoves = 4903;

bool WriteJob(const QString& FileName)
{
    return Mode3D ? Write3DJobFile(FileName) : Write1DJobFile(FileName);
}

void SetCaption(const QString& caption)
{
    if (IMainCaption* main = MainWindowServices().Caption)
        main->SetMainCaption(caption);
}

// Grid-picture button and dimension label as the job's dimension has them.
void ShowDimension()
{
    IMainCaption* main = MainWindowServices().Caption;
    if (!main)
        return;
    main->SetMeshButtonVisible(Mode3D);
    main->SetDimensionLabel(DimensionLabelText());
}

// A job that was just read or written under `FileName`: it is the current file.
void TakeOverFileName(const QString& FileName)
{
    JobFileName = FileName;
    JobModified = false;
}

// An opened job heads the recent-files list; saving adds no name to it.
void AddRecentFile(const QString& FileName)
{
    if (IRecentFilesMenu* recent = MainWindowServices().RecentFiles) {
        MRUGUpdate(recent->RecentFileList(), FileName);
        recent->MRUGDisplay();
    }
}

// Closes the workspace's windows, the newest first.
void CloseChildWindows()
{
    IChildWindowHost* host = MainWindowServices().ChildWindows;
    if (!host)
        return;
    QList<QMdiSubWindow*> windows = host->ChildWorkspace()->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->close();
}

// The open dialog shows the file chosen last.
QString& LastOpenedName()
{
    static QString name;
    return name;
}

// Reads a job file with the reader its kind needs, whatever the dialog's filter.
bool ReadJobOfItsKind(const QString& FileName)
{
    return ReplaceJob([&FileName] {
        return IsJobFile3D(FileName) ? Read3DJobFile(FileName) : Read1DJobFile(FileName);
    });
}

bool IsWriteProtected(const QFileInfo& file)
{
    return file.exists() && !(file.permissions() & QFileDevice::WriteOwner);
}

// The caption without its mnemonic marks ("&&" shows one "&").
QString WithoutMnemonics(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Draws the recent-file items of the file menu.
class TRecentFilesStyle : public QProxyStyle {
public:
    explicit TRecentFilesStyle(IRecentFilesMenu& list)
        : fList(list)
        , fMenu(list.RecentFilesMenu())
    {
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                const int k = EntryOf(item->text);
                if (k >= 0) {
                    DrawItem(*item, k, painter);
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item && EntryOf(item->text) >= 0) {
                const int text = QFontMetrics(item->font).horizontalAdvance(WithoutMnemonics(item->text));
                // A long path is shortened in its middle rather than pushing the
                // menu off the screen.
                s.setWidth(qMin(qMax(s.width(), TextIndent + text + 12), LongestItemWidth(widget)));
            }
        }
        return s;
    }

private:
    static constexpr int TextIndent = 30;

    // The widest a recent-file item gets: half the width of the menu's screen.
    static int LongestItemWidth(const QWidget* widget)
    {
        const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
        return screen ? qMax(200, screen->availableGeometry().width() / 2) : 600;
    }

    int EntryOf(const QString& text) const
    {
        if (!fMenu)
            return -1;
        for (QAction* a : fList.RecentFileItems())
            if (a && a->isVisible() && a->text() == text)
                return a->data().toInt();
        return -1;
    }

    void DrawItem(const QStyleOptionMenuItem& item, int k, QPainter* painter) const
    {
        const QString entry = fList.RecentFileList().value(k);
        const bool missing = entry.isEmpty() || !QFileInfo(entry).isFile(); // a folder is no job
        // The colour of an inactive title bar's gradient.
        const QColor band(215, 228, 242);
        const QRect r = item.rect;
        painter->save();
        painter->fillRect(r, band);
        painter->setPen((item.state & State_Selected) ? QColor(Qt::black) : band);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->setFont(item.font);
        painter->setPen(missing ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
        const QRect text = r.adjusted(TextIndent, 1, -6, 0);
        const QString shown =
            QFontMetrics(item.font).elidedText(WithoutMnemonics(item.text), Qt::ElideMiddle, text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        painter->restore();
    }

    IRecentFilesMenu& fList;
    QPointer<QMenu> fMenu; // the menu drawn, which owns the style
};

} // namespace

// ---------------------------------------------------------------------------

bool MayDiscardJob(int question)
{
    // What is typed into the open windows counts as a change, also where their
    // OK has not confirmed it yet.
    if (!StoreTypedInputOfWindows())
        return false;
    return (!JobModified && !WindowWithUnconfirmedChanges())
           || LocalizedMessageDlg(LoadUIText(question), mtWarning, mbYes | mbNo, mbNo) == mrYes;
}

bool ReplaceJob(const std::function<bool()>& read)
{
    // The 3D results stay in memory as they are, and are not copied.
    TPlotTempArray results = std::exchange(Model3D.TN3D, {});
    TJobData current = Job;
    const bool wasRead = read() && !JobReadFailed;
    if (wasRead) {
        // What the old job's windows store on closing goes into the old job.
        TJobData next = std::exchange(Job, std::move(current));
        Model3D.TN3D = std::move(results);
        CloseJobWindows();
        results = std::exchange(Model3D.TN3D, {});
        Job = std::move(next);
    }
    Model3D.TN3D = std::move(results);
    return wasRead;
}

void MRUGUpdate(QStringList& RecentFiles, const QString& AddFileName)
{
    try {
        for (qsizetype i = 0; i <= RecentFiles.size() - 2;) {
            if (RecentFiles[i] == AddFileName)
                RecentFiles.removeAt(i);
            else
                ++i;
        }
        while (RecentFiles.size() > RecentFilesMaxIndex)
            RecentFiles.removeLast();
        while (RecentFiles.size() < RecentFilesMaxIndex)
            RecentFiles.append(QString());
        RecentFiles.insert(0, AddFileName);
    } catch (const std::exception& e) {
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()), true);
    }
}

bool CheckRecentFileAccess(const QString& FileName)
{
    const QFileInfo file(FileName);
    if (IsWriteProtected(file)) {
        const QString question = FileName + QLatin1Char('\n') + LoadUIText(1400) + QLatin1Char('\n') + LoadUIText(1401);
        if (LocalizedMessageDlg(question, mtConfirmation, mbYes | mbNo) != mrYes)
            return true;
        QFile::setPermissions(FileName, file.permissions() | QFileDevice::WriteOwner);
    }
    return IsFileInUse(FileName);
}

// ---------------------------------------------------------------------------
// Commands

void Nieuwprobleem1Click()
{
    if (!MayDiscardJob(DiscardQuestion::NewJob))
        return;
    CloseJobWindows();
    AnnounceJobReset = true;
    InitializeJobData();
    AnnounceJobReset = false;
    JobFileName = UntitledJobName;
    JobModified = false;
    ResultsUpToDate = false;
    SetCaption(MainCaptionPrefix() + WordSizeText());
}

void OpenItemClick()
{
    if (!MayDiscardJob(DiscardQuestion::OtherJob))
        return;
    QString folder = ReadInputFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        folder.clear();

    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::OpenExisting;
    request.Title = LoadUIText(6);
    request.Folder = folder;
    request.FileName = QFileInfo(LastOpenedName()).fileName();
    request.NameFilters = OpenDialogSetup.NameFilters();
    request.FilterIndex = 1;
    request.DefaultSuffix = OpenDialogSetup.DefaultExtension;
    const TFileChoice choice = ChooseFile(request);
    if (!choice.Accepted)
        return;
    LastOpenedName() = choice.FileName;

    CloseInstance(AboutBox);
    // A shipped example is opened from the user's copy.
    const QString job = UserCopyOfShippedJob(choice.FileName);
    // The reader keeps the current job when the file cannot be read.
    const bool read = ReadJobOfItsKind(job);
    if (!read)
        return;

    ShowDimension();
    SetCaption(JobCaption(job));
    ResultsUpToDate = false;
    SuppressAutoSave = false;
    TakeOverFileName(job);
    AddRecentFile(job);
    SaveInputFolder(choice.FileName);
    // Only the example job itself tells where the examples are.
    if (QFileInfo(choice.FileName).fileName().compare(ExampleJobName, Qt::CaseInsensitive) == 0)
        WriteExampleDirectory(choice.FileName);
}

void SaveItemClick()
{
    if (IsUntitledJobName(JobFileName)) {
        BewaarAls1Click();
        return;
    }
    const QString name = JobFileOf(JobFileName);
    if (WriteJob(name)) {
        SetCaption(JobCaption(name));
        TakeOverFileName(name);
    }
    if (BeepOnMessages)
        MessageBeep(TBeepKind::Exclamation);
}

void BewaarAls1Click()
{
    const bool named = !IsUntitledJobName(JobFileName);
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::Save;
    request.Title = LoadUIText(10);
    request.Folder = named ? QFileInfo(JobFileName).absolutePath() : ReadInputFolder();
    request.FileName = named ? QFileInfo(JobFileOf(JobFileName)).fileName() : QString();
    request.NameFilters = SaveDialogSetup.NameFilters();
    request.FilterIndex = Mode3D ? 2 : 1;
    // The job's own extension ends every name, also one typed with a dot in it.
    request.DefaultSuffix = JobExtension().mid(1);
    request.SuffixRequired = true;
    const TFileChoice choice = ChooseFile(request);
    if (!choice.Accepted)
        return;

    // The dialog asked about the name it returned; a name it did not complete
    // (another chooser) asks here before it replaces a file.
    const QString name = SaveNameOfJob(choice.FileName);
    if (!MayReplaceOtherThanChosen(name, choice.FileName) || !WriteJob(name))
        return;
    ShowDimension();
    SetCaption(JobCaption(name));
    TakeOverFileName(name);
}

void MRUGOpenChild(int Index)
{
    IRecentFilesMenu* recent = MainWindowServices().RecentFiles;
    if (!recent)
        return;
    try {
        const QString entry = recent->RecentFileList().value(Index);
        if (entry.isEmpty())
            return;
        // Nothing there: not present, said before the job is put at stake. A
        // folder, a pipe, a device or a link that leads nowhere goes to the
        // reader, which says what it is.
        const QFileInfo info(entry);
        if (!info.exists() && !info.isSymLink()) {
            const QString menu = WithoutMnemonics(recent->RecentFilesMenu()->title()).remove(QStringLiteral("|| ")).trimmed();
            PlainMessageDlg(LoadUIText(1012) + QLatin1Char('\n') + entry + QLatin1Char('\n') +
                                LoadUIText(TextClearListRemoves).arg(menu, WithoutMnemonics(recent->ClearListItem()->text())),
                            mtWarning, mbOK);
            return;
        }
        if (!MayDiscardJob(DiscardQuestion::OtherJob))
            return;
        CloseInstance(AboutBox);
        // A shipped example is opened from the user's copy.
        const QString job = UserCopyOfShippedJob(entry);
        if (job == entry && info.isFile() && CheckRecentFileAccess(entry)) {
            PlainMessageDlg(LoadUIText(1013), mtWarning, mbOK);
            return;
        }
        // The reader keeps the current job when the file cannot be read.
        const bool read = ReadJobOfItsKind(job);
        SaveInputFolder(entry);
        if (!read || JobReadFailed)
            return;
        recent->MRUGDisplay();
        JobFileName = job;
        JobModified = false;
        ResultsUpToDate = false;
        SuppressAutoSave = false;
        LocalizedMessageDlg(LoadUIText(1014) + job, mtInformation, mbOK);
        SetCaption(JobCaption(job));
        CloseChildWindows();
    } catch (const std::exception& e) {
        if (BeepOnMessages)
            MessageBeep(TBeepKind::Exclamation);
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()), true);
    }
}

void InstallRecentFilesDrawing(IRecentFilesMenu& List)
{
    QMenu* menu = List.RecentFilesMenu();
    auto* style = new TRecentFilesStyle(List);
    style->setParent(menu);
    menu->setStyle(style);
    // A shortened path shows whole as the item's tool tip.
    menu->setToolTipsVisible(true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [list = &List] { list->MRUGDisplay(); });
}

void RegisterFileCommands()
{
    InstallGuiFileChooser();
    RegisterMainCommand(CommandId::NewJob, [](int) { Nieuwprobleem1Click(); });
    RegisterMainCommand(CommandId::Open, [](int) { OpenItemClick(); });
    // A job file holds what the user confirmed, not what an open window may still take back.
    RegisterMainCommand(CommandId::Save, [](int) {
        if (JobChangesConfirmed())
            SaveItemClick();
    });
    RegisterMainCommand(CommandId::SaveAs, [](int) {
        if (JobChangesConfirmed())
            BewaarAls1Click();
    });
    RegisterMainCommand(CommandId::OpenRecent, [](int Index) { MRUGOpenChild(Index); });
    RegisterMainCommand(CommandId::About, [](int) { About1Click(); });
}
