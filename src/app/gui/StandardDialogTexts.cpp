#include "app/gui/StandardDialogTexts.h"

#include "app/ResourceLocalizer.h"

#include <QCoreApplication>
#include <QHash>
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

} // namespace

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
    installed = new TStandardDialogTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}
