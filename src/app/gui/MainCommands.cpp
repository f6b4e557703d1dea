/*
 * Keeps a name-to-handler registry of main-window commands; RunMainCommand looks a name up,
 * refuses job commands while a calculation runs, and otherwise calls a copy of the handler.
 */
#include "app/gui/MainCommands.h"

#include "app/CalculationProgress.h"

#include <QHash>
#include <QtGlobal>

namespace {

QHash<QString, TMainCommand>& Commands()
{
    // Function-local, so the registry exists before any registration made during static
    // initialization.
    static QHash<QString, TMainCommand> commands;
    return commands;
}

bool IsJobCommand(const QString& Name)
{
    for (const char* id : JobCommandIds)
        if (Name == QLatin1String(id))
            return true;
    return false;
}

} // namespace

void RegisterMainCommand(const QString& Name, TMainCommand Command)
{
    // Registering an empty function removes the name; a second registration under a name replaces
    // the first.
    if (Command)
        Commands().insert(Name, std::move(Command));
    else
        Commands().remove(Name);
}

bool HasMainCommand(const QString& Name)
{
    return Commands().contains(Name);
}

bool RunMainCommand(const QString& Name, int Argument)
{
    const auto it = Commands().constFind(Name);
    if (it == Commands().constEnd()) {
        qWarning("RunMainCommand: no handler registered for command \"%s\"", qPrintable(Name));
        return false;
    }
    // A refused job command still counts as handled and returns true without running the handler;
    // only an unregistered name returns false.
    if (IsJobCommand(Name) && RefusedWhileCalculating())
        return true;
    // A copy: the handler may register or remove commands.
    const TMainCommand command = it.value();
    command(Argument);
    return true;
}
