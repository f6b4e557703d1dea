/*
 * Keeps one shared services record, made empty on its first use.
 */
#include "app/gui/MainWindowServices.h"

TMainWindowServices& MainWindowServices()
{
    static TMainWindowServices services;
    return services;
}
