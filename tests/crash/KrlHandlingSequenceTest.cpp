// The handling sequence in this process, with a window host that only notes
// what it was asked, and a main thread whose event loop the tests pump by hand.

#include "crash/KrlBitmap.h"
#include "crash/KrlHandlers.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlingSequence.h"
#include "crash/KrlMailClient.h"
#include "crash/KrlReport.h"
#include "crash/KrlSendBugReport.h"
#include "crash/KrlSendService.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

using namespace krl;
namespace fs = std::filesystem;

namespace {

// A class named in the filter list; EDBEditErrorOfAField derives from it, so tests can check that
// descendants match too.
struct EDBEditError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct EDBEditErrorOfAField : EDBEditError {
    using EDBEditError::EDBEditError;
};

// Notes the show setting and the report flags at the moment the box would show.
class TRecordingHost final : public TKrlWindows {
public:
    // One entry per PresentException call, holding the show setting and the four report flags as
    // they stood when the box would appear.
    struct TShown {
        TKXShowSetting show;
        bool bugReport, screenShot, handlers, suspend;
    };
    std::vector<TShown> shown;
    std::atomic<int> captures{0};

    // Shows nothing: it records the flags, then runs onPresent so a test can act as the user while
    // the sequence waits on the box.
    void PresentException(const IKXException& r) override
    {
        shown.push_back({r->GetShowSetting(), r->GetCreateBugReport(), r->GetCreateScreenShot(),
                         r->GetCallHandlers(), r->GetSuspendThreads()});
        if (onPresent)
            onPresent(r);
    }
    void ShowDetails(const IKXException&) override {}
    void CloseBox(const IKXException&) override {}
    TNVModalResult assistantAnswer = nvmOk;
    std::vector<WideString> assistants;
    // What the user does in the box, and types into an assistant.
    std::function<void(const IKXException&)> onPresent, onAssistant;
    // Records the assistant's name and lets onAssistant edit the report as a user would. It
    // answers with assistantAnswer, so a test chooses between finishing and cancelling.
    TNVModalResult RunAssistant(const WideString& name, const IKXException& r) override
    {
        assistants.push_back(name);
        if (onAssistant)
            onAssistant(r);
        return assistantAnswer;
    }
    // Guarded by messagesLock so MessageBox can append from any thread.
    std::mutex messagesLock;
    std::vector<WideString> messages;
    // The progress calls do nothing; CreateProgress always hands back 1 as its handle.
    int CreateProgress(const WideString&, bool) override { return 1; }
    void AddProgressArea(int, const WideString&, std::int64_t) override {}
    void SetProgress(int, int, int) override {}
    void CloseProgress(int) override {}
    void MessageBox(const WideString&, const WideString& text) override
    {
        std::lock_guard guard(messagesLock);
        messages.push_back(text);
    }
    WideString ChooseSaveFile(const WideString&, const WideString&) override { return {}; }
    bool PrintReport(const WideString&, const WideString&) override { return false; }
    void CopyToClipboard(const WideString&) override {}
    bool OpenUrl(const WideString&) override { return false; }
    bool captureFails = false;
    // Counts every capture. With captureFails set it returns nullptr, so a test can see how a
    // report without a picture is handled.
    TScreenShot CaptureScreen(bool) override
    {
        ++captures;
        return captureFails ? nullptr : TINVBitmap::Create(2, 2);
    }
};

// The main thread's event loop as a queue the test drains when it "pumps".
struct TMainQueue {
    std::mutex lock;
    std::deque<std::function<void()>> calls;
    // Takes the lock only to pop one call. A call that posts another can do so without
    // deadlocking, and the new call runs in the same Pump.
    void Pump()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard guard(lock);
                if (calls.empty())
                    return;
                call = std::move(calls.front());
                calls.pop_front();
            }
            call();
        }
    }
};

// Atomic because a handler may run on the test thread or on another thread.
std::atomic<int> HandlerCalls{0};
void CountingHandler(const IKXException&, bool&) { ++HandlerCalls; }

// Module 0's settings are installed as the main settings. Filter1 names EDBEditError and switches
// off the bug report, screenshot, handlers and suspension for it, with the simple box for it and
// the full box for all other classes.
class HandlingSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        AttachThreadRegistry();
        fSettings = SettingsOfModule(0);
        SetMainSettings(fSettings);
        InstallHandlingServices();
        InstallWindowServices();
        fHost = std::make_shared<TRecordingHost>();
        SetWindows(fHost);
        // Posts to the main thread are only queued into fQueue; they run when a test calls
        // fQueue.Pump, so a test that does not pump acts like a blocked main thread.
        SetMainThreadPoster([this](std::function<void()> call) {
            std::lock_guard guard(fQueue.lock);
            fQueue.calls.push_back(std::move(call));
            return true;
        });
        fSettings->SetFilter1Classes(u"EDBEditError");
        fSettings->SetFilter1NoBugReport(true);
        fSettings->SetFilter1NoScreenShot(true);
        fSettings->SetFilter1NoHandlers(true);
        fSettings->SetFilter1NoSuspend(true);
        fSettings->SetFilter1ShowSetting(TKXShowSetting::ssSimpleBox);
        fSettings->SetGeneralShowSetting(TKXShowSetting::ssFullBox);
        fSettings->SetScreenShotDepth(8);
        fSettings->SetSuspendThreads(true);
        // With auto-save off, a test writes no report file unless it turns auto-save on itself.
        fSettings->SetAutoSave(false);
        fSettings->SetShowPleaseWaitBox(false);
        HandlerCalls = 0;
        // Clears the recorded exception times so each test starts without earlier exceptions; the
        // hidden-exception test reads slot 0.
        RecentExceptionTimes().fill(0);
    }
    void TearDown() override
    {
        // The handling thread stops before the host and the poster are cleared. The queue is
        // pumped once more so any probe still queued runs before fQueue is destroyed.
        StopHandlingThread();
        UnregisterExceptionHandler(CountingHandler);
        SetWindows(nullptr);
        SetMainThreadPoster(nullptr);
        fQueue.Pump();
        SetMainSettings(nullptr);
        DetachThreadRegistry();
    }
    // Facts for an exception in this process and on this thread, with class name "test"; callers
    // change fields such as continueAllowed before making a report.
    TKXExceptionFacts Facts(std::exception_ptr object)
    {
        TKXExceptionFacts f;
        f.object = object;
        f.processId = int(getpid());
        f.threadId = CurrentThreadId();
        f.className = u"test";
        return f;
    }

    IKXModuleSettings fSettings;
    std::shared_ptr<TRecordingHost> fHost;
    TMainQueue fQueue;
};

// What the creator allows caps the report for good: a report made unable to
// continue (a fatal signal) cannot be made continuable later, one made able can
// be switched off and on again.
namespace {
// True only if TIKXException has a FixCanContinue member callable with true; the test expects
// false.
template <class T> constexpr bool ReportCapLiftable = requires(T& r) { r.FixCanContinue(true); };
} // namespace

TEST_F(HandlingSequence, AReportMadeUnableToContinueStaysSo)
{
    TKXExceptionFacts f = Facts(std::make_exception_ptr(std::runtime_error("x")));
    // The facts forbid continuing and carry a signal number, so the report starts unable to
    // continue and SetCanContinue(true) leaves it that way.
    f.continueAllowed = false;
    f.signalNumber = 11;
    const IKXException fatal = NewExceptionReport(f, nullptr);
    EXPECT_FALSE(fatal->GetCanContinue());
    fatal->SetCanContinue(true);
    EXPECT_FALSE(fatal->GetCanContinue());

    // The same facts with continuing allowed: SetCanContinue then switches both ways.
    f.continueAllowed = true;
    f.signalNumber = 0;
    const IKXException normal = NewExceptionReport(f, nullptr);
    EXPECT_TRUE(normal->GetCanContinue());
    normal->SetCanContinue(false);
    EXPECT_FALSE(normal->GetCanContinue());
    normal->SetCanContinue(true);
    EXPECT_TRUE(normal->GetCanContinue());

    // The cap comes only with the facts the report is made from: whoever holds
    // the report later has no way to lift it.
    TExceptionFacts unable;
    unable.continueAllowed = false;
    // A report made through TIKXException::NewExceptionReport from facts that forbid continuing
    // keeps the same cap.
    const IKXException made = TIKXException::NewExceptionReport(0, unable);
    EXPECT_FALSE(made->GetCanContinue());
    made->SetCanContinue(true);
    EXPECT_FALSE(made->GetCanContinue());
    EXPECT_FALSE(ReportCapLiftable<TIKXException>);
}

TEST_F(HandlingSequence, FilteredClassesGetNoReportNoScreenshotNoHandlersAndTheSimpleBox)
{
    RegisterExceptionHandler(CountingHandler, stDontSync, epMainPhase);
    struct TCase {
        const char* name;
        std::exception_ptr object;
        const char16_t* filter;
        bool filtered;
    };
    // A class matches by its name, through a descendant, or with blanks around names in a comma
    // list. A different class, or an empty list, falls back to the general settings.
    const TCase cases[] = {
        {"named class", std::make_exception_ptr(EDBEditError("x")), u"EDBEditError", true},
        {"descendant", std::make_exception_ptr(EDBEditErrorOfAField("x")), u"EDBEditError", true},
        {"blanks in the list", std::make_exception_ptr(EDBEditError("x")), u" Other , EDBEditError ",
         true},
        {"other class", std::make_exception_ptr(std::runtime_error("x")), u"EDBEditError", false},
        {"empty list", std::make_exception_ptr(EDBEditError("x")), u"", false},
    };
    // For each case the filter list is changed, one request is handled, and the single recorded
    // box is checked against the filter's outcome.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fSettings->SetFilter1Classes(c.filter);
        fHost->shown.clear();
        fHost->captures = 0;
        HandlerCalls = 0;
        TKXExceptionFacts facts = Facts(c.object);
        EXPECT_EQ(HandleExceptionRequest(facts), TEndAction::eaContinue);
        ASSERT_EQ(fHost->shown.size(), 1u);
        const auto& s = fHost->shown[0];
        EXPECT_EQ(s.show, c.filtered ? TKXShowSetting::ssSimpleBox : TKXShowSetting::ssFullBox);
        EXPECT_EQ(s.bugReport, !c.filtered);
        EXPECT_EQ(s.screenShot, !c.filtered);
        EXPECT_EQ(s.handlers, !c.filtered);
        EXPECT_EQ(s.suspend, !c.filtered);
        // A filtered class gets no capture and no handler call; an unfiltered one gets exactly one
        // of each.
        EXPECT_EQ(fHost->captures.load(), c.filtered ? 0 : 1);
        EXPECT_EQ(HandlerCalls.load(), c.filtered ? 0 : 1);
        // In both cases the threads are no longer paused when the request returns.
        EXPECT_FALSE(ThreadsPaused()); // resumed at the end
    }
}

std::atomic<int> HiddenCalls{0};
void HiddenHandler(const IKXException&, bool&) { ++HiddenCalls; }

// A hidden exception calls only the hidden handler, shows no box and leaves
// RecentExceptionTimes()[0] at 0. A normal one then calls only the ordinary handler, shows one box
// and fills slot 0.
TEST_F(HandlingSequence, HiddenExceptionOnlyReachesHiddenHandlersAndNeverCountsForBursts)
{
    RegisterHiddenExceptionHandler(HiddenHandler, stDontSync);
    RegisterExceptionHandler(CountingHandler, stDontSync, epQuickFiltering);
    // The handling thread is started before ProcessException is called.
    ASSERT_TRUE(StartHandlingThread());
    ProcessException(etHidden, std::make_exception_ptr(std::runtime_error("caught")), 0, true, 0, 0,
                     TExceptSource::esHidden);
    EXPECT_EQ(HiddenCalls.load(), 1);
    EXPECT_EQ(HandlerCalls.load(), 0);
    EXPECT_TRUE(fHost->shown.empty());
    EXPECT_EQ(RecentExceptionTimes()[0], 0);
    ProcessException(etNormal, std::make_exception_ptr(std::runtime_error("seen")), 0, true, 0, 0,
                     TExceptSource::esManual);
    EXPECT_EQ(HiddenCalls.load(), 1);
    EXPECT_EQ(HandlerCalls.load(), 1);
    EXPECT_EQ(fHost->shown.size(), 1u);
    EXPECT_NE(RecentExceptionTimes()[0], 0);
    UnregisterHiddenExceptionHandler(HiddenHandler);
}

std::atomic<TThreadId> OnSuccessThread{0}, AlwaysThread{0};
void OnSuccessHandler(const IKXException&, bool&) { OnSuccessThread = CurrentThreadId(); }
void AlwaysHandler(const IKXException&, bool&) { AlwaysThread = CurrentThreadId(); }

TEST_F(HandlingSequence, SyncHandlersRunInTheMainThreadOrAfterAFailedProbeOnlyIfAlways)
{
    RegisterExceptionHandler(OnSuccessHandler, stTrySyncCallOnSuccess, epMainPhase);
    RegisterExceptionHandler(AlwaysHandler, stTrySyncCallAlways, epMainPhase);
    TKXExceptionFacts facts = Facts(std::make_exception_ptr(std::runtime_error("x")));
    const IKXException report = NewExceptionReport(facts, fSettings);
    // Runs FireExceptionHandlers on a new thread and returns that thread's id, so each handler's
    // recorded id shows where it ran.
    const auto fire = [&] {
        return std::async(std::launch::async, [&] {
            FireExceptionHandlers(report, epMainPhase);
            return CurrentThreadId();
        });
    };
    // The main thread blocks: the probe goes unanswered.
    OnSuccessThread = AlwaysThread = 0;
    // Nothing pumps while get waits, so the main-thread probe goes unanswered. The on-success
    // handler is skipped and the always handler runs on the firing thread.
    auto blocked = fire();
    const TThreadId handling = blocked.get();
    EXPECT_EQ(OnSuccessThread.load(), 0u);
    EXPECT_EQ(AlwaysThread.load(), handling);
    fQueue.Pump(); // the late probe finds nobody waiting
    // The main thread pumps: both run there.
    OnSuccessThread = AlwaysThread = 0;
    auto pumped = fire();
    // Pumping while waiting answers the probe, so both handlers run on this test thread, which
    // acts as the main thread.
    while (pumped.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        fQueue.Pump();
    pumped.get();
    EXPECT_EQ(OnSuccessThread.load(), CurrentThreadId());
    EXPECT_EQ(AlwaysThread.load(), CurrentThreadId());
    UnregisterExceptionHandler(OnSuccessHandler);
    UnregisterExceptionHandler(AlwaysHandler);
}

std::vector<int> PostCalls;
// Records the object pointer's value as an int and marks the exception handled.
void PostHandler(void* object, const IKXException&, bool& handled)
{
    PostCalls.push_back(int(reinterpret_cast<std::intptr_t>(object)));
    handled = true;
}

TEST_F(HandlingSequence, PostProcessingCallsEveryHandlerAndLeavesItUnhandled)
{
    const TExceptEventOO first{PostHandler, reinterpret_cast<void*>(1)};
    const TExceptEventOO second{PostHandler, reinterpret_cast<void*>(2)};
    const TExceptEventOO otherPhase{PostHandler, reinterpret_cast<void*>(3)};
    RegisterExceptionHandler(first, stDontSync, epPostProcessing);
    RegisterExceptionHandler(second, stDontSync, epPostProcessing);
    RegisterExceptionHandler(otherPhase, stDontSync, epMainPhase);
    TKXExceptionFacts facts = Facts(std::make_exception_ptr(std::runtime_error("x")));
    const IKXException report = NewExceptionReport(facts, fSettings);
    PostCalls.clear();
    // In post-processing both handlers run in registration order even though each sets handled,
    // and the result is still false. Handler 3, registered for the main phase, is not called.
    EXPECT_FALSE(FireExceptionHandlers(report, epPostProcessing));
    EXPECT_EQ(PostCalls, (std::vector<int>{1, 2}));
    // In the main phase the first handler that handles it ends the walk.
    PostCalls.clear();
    // Handler 4 is registered after 3 for the main phase. Handler 3 handles the exception first,
    // so 4 is never called and the result is true.
    RegisterExceptionHandler(TExceptEventOO{PostHandler, reinterpret_cast<void*>(4)}, stDontSync,
                             epMainPhase);
    EXPECT_TRUE(FireExceptionHandlers(report, epMainPhase));
    EXPECT_EQ(PostCalls, (std::vector<int>{3}));
    // Each registration is removed by a new TExceptEventOO with the same function and object.
    for (int i = 1; i <= 4; ++i)
        UnregisterExceptionHandler(TExceptEventOO{PostHandler, reinterpret_cast<void*>(i)});
}

// A handler whose object the handler before it unregisters and frees.
struct TVictim {
    // The id the victim handler records, so a test can tell which object it was called with.
    int id;
};
std::vector<int> VictimCalls;
// Each step of the test sets it, either to nothing or to unregistering and freeing the victim; the
// killer handlers call it.
std::function<void()> KillVictim;
void ExcKiller(void*, const IKXException&, bool&) { KillVictim(); }
void ExcVictim(void* object, const IKXException&, bool&) { VictimCalls.push_back(static_cast<TVictim*>(object)->id); }
void ActKiller(void*, TExceptAction, const IKXException&, bool&) { KillVictim(); }
void ActVictim(void* object, TExceptAction, const IKXException&, bool&)
{
    VictimCalls.push_back(static_cast<TVictim*>(object)->id);
}

// Each list is walked as it was when the firing began, but a handler that an
// earlier one has unregistered (and whose object it has freed) is not called.
TEST_F(HandlingSequence, AHandlerUnregisteredByAnEarlierOneIsNotCalled)
{
    const TExceptPhase phase = epMainPhase;
    // Each case registers a killer ahead of a victim on one of the three handler lists, and later
    // removes both again.
    const struct {
        const char* name;
        THandlerEventType type;
        std::function<void(TVictim*)> add, remove;
    } cases[] = {
        {"exception", hetException,
         [&](TVictim* v) {
             RegisterExceptionHandler(TExceptEventOO{ExcKiller, nullptr}, stDontSync, phase);
             RegisterExceptionHandler(TExceptEventOO{ExcVictim, v}, stDontSync, phase);
         },
         [](TVictim* v) {
             UnregisterExceptionHandler(TExceptEventOO{ExcKiller, nullptr});
             UnregisterExceptionHandler(TExceptEventOO{ExcVictim, v});
         }},
        {"action", hetAction,
         [](TVictim* v) {
             RegisterActionHandler(TExceptActionEventOO{ActKiller, nullptr}, stDontSync);
             RegisterActionHandler(TExceptActionEventOO{ActVictim, v}, stDontSync);
         },
         [](TVictim* v) {
             UnregisterActionHandler(TExceptActionEventOO{ActKiller, nullptr});
             UnregisterActionHandler(TExceptActionEventOO{ActVictim, v});
         }},
        {"hidden", hetHidden,
         [](TVictim* v) {
             RegisterHiddenExceptionHandler(TExceptEventOO{ExcKiller, nullptr}, stDontSync);
             RegisterHiddenExceptionHandler(TExceptEventOO{ExcVictim, v}, stDontSync);
         },
         [](TVictim* v) {
             UnregisterHiddenExceptionHandler(TExceptEventOO{ExcKiller, nullptr});
             UnregisterHiddenExceptionHandler(TExceptEventOO{ExcVictim, v});
         }},
    };
    TKXExceptionFacts facts = Facts(std::make_exception_ptr(std::runtime_error("x")));
    const IKXException report = NewExceptionReport(facts, fSettings);
    // Sets the report's phase to the one the exception handlers were registered for.
    report->SetPhase(phase);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVictim* victim = new TVictim{7};
        c.add(victim);
        TFireHandlersParams p;
        p.eventType = c.type;
        p.exc = report;
        VictimCalls.clear();
        KillVictim = [] {};
        // First firing: KillVictim does nothing, so both handlers run and the victim records 7.
        EXPECT_TRUE(CallHandlerLists(p));
        EXPECT_EQ(VictimCalls, std::vector<int>{7}) << "both registered: both called";
        TVictim later{8};
        // Second firing: the killer removes and frees the victim before its turn and registers
        // later. Neither may be called: the victim is gone, and later came after the walk began.
        KillVictim = [&] {
            c.remove(victim);
            delete victim;
            victim = nullptr;
            c.add(&later); // registered meanwhile: called from the next firing on
        };
        VictimCalls.clear();
        EXPECT_TRUE(CallHandlerLists(p));
        EXPECT_EQ(VictimCalls, std::vector<int>{});
        EXPECT_EQ(victim, nullptr);
        KillVictim = [] {};
        VictimCalls.clear();
        // The third firing walks the new list, so later records 8.
        EXPECT_TRUE(CallHandlerLists(p));
        EXPECT_EQ(VictimCalls, std::vector<int>{8});
        c.remove(&later);
    }
    KillVictim = nullptr;
}

std::vector<int> Actions;
void ActionHandler(TExceptAction action, const IKXException&, bool&) { Actions.push_back(int(action)); }

// Replaces the send service with a counter, then drives SendBugReport through the host's assistant
// with each answer in turn.
TEST_F(HandlingSequence, SendFromTheBoxRunsTheAssistantAndACancelStopsIt)
{
    RegisterActionHandler(ActionHandler, stDontSync);
    int sends = 0;
    ReportServices().sendBugReport = [&](const WideString&, const IKXException&) { return ++sends > 0; };
    fSettings->SetSendAssistant(u"SendAssistant");
    TKXExceptionFacts facts = Facts(std::make_exception_ptr(std::runtime_error("x")));
    const IKXException report = NewExceptionReport(facts, fSettings);
    // Skips when the settings define no SendAssistant.
    if (!report->GetAssistant(u"SendAssistant"))
        GTEST_SKIP() << "the settings of this test program define no send assistant";
    struct TCase {
        TNVModalResult answer;
        std::vector<int> actions;
        int sends;
    };
    // eaSendBugReport 0, eaSendBugReport2 3, eaSendBugReport3 6.
    const TCase cases[] = {{nvmCancel, {0}, 0}, {nvmOk, {0, 3, 6}, 1}};
    for (const auto& c : cases) {
        Actions.clear();
        sends = 0;
        fHost->assistants.clear();
        fHost->assistantAnswer = c.answer;
        report->SendBugReport();
        EXPECT_EQ(fHost->assistants, std::vector<WideString>{u"SendAssistant"});
        EXPECT_EQ(Actions, c.actions);
        EXPECT_EQ(sends, c.sends);
    }
    ReportServices().sendBugReport = nullptr;
    UnregisterActionHandler(ActionHandler);
}

// The report is saved before the box asks. What the user then adds in the
// send assistant goes into the bug-report file and into the copy of it that
// is sent, in place of what was saved, also when the mail program fails.
TEST_F(HandlingSequence, WhatTheUserAddsBeforeSendingIsSentAndSaved)
{
    // The folder name carries the process id, so separate runs of the program do not share files.
    const fs::path folder = fs::temp_directory_path() / ("krl-early-save-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // history already holds one earlier report; each case checks that the new report is appended
    // after it, with a blank line between.
    const fs::path history = folder / "bugreport.txt";
    const std::string earlier = "date/time        : 2024-03-05, 07:08:09, 45ms\r\n"
                                "callstack crc    : $11111111, $22222222, $33333333\r\n\r\n"
                                "main thread ($1):\r\nearlier";
    // The desktop's helpers: the mail program keeps what it was handed, then ends as told.
    const auto helper = [&](const char* name, const std::string& exit) {
        // Writes a shell script that copies the file following --attach to attached.txt and then
        // ends with the given exit line, so the test can read what the mail program was handed.
        const fs::path program = folder / name;
        std::ofstream(program) << "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = --attach ] && cp \"$2\" "
                               << (folder / "attached.txt").string() << "; shift; done\n" << exit << "\n";
        fs::permissions(program, fs::perms::owner_all);
        return program.string();
    };
    // The mailto query names a path with no file behind it, and the URL opener script exits 4.
    MailtoHandlerQuery = (folder / "no-xdg-mime").string();
    UrlOpenerProgram = helper("xdg-open", "exit 4");
    InstallSendService();
    // The module's settings are shared by every test of this program: put back afterwards.
    struct TKept {
        IKXModuleSettings s;
        bool notSent, viaMapi, viaMailto, background;
        WideString file, zip, addr, assistant, plugins;
        bool threads;
        std::int32_t depth;
        ~TKept()
        {
            s->SetAutoSaveIfNotSent(notSent), s->SetMailViaMapi(viaMapi), s->SetMailViaMailto(viaMailto);
            s->SetSendInBackground(background), s->SetBugReportFile(file), s->SetBugReportZip(zip);
            s->SetMailAddr(addr), s->SetSendAssistant(assistant), s->SetPropStr("Plugins", plugins);
            s->SetPropBool("ListThreads", threads), s->SetScreenShotDepth(depth), s->SetAutoSave(false);
        }
    } kept{fSettings,
           fSettings->GetAutoSaveIfNotSent(),
           fSettings->GetMailViaMapi(),
           fSettings->GetMailViaMailto(),
           fSettings->GetSendInBackground(),
           fSettings->GetBugReportFile(),
           fSettings->GetBugReportZip(),
           fSettings->GetMailAddr(),
           fSettings->GetSendAssistant(),
           fSettings->GetPropStr("Plugins"),
           fSettings->GetPropBool("ListThreads"),
           fSettings->GetScreenShotDepth()};
    // Saving is on, also when a report is not sent, into history with no zip. Mail goes both ways
    // in the background, with no screenshot, no plugins and no thread list.
    fSettings->SetAutoSave(true);
    fSettings->SetAutoSaveIfNotSent(true);
    fSettings->SetBugReportFile(Utf8ToWideStr(history.string()));
    fSettings->SetBugReportZip(u"");
    fSettings->SetMailAddr(u"support@example.org");
    fSettings->SetMailViaMapi(true);
    fSettings->SetMailViaMailto(true);
    fSettings->SetSendInBackground(true);
    fSettings->SetScreenShotDepth(0);
    fSettings->SetSendAssistant(u"SendAssistant");
    fSettings->SetPropStr("Plugins", u"");
    fSettings->SetPropBool("ListThreads", false);
    struct TCase {
        const char* name;
        const char* mailProgram;
        bool failureShown;
    };
    const TCase cases[] = {{"the mail program fails", "exit 3", true},
                           {"the mail program takes it", "exit 0", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // history is reset to the earlier report for each case, and attached.txt is removed so a
        // copy from the previous case cannot pass.
        std::ofstream(history, std::ios::binary) << earlier << "\r\n\r\n";
        fs::remove(folder / "attached.txt");
        MailClientProgram = helper("xdg-email", c.mailProgram);
        fHost->messages.clear();
        std::string early, final;
        // As the user, fills in a header field and a section in the assistant.
        fHost->onAssistant = [](const IKXException& r) {
            r->GetBugReportHeader()->SetContent(u"contact name", u"Ann Example");
            r->GetBugReportSections()->SetContent(u"error details", u"clicked Calculate");
        };
        // At the box: reads history as saved so far, sends (which runs the assistant), waits up to
        // 30 s for the background send, then closes the application and takes the report's final
        // text.
        fHost->onPresent = [&](const IKXException& r) {
            std::ifstream in(history, std::ios::binary);
            early.assign(std::istreambuf_iterator<char>(in), {});
            r->SendBugReport();
            ASSERT_TRUE(WaitForBackgroundSends(30000));
            r->CloseApplication();
            final = WideStrToUtf8(r->GetBugReport(true, InfiniteWait));
        };
        TKXExceptionFacts facts = Facts(std::make_exception_ptr(std::runtime_error("x")));
        // CloseApplication inside onPresent makes the request end with eaClose.
        EXPECT_EQ(HandleExceptionRequest(facts), TEndAction::eaClose);
        // The early save already holds the new report after the earlier one, but not the name the
        // user types later.
        EXPECT_NE(early.find("\r\n\r\ndate/time"), std::string::npos) << "saved before the box asked";
        EXPECT_EQ(early.find("Ann Example"), std::string::npos);
        ASSERT_NE(final.find("contact name"), std::string::npos);
        ASSERT_NE(final.find("error details:\r\nclicked Calculate"), std::string::npos);
        // The earlier report, a blank line, the final report and a blank line: the early save is
        // replaced, not added to. The attached copy must match it byte for byte.
        const std::string expected = earlier + "\r\n\r\n" + final + "\r\n\r\n";
        std::ifstream saved(history, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), expected);
        std::ifstream attached(folder / "attached.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(attached), {}), expected);
        // A mail program that exits 3 leads to exactly one message; one that exits 0 leads to
        // none.
        EXPECT_EQ(fHost->messages.size(), c.failureShown ? 1u : 0u);
    }
    fHost->onPresent = nullptr;
    fHost->onAssistant = nullptr;
    // Puts back the global programs and the send service for the other tests.
    ReportServices().sendBugReport = nullptr;
    MailClientProgram = "xdg-email";
    UrlOpenerProgram = "xdg-open";
    MailtoHandlerQuery = "xdg-mime";
    fs::remove_all(folder);
}

TEST_F(HandlingSequence, SendAssistantShowsTheScreenshotStepOnlyWhenTheReportHasOne)
{
    struct TCase {
        const char* name;
        std::exception_ptr object;
        bool captureFails;
        bool screenshotStep;
    };
    const TCase cases[] = {
        {"screenshot taken", std::make_exception_ptr(std::runtime_error("x")), false, true},
        {"filtered class takes none", std::make_exception_ptr(EDBEditError("x")), false, false},
        {"capture gave nothing", std::make_exception_ptr(std::runtime_error("x")), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fHost->captureFails = c.captureFails;
        TKXExceptionFacts facts = Facts(c.object);
        const IKXException report = NewExceptionReport(facts, fSettings);
        // Takes the screenshot as the main phase would, so the assistant's steps reflect whether
        // the report has a picture.
        report->GetScreenShot(); // as the main phase does
        const auto def = report->GetAssistant(u"SendAssistant");
        ASSERT_TRUE(def);
        // ScrShotForm appears only when the report has a picture; DetailsForm appears in every
        // case.
        const bool step = std::find(def->forms.begin(), def->forms.end(), u"ScrShotForm") != def->forms.end();
        EXPECT_EQ(step, c.screenshotStep);
        EXPECT_NE(std::find(def->forms.begin(), def->forms.end(), u"DetailsForm"), def->forms.end());
    }
    // A picture put on a report that took none brings the step back.
    TKXExceptionFacts facts = Facts(std::make_exception_ptr(EDBEditError("x")));
    const IKXException report = NewExceptionReport(facts, fSettings);
    // Putting a picture on a filtered report that took none adds ScrShotForm back as the last
    // step.
    report->SetScreenShot(TINVBitmap::Create(2, 2));
    const auto def = report->GetAssistant(u"SendAssistant");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->forms.back(), u"ScrShotForm");
}

// A thread registered as started by this library, with the main thread as its parent, must block
// in WaitWhilePaused while runtime threads are paused.
TEST_F(HandlingSequence, PausedThreadWaitsUntilTheResume)
{
    std::atomic<bool> passed{false};
    std::atomic<TThreadId> worker{0};
    std::atomic<bool> go{false};
    std::thread t([&] {
        worker = CurrentThreadId();
        // Registered as started by this library, as the thread hook does.
        StoreThreadInfo(worker, -1, {}, {}, reinterpret_cast<std::uintptr_t>(&ThreadFromLibraryModule),
                        MainThreadId());
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        WaitWhilePaused();
        passed = true;
    });
    // Waits until the worker is registered, so the pause covers it.
    while (worker == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Pause and resume are called from threads other than the worker and the test thread.
    std::thread handling([] { PauseRuntimeThreads(true, 0); });
    handling.join();
    go = true;
    // 100 ms after go, the worker must still be held in WaitWhilePaused.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(passed);
    // After the resume the worker passes WaitWhilePaused, so the join returns and passed is set.
    std::thread([] { PauseRuntimeThreads(false, 0); }).join();
    t.join();
    EXPECT_TRUE(passed);
}

} // namespace
