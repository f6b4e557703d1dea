/*
 * Stores help context numbers as a widget property and answers context help: FindHelpContext walks
 * up the parent chain, RequestContextHelp passes the number found to the handler, and
 * SetHelpHandler keeps one application-wide F1 filter in step with whether a handler is set.
 */
#include "app/gui/HelpContext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace {

const char* const ContextProperty = "HelpContext";

THelpHandler g_handler;

// F1 anywhere in the program.
class TContextHelpKey final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An F1 press is consumed here and asks for the focus widget's context, else the watched
        // widget's; every other event passes on.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return false;
        QWidget* focus = QApplication::focusWidget();
        RequestContextHelp(focus ? focus : w);
        return true;
    }
};

TContextHelpKey* g_key = nullptr;

} // namespace

void SetHelpContext(QWidget* w, int context)
{
    if (w)
        w->setProperty(ContextProperty, context);
}

int FindHelpContext(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        // A widget without the property reads 0; zero and negative contexts are skipped.
        const int context = w->property(ContextProperty).toInt();
        if (context > 0)
            return context;
    }
    return 0;
}

void SetHelpHandler(THelpHandler handler)
{
    g_handler = std::move(handler);
    // The filter is only made while an application object exists; a handler set before then leaves
    // F1 without effect until it is set again.
    if (g_handler && !g_key && qApp) {
        g_key = new TContextHelpKey;
        qApp->installEventFilter(g_key);
    } else if (!g_handler && g_key) {
        if (qApp)
            qApp->removeEventFilter(g_key);
        delete g_key;
        g_key = nullptr;
    }
}

bool HelpHandlerInstalled()
{
    return bool(g_handler);
}

bool RequestContextHelp(const QWidget* w)
{
    const int context = FindHelpContext(w);
    if (context <= 0 || !g_handler)
        return false;
    return g_handler(HelpCommandContext, context);
}
