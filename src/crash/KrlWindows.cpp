/*
 * Keeps one process-wide window host behind a mutex and routes the report services to it, with
 * console and empty fallbacks when none is set. Also holds message, colour and e-mail helpers and
 * TProgressAreas, which maps per-mille progress within weighted steps onto one overall per-mille
 * figure.
 */
#include "crash/KrlWindows.h"

#include "crash/KrlConsoleOutput.h"
#include "crash/KrlReport.h"

#include <algorithm>
#include <mutex>

namespace krl {

namespace {
std::mutex gHostLock;
std::shared_ptr<TKrlWindows> gHost;
} // namespace

void SetWindows(std::shared_ptr<TKrlWindows> host)
{
    std::lock_guard lock(gHostLock);
    gHost = std::move(host);
}

std::shared_ptr<TKrlWindows> Windows()
{
    std::lock_guard lock(gHostLock);
    // A copy of the pointer is returned, so the host stays alive during a call even if SetWindows
    // replaces it meanwhile.
    return gHost;
}

void InstallWindowServices()
{
    TReportServices& s = ReportServices();
    // Each service looks up the host when called, so SetWindows may come before or after this.
    // Without a host, exceptions go to the console and the other services return null, empty or
    // false.
    s.presentException = [](const IKXException& r) {
        if (auto w = Windows())
            w->PresentException(r);
        else
            PresentOnConsole(r);
    };
    s.showDetails = [](const IKXException& r) {
        if (auto w = Windows())
            w->ShowDetails(r);
    };
    s.closeBox = [](const IKXException& r) {
        if (auto w = Windows())
            w->CloseBox(r);
    };
    s.captureScreen = [](bool appOnly) -> TScreenShot {
        auto w = Windows();
        return w ? w->CaptureScreen(appOnly) : nullptr;
    };
    s.chooseSaveFile = [](const WideString& proposed, const WideString& title) {
        auto w = Windows();
        return w ? w->ChooseSaveFile(proposed, title) : WideString();
    };
    s.printReport = [](const WideString& report, const WideString& name) {
        auto w = Windows();
        return w && w->PrintReport(report, name);
    };
    s.displayMode = [] {
        auto w = Windows();
        return w ? w->DisplayMode() : WideString();
    };
}

WideString BreakLongMessage(const WideString& message)
{
    WideString msg = message;
    if (msg.size() < 30)
        return msg;
    // Runs backwards so the inserted '\n' never shifts a position still to be checked. Only a ". "
    // whose space lies between index 20 and ten characters before the end becomes a CR LF.
    for (int i = int(msg.size()) - 10; i >= 20; --i)
        if (msg[std::size_t(i - 1)] == u'.' && msg[std::size_t(i)] == u' ') {
            msg[std::size_t(i)] = u'\r';
            msg.insert(std::size_t(i) + 1, 1, u'\n');
        }
    return msg;
}

std::uint32_t ShadeColour(std::uint32_t colour, std::uint32_t amount) { return ShadeColour(colour, amount, amount); }

std::uint32_t ShadeColour(std::uint32_t colour, std::uint32_t amount, std::uint32_t directionAmount)
{
    int over = 0;
    // A channel counts as "over" when its value plus the direction amount exceeds 256. Two or more
    // such channels darken the colour, fewer lighten it. Example: 0xF0F0F0 with 0x202020 has three
    // channels over and gives 0xD0D0D0. The top byte is always dropped.
    for (int shift = 0; shift < 24; shift += 8)
        if (((colour >> shift) & 0xFF) + ((directionAmount >> shift) & 0xFF) > 256)
            ++over;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = int((colour >> shift) & 0xFF), a = int((amount >> shift) & 0xFF);
        const int v = over < 2 ? std::min(c + a, 255) : std::max(c - a, 0);
        out |= std::uint32_t(v) << shift;
    }
    return out;
}

std::uint32_t FadeColour(std::uint32_t from, std::uint32_t to, int n)
{
    const std::uint32_t c = std::uint32_t(8 - n);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((std::uint32_t(n) * ((from >> shift) & 0xFF) + c * ((to >> shift) & 0xFF)) / 8) << shift;
    return out;
}

bool IsValidEmailAddress(const WideString& address)
{
    const int n = int(address.size());
    if (n == 0 || TrimmedW(address).size() != address.size())
        return false;
    int at = 0, firstAt = 0;
    bool dotAfterAt = false;
    // Counting starts at position 2, so an '@' in the first character is not counted. at ends as
    // the last '@' and firstAt as the first one, both 1-based.
    for (int i = 2; i <= n; ++i) {
        const char16_t c = address[std::size_t(i - 1)];
        if (c == u'@') {
            at = i;
            if (!firstAt)
                firstAt = i;
        } else if (c == u'.' && firstAt)
            dotAfterAt = true;
    }
    if (!at || !dotAfterAt || address.front() == u'.' || address.back() == u'.' ||
        (at < n && address[std::size_t(at)] == u'.'))
        return false;
    WideString rest;
    bool removedSign = false, removedDot = false;
    for (char16_t c : address) {
        const bool sign = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u'\'' || c == u'+' || c == u'-' || c == u'_';
        if (sign)
            removedSign = true;
        else if (c == u'.')
            removedDot = true;
        else
            rest += c;
    }
    return removedSign && removedDot && rest == u"@";
}

void TProgressAreas::AddArea(const WideString& text, std::int64_t weight)
{
    // Each area records the weight summed before it; an empty text repeats the previous area's
    // text.
    Area a{fSum, weight, text};
    if (a.text.empty() && !fAreas.empty())
        a.text = fAreas.back().text;
    fAreas.push_back(a);
    fSum += weight;
}

void TProgressAreas::ClearAreas()
{
    fAreas.clear();
    fCurrent = 0;
    fSum = 0;
}

void TProgressAreas::SetCurrentArea(int index)
{
    if (index == fCurrent || index < 0 || index > int(fAreas.size()))
        return;
    // Passing the area count marks the end: the last area at 1000 per mille.
    if (index == int(fAreas.size())) {
        fCurrent = index - 1;
        fPosition = 1000;
    } else {
        fCurrent = index;
        fPosition = 0;
    }
}

int TProgressAreas::Overall() const
{
    if (fSum <= 0 || fAreas.empty())
        return fPosition;
    const Area& a = fAreas[std::size_t(fCurrent)];
    // Example: weights 100 and 300, area 1 at 500 per mille gives (150 + 100) * 1000 / 400 = 625.
    return int(((a.weight * fPosition) / 1000 + a.before) * 1000 / fSum);
}

WideString TProgressAreas::CurrentText() const
{
    return fAreas.empty() ? WideString() : fAreas[std::size_t(fCurrent)].text;
}

WideString TProgressAreas::AreaText(int index) const
{
    return index < 0 || index >= int(fAreas.size()) ? WideString() : fAreas[std::size_t(index)].text;
}

} // namespace krl
