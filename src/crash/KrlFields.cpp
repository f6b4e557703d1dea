/*
 * Implements the field and attachment lists. Each change runs under a recursive mutex, updates an
 * atomic count that GetItemCount reads without locking, and calls Modified. Modified writes the
 * whole list back as one escaped text into the parent settings key and, for fields, marks the
 * parent report modified. Field names match without regard to case. A field list drops all writes
 * until AcceptData is called, and its add index, when 1 or more, is where new fields go; it shifts
 * as fields before it come and go.
 */
#include "crash/KrlFields.h"

#include "crash/KrlReport.h"
#include "crash/KrlSettings.h"
#include "platform/ScopeGuards.h"

#include <algorithm>

namespace krl {
namespace {

// First reservation for an empty list; after that the capacity grows by half, e.g. 16 -> 24 -> 36.
constexpr int InitialListCapacity = 16;

template <class T>
void GrowWhenFull(std::vector<T>& items)
{
    if (items.size() == items.capacity())
        items.reserve(items.empty() ? InitialListCapacity : items.capacity() * 3 / 2);
}

} // namespace

// '%' is escaped too, so a literal code in a value comes back unchanged: "a|%7C" -> "a%7C%257C".
WideString EscapeListValue(const WideString& value)
{
    WideString out;
    out.reserve(value.size());
    for (const char16_t ch : value) {
        switch (ch) {
        case u'%': out += u"%25"; break;
        case u'|': out += u"%7C"; break;
        case u'=': out += u"%3D"; break;
        case u'>': out += u"%3E"; break;
        default: out += ch;
        }
    }
    return out;
}

WideString UnescapeListValue(const WideString& text)
{
    WideString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size()) {
            // Codes match without regard to case ("%7c" works too); a '%' before any other code is
            // copied as it stands.
            const WideString code = ToUpperW(text.substr(i + 1, 2));
            const char16_t ch = code == u"25" ? u'%' : code == u"7C" ? u'|'
                              : code == u"3D" ? u'=' : code == u"3E" ? u'>' : 0;
            if (ch) {
                out += ch;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// ---- field list ----

void TIKXFields::Lock()
{
    // The parent's update begins before the mutex is taken, and Unlock ends it only after
    // releasing the mutex, so the two stay nested in reverse order.
    if (TIKXException* parent = fExcParent.load())
        parent->BeginUpdate();
    fSection.lock();
}

void TIKXFields::Unlock()
{
    fSection.unlock();
    if (TIKXException* parent = fExcParent.load())
        parent->EndUpdate();
}

// The caller holds fSection. Returns the first field whose name matches without regard to case,
// else -1.
int TIKXFields::FindItemLocked(const WideString& item) const
{
    for (size_t i = 0; i < fItems.size(); ++i)
        if (EqualsNoCaseW(fItems[i].item, item))
            return int(i);
    return -1;
}

WideString TIKXFields::GetItem(int index)
{
    TLockedWhile<TIKXFields> guard(*this);
    return index >= 0 && index < int(fItems.size()) ? fItems[size_t(index)].item : WideString();
}

void TIKXFields::SetItem(int index, const WideString& value)
{
    TLockedWhile<TIKXFields> guard(*this);
    // Renames the field at index. Nothing happens, and nothing is written back, for an index out
    // of range or an unchanged name.
    if (index < 0 || index >= int(fItems.size()) || fItems[size_t(index)].item == value)
        return;
    fItems[size_t(index)].item = value;
    Modified();
}

int TIKXFields::FindItem(const WideString& item)
{
    TLockedWhile<TIKXFields> guard(*this);
    return FindItemLocked(item);
}

WideString TIKXFields::GetContent(const WideString& item)
{
    TLockedWhile<TIKXFields> guard(*this);
    const int i = FindItemLocked(item);
    return i >= 0 ? fItems[size_t(i)].content : WideString();
}

void TIKXFields::SetContent(const WideString& item, const WideString& value)
{
    TLockedWhile<TIKXFields> guard(*this);
    // Ignored until AcceptData; Insert checks this again.
    if (!fAcceptData.load())
        return;
    // Values are stored trimmed, and a value that trims to empty removes the field.
    const WideString t = TrimmedW(value);
    if (t.empty()) {
        Delete(item);
        return;
    }
    const int i = FindItemLocked(item);
    if (i >= 0) {
        Item& f = fItems[size_t(i)];
        // A match under another case of the name also takes the new spelling, e.g. setting "user"
        // over "User" renames it.
        if (f.content != t || f.item != item) {
            f.item = item;
            f.content = t;
            Modified();
        }
        return;
    }
    // New fields go at the add index when it is 1 or more, else at the end; Insert locking again
    // works because the mutex is recursive.
    Insert(fAddIndex >= 1 ? fAddIndex : int(fItems.size()), item, t);
}

void TIKXFields::Insert(int index, const WideString& item, const WideString& content)
{
    TLockedWhile<TIKXFields> guard(*this);
    const WideString t = TrimmedW(content);
    if (t.empty() || !fAcceptData.load())
        return;
    // Out-of-range positions are clamped to the ends rather than rejected.
    index = std::clamp(index, 0, int(fItems.size()));
    const int i = FindItemLocked(item);
    // A field of that name is moved. Once it is removed, a target behind it shifts down by one: B
    // of [A,B,C] inserted at 3 gives [A,C,B].
    if (i >= 0) {
        if (i == index && fItems[size_t(i)].content == t)
            return;
        Delete(i);
        if (i < index)
            --index;
    }
    GrowWhenFull(fItems);
    fItems.insert(fItems.begin() + index, Item{item, t});
    fItemCount.store(int(fItems.size()));
    // An insert at or before the add index pushes it back, so it stays after the same fields.
    if (fAddIndex > 0 && fAddIndex >= index)
        ++fAddIndex;
    Modified();
}

void TIKXFields::Delete(int index)
{
    TLockedWhile<TIKXFields> guard(*this);
    if (index < 0 || index >= int(fItems.size()))
        return;
    fItems.erase(fItems.begin() + index);
    fItemCount.store(int(fItems.size()));
    // Removing a field before the add index pulls it forward by one, for the same reason.
    if (fAddIndex > 0 && index < fAddIndex)
        --fAddIndex;
    Modified();
}

void TIKXFields::Delete(const WideString& item)
{
    TLockedWhile<TIKXFields> guard(*this);
    Delete(FindItemLocked(item));
}

IKXFields TIKXFields::Clone()
{
    auto copy = std::make_shared<TIKXFields>();
    // The copy has no parents and must accept data before Add, or every field would be dropped;
    // its add index is 0, so the order is kept.
    copy->AcceptData();
    TLockedWhile<TIKXFields> guard(*this);
    for (const Item& f : fItems)
        copy->Add(f.item, f.content);
    return copy;
}

void TIKXFields::SetAddIndex(int addIndex)
{
    // Takes the mutex directly, not through Lock, so no update of the parent report is begun.
    std::lock_guard lock(fSection);
    fAddIndex = addIndex;
}

int TIKXFields::AddIndex()
{
    std::lock_guard lock(fSection);
    return fAddIndex;
}

void TIKXFields::Modified()
{
    // Runs with fSection held by the caller. Fields (a,1) and (b,2) are stored as "a=1|b=2": each
    // pair gets a leading '|', and the first one is cut off.
    if (TIKXSettings* settings = fMesParent.load()) {
        WideString s;
        for (const Item& f : fItems)
            s += u'|' + EscapeListValue(f.item) + u'=' + EscapeListValue(f.content);
        settings->StoreListKey("AddFields", s.empty() ? s : s.substr(1));
    }
    if (TIKXException* report = fExcParent.load())
        report->SetModified();
}

IKXFields CreateFieldList() { return std::make_shared<TIKXFields>(); }

// ---- attachment list ----

bool TIKXAttachments::GetItem(int index, WideString& originalFile, WideString& sendAsFileName,
                              WideString& zipFile, WideString& fieldName)
{
    std::lock_guard lock(fSection);
    if (index < 0 || index >= int(fItems.size()))
        return false;
    const TAttachmentItem& a = fItems[size_t(index)];
    originalFile = a.orgFile;
    sendAsFileName = a.sendAs;
    zipFile = a.zip;
    fieldName = a.field;
    return true;
}

void TIKXAttachments::Add(const WideString& originalFile, const WideString& sendAsFileName,
                          const WideString& zipFile, const WideString& fieldName)
{
    // An empty source path adds nothing. Without a send-as name, the file name of the path is
    // used. Without a field name, the send-as name minus its last extension is used
    // ("trace.tar.gz" -> "trace.tar"), or the whole name if it has no dot.
    if (originalFile.empty())
        return;
    const WideString sendAs = sendAsFileName.empty() ? FileNameOfPath(originalFile) : sendAsFileName;
    WideString field = fieldName;
    if (field.empty()) {
        const size_t dot = sendAs.rfind(u'.');
        field = dot == WideString::npos ? sendAs : sendAs.substr(0, dot);
    }
    {
        std::lock_guard lock(fSection);
        GrowWhenFull(fItems);
        // Duplicates are not checked, so one file may be listed more than once.
        fItems.push_back({originalFile, sendAs, zipFile, field});
        fItemCount.store(int(fItems.size()));
    }
    Modified();
}

bool TIKXAttachments::Delete(const WideString& originalFile)
{
    {
        std::lock_guard lock(fSection);
        // Removes only the first entry whose source path matches without regard to case; false
        // when none does.
        auto it = std::find_if(fItems.begin(), fItems.end(), [&](const TAttachmentItem& a) {
            return EqualsNoCaseW(a.orgFile, originalFile);
        });
        if (it == fItems.end())
            return false;
        fItems.erase(it);
        fItemCount.store(int(fItems.size()));
    }
    Modified();
    return true;
}

void TIKXAttachments::Clear()
{
    {
        std::lock_guard lock(fSection);
        // An empty list is left alone and nothing is written back.
        if (fItems.empty())
            return;
        fItems = {};
        fItemCount.store(0);
    }
    Modified();
}

IKXAttachments TIKXAttachments::Clone()
{
    // The copy has no parent, so its Adds write nothing to settings.
    auto copy = std::make_shared<TIKXAttachments>();
    std::lock_guard lock(fSection);
    for (const TAttachmentItem& a : fItems)
        copy->Add(a.orgFile, a.sendAs, a.zip, a.field);
    return copy;
}

void TIKXAttachments::Modified()
{
    TIKXSettings* settings = fParent.load();
    if (!settings)
        return;
    std::lock_guard lock(fSection);
    // Each attachment's four values are joined by '>' and attachments by '|', e.g.
    // "a.log>a.log>>a" for one without a zip file.
    WideString s;
    for (const TAttachmentItem& a : fItems)
        s += u'|' + EscapeListValue(a.orgFile) + u'>' + EscapeListValue(a.sendAs) + u'>' +
             EscapeListValue(a.zip) + u'>' + EscapeListValue(a.field);
    settings->StoreListKey("AddAttachs", s.empty() ? s : s.substr(1));
}

IKXAttachments CreateAttachmentList() { return std::make_shared<TIKXAttachments>(); }

} // namespace krl
