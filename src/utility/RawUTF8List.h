#pragma once
// Thread-safe list of UTF-8 texts, each optionally paired with an object, with
// an optional hash index that forbids duplicates (case-sensitive or not),
// name=value access, text splitting and joining, file loading and saving, and a
// change notification that can be batched.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qul {

using RawUTF8 = std::string;

// Root of the objects a list may own.
class TObject {
public:
    virtual ~TObject() = default;
};

class TRawUTF8List {
public:
    enum TRawUTF8ListFlag : unsigned {
        fObjectsOwned = 1,
        fCaseSensitive = 2,
        fNoDuplicate = 4,
    };
    using TNotifyEvent = std::function<void(TRawUTF8List& sender)>;

    explicit TRawUTF8List(unsigned flags = 0);
    TRawUTF8List(bool ownObjects, bool noDuplicate, bool caseSensitive);
    TRawUTF8List(const TRawUTF8List&) = delete;
    TRawUTF8List& operator=(const TRawUTF8List&) = delete;
    virtual ~TRawUTF8List();

    // Adding. The index, or -1 for a duplicate on a no-duplicate list: then
    // `freeAndReturnExisting` (when given) gets the existing object after
    // `object` is freed, and `raiseIfExisting` throws std::runtime_error
    // "TRawUTF8List.Add duplicate [<text>]". A list that owns its objects
    // refuses (EQulException) an object another of its entries holds.
    std::ptrdiff_t AddObject(std::string_view text, TObject* object, bool raiseIfExisting = false,
                             TObject** freeAndReturnExisting = nullptr);
    std::ptrdiff_t Add(std::string_view text, bool raiseIfExisting = false);
    // No-duplicate lists only: adds, or frees `*object` and returns the existing one in it.
    void AddObjectUnique(std::string_view text, TObject** object);
    // Appends the texts of `list` with their objects. A list that owns its objects
    // takes the entries of an owning list (or its own) without them, and refuses
    // (EQulException, nothing added) a list that gives an object twice or one
    // another of its entries holds.
    void AddRawUTF8List(const TRawUTF8List* list);

    // Looking up; -1 or nullptr when absent.
    std::ptrdiff_t IndexOf(std::string_view text);
    std::ptrdiff_t IndexOfName(std::string_view name) const;
    std::ptrdiff_t IndexOfObject(const TObject* object) const;
    std::ptrdiff_t Contains(std::string_view text, std::ptrdiff_t firstIndex = 0);
    TObject* GetObjectFrom(std::string_view text);
    RawUTF8 Get(std::ptrdiff_t index) const;
    TObject* GetObject(std::ptrdiff_t index) const;
    RawUTF8 GetName(std::ptrdiff_t index) const;
    RawUTF8 GetValueAt(std::ptrdiff_t index) const;
    RawUTF8 GetValue(std::string_view name) const { return GetValueAt(IndexOfName(name)); }
    RawUTF8 GetText(std::string_view delimiter = "\r\n");

    // Changing. Put answers false (and changes nothing) for an index outside the
    // list and, on a no-duplicate list, for a text held by another entry.
    bool Put(std::ptrdiff_t index, std::string_view value);
    // The replaced object is not freed, also when the list owns its objects: it
    // goes back to the caller (so two entries may swap their objects). An owning
    // list holds an object once: one that another entry holds moves here, and
    // that entry is left without an object.
    void PutObject(std::ptrdiff_t index, TObject* object);
    void SetValue(std::string_view name, std::string_view value);
    bool UpdateValue(std::string_view name, RawUTF8& value, bool thenDelete);
    void Delete(std::ptrdiff_t index);
    std::ptrdiff_t Delete(std::string_view text);
    virtual std::ptrdiff_t DeleteFromName(std::string_view name);
    // Hand out the first (last) entry and remove it. The object, when asked for,
    // goes to the caller, who owns it from then on; when not asked for, an owned
    // object is freed.
    bool PopFirst(RawUTF8& text, TObject** object = nullptr);
    bool PopLast(RawUTF8& text, TObject** object = nullptr);
    virtual void Clear();
    void SetText(std::string_view text, std::string_view delimiter = "\r\n");
    // Replaces the entries; an owning list frees the objects it no longer holds
    // and refuses (EQulException, nothing changed) an object given twice.
    void SetFrom(const std::vector<RawUTF8>& texts, const std::vector<TObject*>& objects);
    // False (list untouched) for an empty or unreadable file.
    bool LoadFromFile(const std::string& fileName);
    void SaveToStream(std::ostream& dest, std::string_view delimiter = "\r\n");
    // False (nothing written) for a file there that is not a regular one the user
    // may write; through a link, the file it leads to is replaced.
    bool SaveToFile(const std::string& fileName, std::string_view delimiter = "\r\n");

    // Batches change notifications; the calling thread holds the lock until the
    // matching EndUpdate. Nested batches notify once, at the outermost end.
    void BeginUpdate();
    void EndUpdate();

    std::ptrdiff_t Count() const { return static_cast<std::ptrdiff_t>(fValue.size()); }
    std::ptrdiff_t Capacity() const { return static_cast<std::ptrdiff_t>(fValue.capacity()); }
    void SetCapacity(std::ptrdiff_t capacity);
    bool CaseSensitive() const { return fFlags & fCaseSensitive; }
    void SetCaseSensitive(bool value);
    bool NoDuplicate() const { return fFlags & fNoDuplicate; }
    unsigned Flags() const { return fFlags; }
    char NameValueSep = '=';
    TNotifyEvent OnChange;
    std::recursive_mutex& Safe() { return fSafe; }
    const std::vector<RawUTF8>& Texts() const { return fValue; }

protected:
    virtual void NotifyChange();

private:
    std::string Key(std::string_view text) const;
    void EnsureHash();
    std::ptrdiff_t FindIndex(std::string_view text);
    void RemoveAt(std::ptrdiff_t index, bool freeObject);
    bool Pop(bool first, RawUTF8& text, TObject** object);
    void StoreObject(std::ptrdiff_t index, TObject* object);
    // Throws when an owning list holds the object under another entry.
    void RefuseHeldObject(const TObject* object, std::string_view text) const;
    // The same for all objects that an add of a list brings, before any is added.
    void RefuseHeldObjects(const std::vector<RawUTF8>& texts, const std::vector<TObject*>& objects);

    std::vector<RawUTF8> fValue;
    std::vector<TObject*> fObjects;  // empty until the first object is stored
    std::unordered_map<std::string, std::ptrdiff_t> fHash;
    bool fHashValid = false;
    unsigned fFlags = 0;
    int fOnChangeLevel = 0;
    bool fOnChangeTriggered = false;
    mutable std::recursive_mutex fSafe;
};

} // namespace qul
