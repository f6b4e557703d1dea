#pragma once
// The handling sequence of one exception: the report object, its filters, the
// phases with their handlers, the screenshot and report start, the box, the
// automatic save, send and clipboard actions, and the decision how the program
// goes on (continue, restart, close; the box's choice or the burst rules).

#include "crash/KrlHandlingTypes.h"
#include "crash/KrlReportTypes.h"
#include "crash/KrlSettings.h"

namespace krl {

// The report object of the facts, filtered; settings null: the main settings.
IKXException NewExceptionReport(const TKXExceptionFacts& facts, IKXModuleSettings settings);
// True when the exception's class or one of its bases has one of the
// comma-separated names (without an object: its class name alone).
bool ClassInList(const TKXExceptionFacts& facts, const WideString& list);
void ApplyExceptionFilter(TIKXException& report, const TKXExceptionFacts& facts);

TEndAction HandleExceptionRequest(TKXExceptionFacts& facts);

// Completes the report when someone waits for it, saves it when due and, when
// asked, waits for a background send.
void FinishException(const IKXException& report, bool waitForSending);
void SaveReportIfDue(const IKXException& report, bool afterUserActions);

// Plugs the handlers and the box's close and restart into the report services.
void InstallHandlingServices();

} // namespace krl
