/*
 * Provides a root object class, two pointer lists and helpers for arrays of method pointers.
 * TQulPersistent::Assign hands the copy to the source's CopyInto, and the root CopyInto refuses it
 * with EConvertError. TQulList keeps its count apart from its vector, whose size is the capacity.
 * TQulObjectList builds on it: an owning list frees its objects when they are deleted or cleared,
 * holds each object once, and refuses to own itself. The method-array helpers treat two entries as
 * equal only when both Code and Data match.
 */
#include "utility/Persistent.h"

#include "utility/FormatUTF8.h"
#include "utility/Locker.h"
#include "utility/QulException.h"

#include <algorithm>

namespace qul {

namespace {

// Returns the next capacity, with a step that depends on the current size. For example, 4 gives 8,
// 100 gives 116, 200 gives 250 (a quarter more) and 10000000 gives 11250000 (an eighth more).
int GrownCapacity(int count)
{
    if (count > 134217727)
        return count + 16777216;
    if (count > 8388607)
        return count + count / 8;
    if (count > 128)
        return count + count / 4;
    if (count < 9)
        return count + 4;
    return count + 16;
}

EConvertError CannotAssign(std::string_view source, std::string_view dest)
{
    return EConvertError(FormatUTF8("Cannot assign a % to a %", {source, dest}));
}

} // namespace

// Subclasses that can copy override this; the root always throws, naming both classes, and uses
// "nil" when dest is nullptr.
void TQulPersistent::CopyInto(TQulPersistent* dest) const
{
    throw CannotAssign(ClassName(), dest ? dest->ClassName() : std::string_view("nil"));
}

// A nullptr source throws before any call; otherwise the source's CopyInto decides whether it can
// copy into this object.
void TQulPersistent::Assign(const TQulPersistent* source)
{
    if (!source)
        throw CannotAssign("nil", ClassName());
    source->CopyInto(this);
}

TQulPersistentLock::TQulPersistentLock() : fSafe(std::make_unique<TQulLocker>()) {}

TQulPersistentLock::~TQulPersistentLock() = default;

// Storage grows only when every slot is used. Slots past fCount are spare capacity, and the
// returned value is the new entry's index.
int TQulList::AddItem(void* item)
{
    if (fCount == Capacity())
        fList.resize(size_t(GrownCapacity(fCount)));
    fList[size_t(fCount)] = item;
    return fCount++;
}

void TQulList::Clear()
{
    // Replacing the vector releases its storage, so the capacity drops to 0 and not just the
    // count.
    fList = {};
    fCount = 0;
}

// The tail shifts left by one slot. Storage shrinks to the count only once more than 64 entries
// remain and less than half the capacity is used. For example, capacity 200 with the count falling
// to 99 resizes to 99, because 198 < 200.
void TQulList::Delete(int index)
{
    if (index < 0 || index >= fCount)
        return;
    std::copy(fList.begin() + index + 1, fList.begin() + fCount, fList.begin() + index);
    --fCount;
    if (fCount > 64 && fCount * 2 < Capacity()) {
        fList.resize(size_t(fCount));
        fList.shrink_to_fit();
    }
}

// Linear scan that returns the first match; entries past fCount are never looked at.
int TQulList::IndexOf(const void* item) const
{
    for (int i = 0; i < fCount; ++i)
        if (fList[size_t(i)] == item)
            return i;
    return -1;
}

// Returns the index the item had, or -1 when it was absent and nothing changed.
int TQulList::Remove(const void* item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void* TQulList::Get(int index) const
{
    return index >= 0 && index < fCount ? fList[size_t(index)] : nullptr;
}

// On an owning list, adding an object it already holds returns the existing index instead of
// making a second entry that would be freed twice. A non-owning list appends anything, including
// duplicates and nullptr.
int TQulObjectList::AddItem(void* item)
{
    auto* object = static_cast<TQulPersistent*>(item);
    if (fOwnObjects && object) {
        if (const int held = IndexOf(object); held >= 0)
            return held;
        // An owner never ends up owning itself.
        if (const auto* list = dynamic_cast<const TQulObjectList*>(object); list && list->IsOrOwns(this))
            throw EQulException(FormatUTF8("%.Add: the list would own itself", {ClassName()}));
    }
    return TQulList::AddItem(object);
}

// Depth-first search through owning lists only: a non-owning list frees nothing, so what it holds
// cannot form an ownership loop.
bool TQulObjectList::IsOrOwns(const TQulObjectList* list) const
{
    if (list == this)
        return true;
    if (!fOwnObjects)
        return false;
    for (int i = 0; i < fCount; ++i)
        if (const auto* held = dynamic_cast<const TQulObjectList*>(Get(i)); held && held->IsOrOwns(list))
            return true;
    return false;
}

// Out-of-range indexes are ignored before the object pointer is read.
void TQulObjectList::Delete(int index)
{
    if (index < 0 || index >= fCount)
        return;
    // The entry leaves before its object is freed: a destructor may use the list.
    auto* object = static_cast<TQulPersistent*>(fList[size_t(index)]);
    TQulList::Delete(index);
    if (fOwnObjects)
        delete object;
}

// The loop runs only for owning lists; a non-owning list just clears.
void TQulObjectList::FreeAll(bool fromLast)
{
    // A destructor may add to the list or delete from it: each pass re-reads the
    // count and frees what the slots still hold, until no object is left.
    for (bool freed = fOwnObjects; freed;) {
        freed = false;
        for (int k = 0; k < fCount; ++k) {
            const size_t i = size_t(fromLast ? fCount - 1 - k : k);
            auto* object = static_cast<TQulPersistent*>(fList[i]);
            if (!object)
                continue;
            // Clearing the slot first stops a re-entrant Delete, or the next pass, from freeing
            // the same object again.
            fList[i] = nullptr;
            delete object;
            freed = true;
        }
    }
    // By now every slot is nullptr, so the base Clear only releases storage.
    TQulList::Clear();
}

void TQulObjectList::Clear()
{
    FreeAll(false);
}

void TQulObjectList::ClearFromLast()
{
    FreeAll(true);
}

// A method with a null Code is never found: MethodArrayAdd appends it every time and
// MethodArrayRemove leaves it in place.
int MethodArrayFind(const TMethodArray& methods, const TMethod& method)
{
    if (!method.Code)
        return -1;
    // TMethod equality compares both Code and Data, so the same code bound to another object is a
    // separate entry.
    const auto it = std::find(methods.begin(), methods.end(), method);
    return it == methods.end() ? -1 : int(it - methods.begin());
}

bool MethodArrayAdd(TMethodArray& methods, const TMethod& method)
{
    // Returns false and leaves the array unchanged when an equal method is already there.
    if (MethodArrayFind(methods, method) >= 0)
        return false;
    methods.push_back(method);
    return true;
}

void MethodArrayRemove(TMethodArray& methods, const TMethod& method)
{
    // When the method is absent, the index is -1 and MethodArrayDelete ignores it.
    MethodArrayDelete(methods, MethodArrayFind(methods, method));
}

// erase keeps the order of the remaining entries; an index out of range is ignored.
void MethodArrayDelete(TMethodArray& methods, int index)
{
    if (index >= 0 && index < int(methods.size()))
        methods.erase(methods.begin() + index);
}

} // namespace qul
