// Links between stack items, removal of repeated areas and the choice of the
// best chain between two anchors.

#include "crash/KrlStackTraceInternal.h"

#include <tuple>

namespace krl::trace {

// Orders qualities field by field: validity first, then whether the chain reaches its target, then
// whether its functions are known, and the bonus sum only breaks ties. A chain that reaches its
// target therefore beats one that does not, however large the other's bonus.
bool operator<(const TQuality& a, const TQuality& b)
{
    return std::tie(a.valid, a.reaches, a.known, a.bonus) <
        std::tie(b.valid, b.reaches, b.known, b.bonus);
}

// True only when an input with an abort flag exists and the flag is set; each long loop below
// polls it and returns early.
bool TTraceState::Aborted() const
{
    return input && input->abortFlag && input->abortFlag->load();
}

// 0 means no line. It is returned for a negative module, a missing module list or a module without
// a map file, and a negative FindLine result is clamped to 0.
int TTraceState::LineOf(int module, TAddress addr) const
{
    if (module < 0 || !modules)
        return 0;
    const auto& mf = modules->At(module).mapFile;
    return mf ? std::max(mf->FindLine(addr), 0) : 0;
}

void AppendLink(TInternalStackItem& item, int dir, int link, int func, TAddress target,
                TAddress codeAddr, bool hasTarget)
{
    TStackLink l;
    l.Link = link;
    l.Func = func;
    l.Target = target;
    l.CodeAddr = codeAddr;
    l.HasTarget = hasTarget;
    item.Links[dir].Links.push_back(l);
}

namespace {

// Keeps Best pointing at the same link after the erase. Removing the best link clears it to -1,
// and removing one before it shifts it down: Best 3 with k 1 gives Best 2.
void RemoveLinkAt(TStackLinks& links, int k)
{
    links.Links.erase(links.Links.begin() + k);
    if (links.Best == k)
        links.Best = -1;
    else if (links.Best > k)
        --links.Best;
}

// Index of the nearest item below i that is not marked Invalid, or -1 when there is none.
int NextValidBelow(const TTraceState& s, int i)
{
    for (int j = i - 1; j >= 0; --j)
        if (!s.items[std::size_t(j)].Invalid)
            return j;
    return -1;
}

// Finds the nearest valid item k below i with the same AfterInstr and counts the d valid items
// between them. When the d items below i match the d items below k one by one, the run from i down
// repeats the run from k down, and its d+1 items are removed. For AfterInstr values A B C A B C
// from index 5 down to 0, k is 2 and d is 2, so items 5, 4 and 3 go.
bool RemoveRepeatedArea(TTraceState& s, int i, bool kill)
{
    const TAddress a = s.items[std::size_t(i)].AfterInstr;
    int d = 0;
    int k = -1;
    for (int j = NextValidBelow(s, i); j >= 0; j = NextValidBelow(s, j)) {
        if (s.items[std::size_t(j)].AfterInstr == a) {
            k = j;
            break;
        }
        ++d;
    }
    // With more items between i and k than indexes below k, the run below k cannot be long enough
    // to match.
    if (k < 0 || d > k)
        return false;
    int c1 = i, c2 = k;
    for (int t = 0; t < d; ++t) {
        c1 = NextValidBelow(s, c1);
        c2 = NextValidBelow(s, c2);
        if (c1 < 0 || c2 < 0 ||
            s.items[std::size_t(c1)].AfterInstr != s.items[std::size_t(c2)].AfterInstr)
            return false;
    }
    int c = i;
    for (int t = 0; t <= d && c >= 0; ++t) {
        const int next = NextValidBelow(s, c);
        auto& item = s.items[std::size_t(c)];
        // DiscardItem leaves DontKill items alone, so the flag is dropped first; without kill the
        // item is only hidden and its links stay.
        item.DontKill = false;
        if (kill)
            DiscardItem(s, c);
        else
            item.Invalid = true;
        c = next;
    }
    return true;
}

// One level of the chain evaluation: an item and the link being looked at.
struct TQualityFrame {
    int from;
    // True while every link followed from the start had a function; it raises the score of the
    // links further on.
    bool approvedPath;
    int dir;
    // Index of the link being looked at; it advances only once that link's quality is fixed.
    std::size_t k = 0;
    TQuality best;
};

// The quality a chain starts from: valid, with nothing else set. It is also what ChainQuality
// returns on abort.
TQuality StartQuality()
{
    TQuality q;
    q.valid = true;
    return q;
}

// Fixes the quality of link k of frame f from the quality of what it leads to.
void FinishLink(TTraceState& s, TQualityFrame& f, TQuality base)
{
    // Each link scores an exponent e and adds 2^e to the bonus of the chain behind it. A link with
    // a known function scores at least 14 (16384), which outweighs a link with only file and line
    // evidence, at most 9 (512).
    auto& list = s.items[std::size_t(f.from)].Links[f.dir];
    TStackLink& l = list.Links[f.k];
    int e = 0;
    if (l.Func != -1) {
        e = 14;
        if (f.approvedPath || base.known)
            e += 14;
        if (s.functions[std::size_t(l.Func)].approved)
            e += 14;
    } else {
        // A link without a function makes every chain through it unknown.
        base.known = false;
    }
    const auto& from = s.items[std::size_t(f.from)];
    const auto& linked = s.items[std::size_t(l.Link)];
    // +3 when both items lie in modules and the source module has a map file, +3 more when the
    // source has a line, and +3 more when the target has one too.
    if (from.Module != -1 && linked.Module != -1 && s.modules->At(from.Module).mapFile) {
        e += 3;
        if (s.LineOf(from.Module, from.AfterInstr - 1) != 0) {
            e += 3;
            if (s.modules->At(linked.Module).mapFile &&
                s.LineOf(linked.Module, linked.AfterInstr - 1) != 0)
                e += 3;
        }
    }
    base.valid = true;
    // The highest e is 42 + 9 = 51, which the 128-bit bonus holds with room for long sums.
    base.bonus += static_cast<unsigned __int128>(1) << e;
    // Stored in the link so that ChainQuality reuses it when another path reaches the same link.
    l.Quality = base;
    if (f.best < l.Quality) {
        f.best = l.Quality;
        list.Best = int(f.k);
    }
}

} // namespace

// Marks the item invalid and cuts all its links. It also removes the matching back links (same
// item and function) from the opposite list of each linked item. DontKill items are kept whole.
void DiscardItem(TTraceState& s, int i)
{
    auto& item = s.items[std::size_t(i)];
    if (item.DontKill)
        return;
    item.Invalid = true;
    for (int d = 0; d < 2; ++d) {
        for (const TStackLink& l : item.Links[d].Links) {
            if (l.Link == -1)
                continue;
            auto& other = s.items[std::size_t(l.Link)].Links[1 - d];
            // Runs backwards so that erasing an entry does not skip the next one.
            for (int k = int(other.Links.size()) - 1; k >= 0; --k)
                if (other.Links[std::size_t(k)].Link == i &&
                    other.Links[std::size_t(k)].Func == l.Func)
                    RemoveLinkAt(other, k);
        }
        item.Links[d].Links.clear();
        item.Links[d].Best = -1;
    }
}

// Repeats full top-down passes until one removes nothing, since a removal can bring together two
// runs that were apart.
void RemoveRepeatedAreas(TTraceState& s, bool kill)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = int(s.items.size()) - 1; i >= 1; --i) {
            if (s.Aborted())
                return;
            if (!s.items[std::size_t(i)].Invalid && RemoveRepeatedArea(s, i, kill))
                changed = true;
        }
    }
}

// Searches depth-first over the links from `from`, going down when `from` lies above `to` and up
// otherwise. It returns the best quality among from's links and sets Best at each item on the way.
// A link whose quality is already valid is reused, and a link to `to` is scored directly. Any
// other link pushes a frame for its target; when that frame is popped, its best quality is scored
// into the parent's link.
TQuality ChainQuality(TTraceState& s, bool approvedPath, int from, int to)
{
    // Evaluated with an explicit stack: a chain may hold thousands of links.
    std::vector<TQualityFrame> stack;
    const auto push = [&](int item, bool ap) {
        stack.push_back({item, ap, item > to ? int(DownLinks) : int(UpLinks), 0, StartQuality()});
    };
    push(from, approvedPath);
    TQuality returned;
    bool haveReturn = false;
    while (!stack.empty()) {
        if (s.Aborted())
            return StartQuality();
        TQualityFrame& f = stack.back();
        const auto& links = s.items[std::size_t(f.from)].Links[f.dir].Links;
        // The frame popped just before left its best in returned, and f is now its parent.
        if (haveReturn) {
            haveReturn = false;
            FinishLink(s, f, returned);
            ++f.k;
            continue;
        }
        // An item without links returns StartQuality, which does not reach the target.
        if (f.k >= links.size()) {
            returned = f.best;
            stack.pop_back();
            haveReturn = true;
            continue;
        }
        const TStackLink& l = links[f.k];
        if (l.Link == -1) {
            ++f.k;
        } else if (l.Quality.valid) {
            if (f.best < l.Quality) {
                f.best = l.Quality;
                s.items[std::size_t(f.from)].Links[f.dir].Best = int(f.k);
            }
            ++f.k;
        } else if (l.Link == to) {
            TQuality base = StartQuality();
            base.reaches = true;
            base.known = l.Func != -1;
            FinishLink(s, f, base);
            ++f.k;
        } else {
            const int next = l.Link;
            const bool ap = f.approvedPath && l.Func != -1;
            push(next, ap); // f is not used after this
        }
    }
    return returned;
}

// Walks the Best links from `from` toward `to`, marking each item reached as valid again. It stops
// at an item without Best, at a link to -1 or at `to`.
void FollowBest(TTraceState& s, int from, int to)
{
    while (!s.Aborted()) {
        const int dir = from > to ? DownLinks : UpLinks;
        const auto& list = s.items[std::size_t(from)].Links[dir];
        if (list.Best < 0)
            return;
        const int c = list.Links[std::size_t(list.Best)].Link;
        if (c == to || c < 0)
            return;
        s.items[std::size_t(c)].Invalid = false;
        from = c;
    }
}

// Needs at least one item between the anchors. An a of -1 stands for the bottom, and the upward
// chain is then not evaluated. The downward chain is evaluated only when the upward one does not
// reach. All items between are hidden, and only the winning chain's items are shown again; ties go
// to the downward chain.
void ChooseChain(TTraceState& s, int a, int b)
{
    if (b - a < 2)
        return;
    const TQuality up = a >= 0 ? ChainQuality(s, true, a, b) : TQuality{};
    if (s.Aborted())
        return;
    const TQuality down = up.reaches ? TQuality{} : ChainQuality(s, true, b, a);
    for (int i = a + 1; i < b; ++i)
        s.items[std::size_t(i)].Invalid = true;
    if (down < up)
        FollowBest(s, a, b);
    else
        FollowBest(s, b, a);
}

// Items with DontKill are anchors. The best chain is chosen between each pair of neighbouring
// anchors, from the last item down, and then below the lowest anchor. Progress runs from 650
// toward 1000: with 100 items and an anchor at 49 it reports 650 + 50*350/100 = 825.
void RealizeOptimalLinkChains(TTraceState& s)
{
    const int last = int(s.items.size()) - 1;
    if (last < 0)
        return;
    int hi = last;
    for (int i = last - 1; i >= 0; --i) {
        if (s.Aborted())
            return;
        if (s.items[std::size_t(i)].DontKill) {
            ChooseChain(s, i, hi);
            if (s.input && s.input->progress)
                s.input->progress(650 + (last - i) * 350 / int(s.items.size()));
            hi = i;
        }
    }
    if (s.Aborted())
        return;
    ChooseChain(s, -1, hi);
}

} // namespace krl::trace
