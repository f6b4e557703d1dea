#pragma once
// Ordered, lockable lists of named text fields and of attachments. A field list
// may belong to a report (every change is a change of the report) or to a
// settings object (it writes itself back into its key after every change).

#include "crash/KrlStrings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace krl {

class TIKXException;
class TIKXSettings;

// List values written into one settings text: "|", "=", ">" and "%" of a value
// are written as "%7C", "%3D", "%3E" and "%25", so they survive the split.
WideString EscapeListValue(const WideString& value);
WideString UnescapeListValue(const WideString& text);

class TIKXFields : public std::enable_shared_from_this<TIKXFields> {
public:
    TIKXFields() = default;
    TIKXFields(const TIKXFields&) = delete;
    TIKXFields& operator=(const TIKXFields&) = delete;

    // Lock holds an update of the parent report for as long as the list is locked.
    void Lock();
    void Unlock();
    int GetItemCount() const { return fItemCount.load(); }
    WideString GetItem(int index);
    void SetItem(int index, const WideString& value);
    int FindItem(const WideString& item);
    WideString GetContent(const WideString& item);
    // Sets, adds (at the add index, else at the end) or, for an empty value, deletes.
    void SetContent(const WideString& item, const WideString& value);
    void Add(const WideString& item, const WideString& content) { SetContent(item, content); }
    void Insert(int index, const WideString& item, const WideString& content);
    void Delete(int index);
    void Delete(const WideString& item);
    std::shared_ptr<TIKXFields> Clone();

    void ClearExcParent() { fExcParent.store(nullptr); }
    void ClearMesParent() { fMesParent.store(nullptr); }
    void SetExcParent(TIKXException* parent) { fExcParent.store(parent); }
    void SetMesParent(TIKXSettings* parent) { fMesParent.store(parent); }
    void SetAddIndex(int addIndex);
    int AddIndex();
    void AcceptData() { fAcceptData.store(true); }

private:
    struct Item {
        WideString item;
        WideString content;
    };
    void Modified();
    int FindItemLocked(const WideString& item) const;

    std::atomic<TIKXException*> fExcParent{nullptr};
    std::atomic<TIKXSettings*> fMesParent{nullptr};
    std::atomic<int> fItemCount{0};
    std::vector<Item> fItems;
    int fAddIndex = 0;
    std::atomic<bool> fAcceptData{false};
    std::recursive_mutex fSection;
};
using IKXFields = std::shared_ptr<TIKXFields>;

struct TAttachmentItem {
    WideString orgFile;
    WideString sendAs;
    WideString zip;
    WideString field;
};

class TIKXAttachments {
public:
    TIKXAttachments() = default;
    TIKXAttachments(const TIKXAttachments&) = delete;
    TIKXAttachments& operator=(const TIKXAttachments&) = delete;

    void Lock() { fSection.lock(); }
    void Unlock() { fSection.unlock(); }
    int GetItemCount() const { return fItemCount.load(); }
    bool GetItem(int index, WideString& originalFile, WideString& sendAsFileName,
                 WideString& zipFile, WideString& fieldName);
    void Add(const WideString& originalFile, const WideString& sendAsFileName,
             const WideString& zipFile, const WideString& fieldName);
    bool Delete(const WideString& originalFile);
    void Clear();
    std::shared_ptr<TIKXAttachments> Clone();

    void SetParent(TIKXSettings* parent) { fParent.store(parent); }
    void ClearParent() { fParent.store(nullptr); }

private:
    void Modified();

    std::atomic<TIKXSettings*> fParent{nullptr};
    std::atomic<int> fItemCount{0};
    std::vector<TAttachmentItem> fItems;
    std::recursive_mutex fSection;
};
using IKXAttachments = std::shared_ptr<TIKXAttachments>;

IKXAttachments CreateAttachmentList();
IKXFields CreateFieldList();

} // namespace krl
