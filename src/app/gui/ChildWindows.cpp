#include "app/gui/ChildWindows.h"

#include "app/gui/CalidrexMain.h"
#include "app/FormInstances.h"

#include <QMdiSubWindow>

QWidget* MainWindowWidget()
{
    return MDIAppForm;
}

bool CloseWindow(QWidget* form)
{
    if (!form)
        return true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()); frame && frame->widget() == form)
        return frame->close();
    return form->close();
}

void ShowWindow(QWidget* form, TWindowKind kind)
{
    if (!form)
        return;
    if (kind == TWindowKind::MdiChild && MDIAppForm) {
        MDIAppForm->AddChildWindow(form)->show();
        return;
    }
    if (kind == TWindowKind::Dialog && MDIAppForm && !form->parentWidget())
        form->setParent(MDIAppForm, form->windowFlags() | Qt::Dialog);
    form->show();
}
