#include "app/gui/StandardDialogTexts.h"

#include "app/ResourceLocalizer.h"
#include "app/gui/GuiFileChooser.h"

#include "app/CalidrexDecla.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace {

// The text numbers whose English text is Qt's own text, exactly.
constexpr int FirstQtText = 4420, LastQtText = 4599;

// The classes of Qt whose texts the program gives.
constexpr const char* QtContexts[] = {
    "QPlatformTheme",  "QDialogButtonBox",   "QMessageBox",      "QFileDialog",         "QFileSystemModel",
    "QAbstractFileIconProvider", "QFontDialog", "QColorDialog", "QPrintDialog",         "QPrintWidget",
    "QPrintSettingsOutput",      "QPageSetupWidget", "QPrintPreviewDialog", "QLineEdit", "QWidgetTextControl"};

bool KnownContext(const char* context)
{
    if (!context)
        return false;
    for (const char* known : QtContexts)
        if (std::strcmp(context, known) == 0)
            return true;
    return false;
}

// Qt's English text to the program's text number.
const QHash<QString, int>& QtTextNumbers()
{
    static const QHash<QString, int> numbers = [] {
        QHash<QString, int> map;
        for (int n = FirstQtText; n <= LastQtText; ++n)
            if (const QString english = LoadUITextById(20000 + n); !english.isEmpty())
                map.insert(english, n);
        return map;
    }();
    return numbers;
}

class TStandardDialogTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        (void)disambiguation;
        (void)n;
        return StandardDialogText(context, sourceText);
    }
    bool isEmpty() const override { return false; }
};

// Qt's own translation of its texts, for those the program's tables leave
// out, while the program speaks Dutch (English is Qt's own language).
class TQtOwnTranslations final : public QTranslator {
public:
    explicit TQtOwnTranslations(QObject* parent)
        : QTranslator(parent)
    {
        fFound = fDutch.load(QStringLiteral("qtbase_nl"), QtTranslationsFolder());
    }
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        if (!fFound || !DutchTexts)
            return {};
        return fDutch.translate(context, sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return !fFound; }

private:
    QTranslator fDutch;
    bool fFound = false;
};

} // namespace

QString QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QString StandardDialogText(const char* context, const char* sourceText)
{
    if (!sourceText || !KnownContext(context))
        return {};
    const auto it = QtTextNumbers().constFind(QString::fromUtf8(sourceText));
    return it == QtTextNumbers().constEnd() ? QString() : LoadUIText(*it);
}

void InstallStandardDialogTexts()
{
    static TStandardDialogTranslator* installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return;
    // The translator installed last is asked first: the program's own texts
    // before Qt's.
    QCoreApplication::installTranslator(new TQtOwnTranslations(QCoreApplication::instance()));
    installed = new TStandardDialogTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
    InstallFileTypesInLanguage();
}
