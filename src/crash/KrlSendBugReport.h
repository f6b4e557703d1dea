#pragma once
// Sending a finished bug report by the settings: the attachments (the report
// file or the report alone, the screenshot, additional files), the routes of
// the sending driver, the background send, and the bug-report file deleted
// only after a confirmed delivery.

#include "crash/KrlReportTypes.h"
#include "crash/KrlSendDriver.h"
#include "crash/KrlSendService.h"

#include <cstdint>
#include <memory>

namespace krl {

class TIKXSettings;

// 0 not sent, 1 sent (or handed to the background thread), 2 handed to the
// mail program without a confirmed delivery.
enum TSendCode : int { scNotSent = 0, scSent = 1, scHandedOff = 2 };

// The routes and texts of the settings (stored passwords revealed); the
// attachments are not read.
TSendRequest SendRequestOfSettings(TIKXSettings& settings, const WideString& report, bool hidden);

int SendBugReportNow(const WideString& report, TScreenShot screenShot, std::shared_ptr<TIKXSettings> settings,
                     bool sendInBackground, bool hidden);

// Waits until every background send has ended; false when timeoutMs passed first.
bool WaitForBackgroundSends(std::uint32_t timeoutMs);

} // namespace krl
