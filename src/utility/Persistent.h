#pragma once
// Root class of the library's objects, pointer lists (plain and owning) and arrays of
// method pointers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qul {

// "Cannot assign a <source> to a <destination>".
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TQulPersistent {
public:
    virtual ~TQulPersistent() = default;
    virtual std::string_view ClassName() const { return "TQulPersistent"; }
    // Copies this object's content into dest; the base refuses.
    virtual void CopyInto(TQulPersistent* dest) const;
    // source->CopyInto(this); a nullptr source is refused.
    virtual void Assign(const TQulPersistent* source);
};

class TQulLocker;

// A persistent object with its own re-entrant locker (which counts its holds).
class TQulPersistentLock : public TQulPersistent {
public:
    TQulPersistentLock();
    ~TQulPersistentLock() override;
    std::string_view ClassName() const override { return "TQulPersistentLock"; }
    TQulLocker& Safe() const { return *fSafe; }

private:
    std::unique_ptr<TQulLocker> fSafe;
};

// A list of pointers whose capacity grows in the steps the library always used.
class TQulList : public TQulPersistent {
public:
    std::string_view ClassName() const override { return "TQulList"; }

    int Add(void* item) { return AddItem(item); }
    virtual void Clear();
    // An index out of range is ignored.
    virtual void Delete(int index);
    virtual int IndexOf(const void* item) const;
    virtual bool Exists(const void* item) const { return IndexOf(item) >= 0; }
    // The former index, -1 when absent.
    virtual int Remove(const void* item);
    // nullptr out of range.
    void* Get(int index) const;

    int Count() const { return fCount; }
    int Capacity() const { return int(fList.size()); }

protected:
    // Appends; an owning list checks the item first, also when it is added
    // through this base.
    virtual int AddItem(void* item);

    int fCount = 0;
    std::vector<void*> fList; // its size is the capacity
};

// Owns TQulPersistent objects when made with ownObjects.
class TQulObjectList : public TQulList {
public:
    explicit TQulObjectList(bool ownObjects = true) : fOwnObjects(ownObjects) {}
    ~TQulObjectList() override { Clear(); }
    TQulObjectList(const TQulObjectList&) = delete;
    TQulObjectList& operator=(const TQulObjectList&) = delete;
    std::string_view ClassName() const override { return "TQulObjectList"; }

    // An owning list given an object it holds already keeps its one entry; it
    // refuses (EQulException) itself and an owning list that owns it.
    int Add(TQulPersistent* object) { return AddItem(object); }
    TQulPersistent* Get(int index) const { return static_cast<TQulPersistent*>(TQulList::Get(index)); }
    // The entry leaves before its object is freed.
    void Delete(int index) override;
    // Frees the objects first to last (each slot cleared before its object goes;
    // what destructors add meanwhile is freed too).
    void Clear() override;
    // The same, last to first.
    virtual void ClearFromLast();

protected:
    int AddItem(void* item) override;

private:
    void FreeAll(bool fromLast);
    // True when the list is `list` or owns it, directly or through owning lists.
    bool IsOrOwns(const TQulObjectList* list) const;
    bool fOwnObjects;
};

// A method pointer: code and the object it is bound to.
struct TMethod {
    const void* Code = nullptr;
    const void* Data = nullptr;
    bool operator==(const TMethod&) const = default;
};
using TMethodArray = std::vector<TMethod>;

int MethodArrayFind(const TMethodArray& methods, const TMethod& method);
bool MethodArrayAdd(TMethodArray& methods, const TMethod& method);
void MethodArrayRemove(TMethodArray& methods, const TMethod& method);
void MethodArrayDelete(TMethodArray& methods, int index);

} // namespace qul
