/*
 * Every key is listed once in the KRL_SETTINGS_KEYS X-macro table, with its accessor name, kind,
 * access, program value and built-in default, and each consumer expands that table with its own
 * column macro. Here the table becomes SettingsKeys, an array of KeyDef in table order, with Same
 * defaults resolved at compile time. KeyValue records whether a column holds a value and whether
 * it is a number or a text. The KRL_PT_ macros map each kind to its stored property type. The
 * accessor enums give meaning to the numbers stored for Button, Show and Dup keys.
 */
#pragma once
// Every settings key of the crash library: its typed accessor, the program's
// value (compiled into the program's settings resource) and the built-in
// default that the main settings fall back to.

#include "crash/KrlSettingsStore.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace krl {

// Values count from 0 in declaration order and are read by casting the stored number. FocusedBtn's
// program value V(0) therefore selects bSendBugReport, and V(4) would select bContinueApplication.
enum class TKXButton : std::uint32_t {
    bSendBugReport, bSaveBugReport, bPrintBugReport, bShowBugReport,
    bContinueApplication, bRestartApplication, bCloseApplication
};
// Show keys store these as plain numbers. F1ShowCfg's program value V(3) is ssSimpleBox, while
// V(0), used by F2ShowCfg, GnShowCfg and F1ShowCfg's built-in default, is ssFullBox.
enum class TKXShowSetting : std::uint32_t { ssFullBox, ssAssistant, ssDetailBox, ssSimpleBox, ssNothing };
// DupExceptDef's V(1) selects ddCrashStackIdentical and DupFreezeDef's V(2) selects
// ddAllStacksIdentical, by position in this list.
enum class TKXDupDef : std::uint32_t { ddExceptAddrIdentical, ddCrashStackIdentical, ddAllStacksIdentical };

// A value of the key table: absent, a number (booleans as 0/1) or a text.
struct KeyValue {
    // False means the column gives the key no value. Absent and NoDef are both all-default and so
    // hold identical contents; only their place in the table tells them apart.
    bool present = false;
    // Only Same sets this. KRL_KEY_DEF replaces any default with same set by the program column,
    // so no KeyDef in SettingsKeys keeps it set.
    bool same = false; // default column: the program's value
    // Holds booleans as 0 or 1 and integers as given. For example, V(60000) for FreezeTimeout
    // stores 60000, and V(true) stores 1.
    std::int64_t number = 0;
    // Null for numbers and for absent values. V("") gives a non-null empty text, so an empty text
    // counts as present, unlike Absent.
    const char* text = nullptr;
};
// Overload resolution picks the entry: V(true) takes this bool form, V(0) takes the int form
// because int is an exact match, and a string literal takes the const char* form.
constexpr KeyValue V(bool b) { return {true, false, b ? 1 : 0, nullptr}; }
constexpr KeyValue V(int n) { return {true, false, n, nullptr}; }
constexpr KeyValue V(const char* t) { return {true, false, 0, t}; }
// An unset program column. It sets neither a number nor a text.
inline constexpr KeyValue Absent{};
// An unset default column. It has the same contents as Absent.
inline constexpr KeyValue NoDef{};
// Marks a default column that copies the program's value. For example, CheckFreeze's Same becomes
// V(false) in its KeyDef.
inline constexpr KeyValue Same{false, true, 0, nullptr};

// Support address of the program's bug reports.
#define KRL_PROGRAM_MAIL_ADDR "bugreports@calidrex.example"

// X(key, accessor, kind, access, program's value, built-in default)
// kind: Bool Int Dw Str Str8 (8-bit accessor) Button Show Dup; access: RW, RO (getter
// named as the accessor) or NONE (read by a composite operation).
#define KRL_SETTINGS_KEYS(X) \
    X(Enabled, Enabled, Bool, RO, V(true), V(false)) \
    X(NoSettings, LinkInSettings, Bool, NONE, V(false), V(true)) \
    X(MinDebugInfo, LinkInMapFile, Str, NONE, Absent, NoDef) \
    X(CheckFreeze, CheckForFreeze, Bool, RO, V(false), Same) \
    X(FreezeTimeout, FreezeTimeout, Dw, RO, V(60000), V(60)) \
    X(WindowsLogo, WindowsLogo, Bool, RW, V(false), Same) \
    X(ReportLeaks, ReportLeaks, Bool, RO, V(false), Same) \
    X(CrashOnBuffer, CrashOnOverrun, Bool, NONE, V(false), NoDef) \
    X(CrashOnUnderrun, CrashOnUnderrun, Bool, NONE, V(false), Same) \
    X(AutoSave, AutoSave, Bool, RW, V(true), Same) \
    X(AutoSaveIfNotSent, AutoSaveIfNotSent, Bool, RW, V(true), Same) \
    X(AutoSend, AutoSend, Bool, RW, V(false), Same) \
    X(AutoSendBox, AutoSendPrgrBox, Bool, RW, V(false), Same) \
    X(AutoClip, AutoClipboard, Bool, RW, V(false), V(true)) \
    X(PauseThreads, SuspendThreads, Bool, RW, V(false), Same) \
    X(PlWaitBox, ShowPleaseWaitBox, Bool, RW, V(true), Same) \
    X(AutoContinue, AutoContinue, Bool, RW, V(false), Same) \
    X(AutoRestart, AutoRestart, Dw, RW, V(0), Same) \
    X(AutoClose, AutoClose, Dw, RW, V(0), Same) \
    X(AutoDelay, AutoDelay, Dw, RW, Absent, V(60)) \
    X(VersionVar, VersionVar, Int, NONE, Absent, V(0)) \
    X(SendBtnVis, SendBtnVisible, Bool, RW, V(true), Same) \
    X(SaveBtnVis, SaveBtnVisible, Bool, RW, V(false), Same) \
    X(PrintBtnVis, PrintBtnVisible, Bool, RW, V(false), Same) \
    X(ShowBtnVis, ShowBtnVisible, Bool, RW, V(true), Same) \
    X(ContinueBtnVis, ContinueBtnVisible, Bool, RW, V(true), Same) \
    X(RestartBtnVis, RestartBtnVisible, Bool, RW, V(true), Same) \
    X(CloseBtnVis, CloseBtnVisible, Bool, RW, V(true), Same) \
    X(FocusedBtn, FocusedButton, Button, RW, V(0), Same) \
    X(SendAssis, SendAssistant, Str, RW, V("SendAssistant"), V("")) \
    X(SaveAssis, SaveAssistant, Str, RW, V("SaveAssistant"), V("")) \
    X(PrintAssis, PrintAssistant, Str, RW, V("PrintAssistant"), V("")) \
    X(AutoShowBugRep, AutoShowBugReport, Bool, RW, V(false), Same) \
    X(UglyBtns, NoOwnerDrawButtons, Bool, RW, V(false), Same) \
    X(Assistant1, Assistant1, Str, NONE, \
      V("SendAssistant|Send Assistant|ContactForm|DetailsForm|ScrShotForm"), NoDef) \
    X(Assistant2, Assistant2, Str, NONE, V("SaveAssistant|Save Assistant|ContactForm|DetailsForm"), NoDef) \
    X(Assistant3, Assistant3, Str, NONE, V("PrintAssistant|Print Assistant|ContactForm|DetailsForm"), NoDef) \
    X(SendInBackgr, SendInBackground, Bool, RW, V(true), Same) \
    X(MailAddr, MailAddr, Str, RW, V(KRL_PROGRAM_MAIL_ADDR), V("")) \
    X(MailFrom, MailFrom, Str, RW, Absent, V("")) \
    X(MailViaMapi, MailViaMapi, Bool, RW, V(true), Same) \
    X(MailViaMailto, MailViaMailto, Bool, RW, V(true), Same) \
    X(MailAsSmtpServer, MailAsSmtpServer, Bool, RW, V(false), Same) \
    X(MailAsSmtpClient, MailAsSmtpClient, Bool, RW, V(false), Same) \
    X(SmtpServer, SmtpServer, Str8, RW, V(""), Same) \
    X(SmtpSsl, SmtpSsl, Bool, RW, V(false), Same) \
    X(SmtpTls, SmtpTls, Bool, RW, V(false), Same) \
    X(SmtpPort, SmtpPort, Dw, RW, V(25), V(0)) \
    X(SmtpAccount, SmtpAccount, Str, RW, V(""), Same) \
    X(SmtpPassword, SmtpPassword, Str, RW, V(""), Same) \
    X(UploadViaHttp, UploadToCustomScript, Bool, RW, V(false), Same) \
    X(HttpServer, HttpServer, Str8, RW, V(""), Same) \
    X(HttpSsl, HttpSsl, Bool, RW, V(false), Same) \
    X(HttpPort, HttpPort, Dw, RW, V(80), V(0)) \
    X(HttpAccount, HttpAccount, Str, RW, V(""), Same) \
    X(HttpPassword, HttpPassword, Str, RW, V(""), Same) \
    X(FogBugz, UploadToFogBugz, Bool, RW, V(false), Same) \
    X(BugZilla, UploadToBugZilla, Bool, RW, V(false), Same) \
    X(Mantis, UploadToMantis, Bool, RW, V(false), Same) \
    X(BugTrAccount, BugTrackerAccount, Str, RW, V(""), Same) \
    X(BugTrPassword, BugTrackerPassword, Str, RW, V(""), Same) \
    X(BugTrProject, BugTrackerProject, Str, RW, V(""), Same) \
    X(BugTrArea, BugTrackerArea, Str, RW, V(""), Same) \
    X(BugTrAssignTo, BugTrackerAssignTo, Str, RW, V(""), Same) \
    X(AttachBugRep, AttachBugReport, Bool, RW, V(true), Same) \
    X(AttachBugRepFile, AttachBugReportFile, Bool, RW, V(true), Same) \
    X(DelBugRepFile, DeleteBugReportFile, Bool, RW, V(true), Same) \
    X(BugRepSendAs, BugReportSendAs, Str, RW, V("bugreport.txt"), V("bugreport.kvx")) \
    X(BugRepZip, BugReportZip, Str, RW, V("bugreport.zip"), V("")) \
    X(ScrShotDepth, ScreenShotDepth, Int, RW, V(8), V(0)) \
    X(ScrShotAppOnly, ScreenShotAppOnly, Bool, RW, V(true), V(true)) \
    X(ScrShotSendAs, ScreenShotSendAs, Str, RW, V("screenshot.png"), Same) \
    X(ScrShotZip, ScreenShotZip, Str, RW, V(""), Same) \
    X(AddAttachs, AdditionalAttachments, Str, NONE, V(""), Same) \
    X(AddFields, AdditionalFields, Str, NONE, Absent, V("")) \
    X(BugRepFile, BugReportFile, Str, RW, V("bugreport.txt"), V("bugreport.kvx")) \
    X(AppendBugReps, AppendBugReports, Bool, RW, V(true), Same) \
    X(BugRepFileSize, BugReportFileSize, Dw, RW, V(100000), Same) \
    X(NoDupExcepts, NoDupExcepts, Bool, RW, V(true), Same) \
    X(NoDupFreezes, NoDupFreezes, Bool, RW, V(true), Same) \
    X(DupExceptDef, DupExceptDef, Dup, RW, V(1), Same) \
    X(DupFreezeDef, DupFreezeDef, Dup, RW, V(2), Same) \
    X(ListThreads, ListThreads, Bool, RW, V(true), Same) \
    X(CpuRegs, ShowCpuRegisters, Bool, RW, V(true), Same) \
    X(StackDump, ShowStackDump, Bool, RW, V(true), Same) \
    X(ShowDisAsm, ShowDisAsm, Bool, RW, V(true), Same) \
    X(HideUglyItems, HideUglyItems, Bool, RW, V(false), Same) \
    X(ShowRelAddrs, ShowRelativeAddrs, Bool, RW, V(true), Same) \
    X(ShowRelLines, ShowRelativeLines, Bool, RW, V(true), Same) \
    X(FormatDisAsm, FormatDisassembly, Bool, RW, V(false), Same) \
    X(LimitDisAsm, LimitDisassembly, Int, RW, V(5), Same) \
    X(Plugins, Plugins, Str, NONE, V("modules|processes|hardware"), Same) \
    KRL_FILTER_KEYS(X) \
    KRL_TEXT_KEYS(X)

// Defined after KRL_SETTINGS_KEYS yet still usable there, because a macro body expands only where
// it is used. The F1 keys carry program values that differ from their built-in defaults, such as
// F1NoBugRep with true against false, while the F2 and general keys repeat theirs with Same.
#define KRL_FILTER_KEYS(X) \
    X(F1Classes, Filter1Classes, Str, RW, V("EDBEditError"), V("")) \
    X(F2Classes, Filter2Classes, Str, RW, V(""), Same) \
    X(F1NoBugRep, Filter1NoBugReport, Bool, RW, V(true), V(false)) \
    X(F2NoBugRep, Filter2NoBugReport, Bool, RW, V(false), Same) \
    X(GnNoBugRep, GeneralNoBugReport, Bool, RW, V(false), Same) \
    X(F1NoScrShot, Filter1NoScreenShot, Bool, RW, V(true), V(false)) \
    X(F2NoScrShot, Filter2NoScreenShot, Bool, RW, V(false), Same) \
    X(GnNoScrShot, GeneralNoScreenShot, Bool, RW, V(false), Same) \
    X(F1NoHandlers, Filter1NoHandlers, Bool, RW, V(true), V(false)) \
    X(F2NoHandlers, Filter2NoHandlers, Bool, RW, V(false), Same) \
    X(GnNoHandlers, GeneralNoHandlers, Bool, RW, V(false), Same) \
    X(F1NoSuspend, Filter1NoSuspend, Bool, RW, V(true), V(false)) \
    X(F2NoSuspend, Filter2NoSuspend, Bool, RW, V(false), Same) \
    X(GnNoSuspend, GeneralNoSuspend, Bool, RW, V(false), Same) \
    X(F1ShowCfg, Filter1ShowSetting, Show, RW, V(3), V(0)) \
    X(F2ShowCfg, Filter2ShowSetting, Show, RW, V(0), Same) \
    X(GnShowCfg, GeneralShowSetting, Show, RW, V(0), Same) \
    X(F1Assis, Filter1Assistant, Str, RW, V(""), Same) \
    X(F2Assis, Filter2Assistant, Str, RW, V(""), Same) \
    X(GnAssis, GeneralAssistant, Str, RW, V(""), Same)

// Dialog and mail texts, stored verbatim. Placeholders such as %appname% and %errorDetails% stay
// in the text as written here.
#define KRL_TEXT_KEYS(X) \
    X(TitleBar, TitleBar, Str, RW, V("%appname%"), Same) \
    X(ExceptMsg, ExceptMsg, Str, RW, V("An error occurred in the application."), Same) \
    X(FrozenMsg, FrozenMsg, Str, RW, V("The application seems to be frozen."), Same) \
    X(SendBtnTxt, SendBtnCaption, Str, RW, V("send bug report"), Same) \
    X(SaveBtnTxt, SaveBtnCaption, Str, RW, V("save bug report"), Same) \
    X(PrintBtnTxt, PrintBtnCaption, Str, RW, V("print bug report"), Same) \
    X(ShowBtnTxt, ShowBtnCaption, Str, RW, V("show bug report"), Same) \
    X(ContinueBtnTxt, ContinueBtnCaption, Str, RW, V("continue application"), Same) \
    X(RestartBtnTxt, RestartBtnCaption, Str, RW, V("restart application"), Same) \
    X(CloseBtnTxt, CloseBtnCaption, Str, RW, V("close application"), Same) \
    X(OkBtnTxt, OkBtnCaption, Str, RW, V("&OK"), Same) \
    X(DetailsBtnTxt, DetailsBtnCaption, Str, RW, V("&Details"), Same) \
    X(PlWaitTitle, PleaseWaitTitle, Str, RW, V("Information"), Same) \
    X(PlWaitText, PleaseWaitText, Str, RW, V("Please wait a moment..."), Same) \
    X(BugTrTitle, BugTrackerTitle, Str, RW, V("%appname%, %exceptMsg%"), Same) \
    X(BugTrDescr, BugTrackerDescription, Str, RW, V("error details: \r\n%errorDetails%"), Same) \
    X(MailSubj, MailSubject, Str, RW, V("bug report"), Same) \
    X(MailBody, MailBody, Str, RW, V("please find the bug report attached"), Same) \
    X(SendBoxTitle, SendBoxTitle, Str, RW, V("Sending bug report..."), Same) \
    X(PrepAttMsg, PrepareAttachMsg, Str, RW, V("Preparing attachments..."), V("Prepare attachments...")) \
    X(MxLookMsg, MxLookupMsg, Str, RW, V("Searching for mail server..."), Same) \
    X(ConnMsg, ConnectMsg, Str, RW, V("Connecting to server..."), Same) \
    X(SendMailMsg, SendMailMsg, Str, RW, V("Sending mail..."), Same) \
    X(FieldMsg, FieldsMsg, Str, RW, V("Setting fields..."), Same) \
    X(SendAttMsg, SendAttachMsg, Str, RW, V("Sending attachments..."), Same) \
    X(SendFinalMsg, SendFinalizeMsg, Str, RW, V("Finalizing..."), Same) \
    X(SendFailMsg, SendFailureMsg, Str, RW, V("Sorry, sending the bug report didn't work."), Same)

// Every numeric kind is stored as an integer property and both text kinds as a string property.
// Button, Show, Dup and Dw therefore differ only in how the accessors cast the stored number.
#define KRL_PT_Bool TPropertyType::ptBoolean
#define KRL_PT_Int TPropertyType::ptInteger
#define KRL_PT_Dw TPropertyType::ptInteger
#define KRL_PT_Button TPropertyType::ptInteger
#define KRL_PT_Show TPropertyType::ptInteger
#define KRL_PT_Dup TPropertyType::ptInteger
#define KRL_PT_Str TPropertyType::ptString
#define KRL_PT_Str8 TPropertyType::ptString

// One key as compiled. name is the stored key, not the accessor, and builtin already has Same
// resolved.
struct KeyDef {
    const char* name;
    TPropertyType typ;
    KeyValue program;
    KeyValue builtin;
};

// Stringizes the first column, so AutoClip's entry is named "AutoClip" and not "AutoClipboard".
// The ternary runs at compile time: FreezeTimeout keeps its own default 60 against the program's
// 60000, while AutoSave's Same copies V(true). The trailing comma lets the expansions form one
// initializer list.
#define KRL_KEY_DEF(key, accessor, kind, access, program, builtin) \
    KeyDef{#key, KRL_PT_##kind, program, builtin.same ? program : builtin},
// Holds one entry per table line in table order, including the filter and text keys, because
// KRL_SETTINGS_KEYS expands both sub-tables at its end.
inline constexpr KeyDef SettingsKeys[] = {KRL_SETTINGS_KEYS(KRL_KEY_DEF)};
#undef KRL_KEY_DEF

// The program's settings resource, as a binary form stream.
std::span<const std::uint8_t> ProgramSettingsResource();

// The built-in default of a key (exact name), or null when the table has none.
const TKXProperty* FindBuiltinDefault(const AnsiString& name);

} // namespace krl
