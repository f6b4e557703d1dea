/*
 * Keeps one shared, read-only copy of each distinct non-empty text. The copies are spread over a
 * power-of-two number of slots, and each slot is a hash map with its own mutex. Unique picks a
 * slot by masking the text's hash with fPoolLast, so texts that land in different slots never wait
 * on the same lock. Every UniqueVariant overload ends in Unique. Clean, Clear and Count walk the
 * slots and lock one slot at a time, so Count adds up separate snapshots of each slot rather than
 * one atomic total.
 */
#include "utility/Interning.h"

#include "utility/QulException.h"
#include "utility/Utf8.h"

namespace qul {

TRawUTF8Interning::TRawUTF8Interning(int hashTables)
{
    // n & (n - 1) is zero only for powers of two (8 & 7 = 0, but 6 & 5 = 4), and that is what lets
    // fPoolLast work as a bit mask.
    if (hashTables < 1 || hashTables > 512 || (hashTables & (hashTables - 1)) != 0)
        throw EQulException::CreateUTF8("%.Create(%) not allowed: should be a power of 2",
                                        {ClassName(), hashTables});
    for (int i = 0; i < hashTables; ++i)
        fPool.push_back(std::make_unique<Slot>());
    // With 4 slots, fPoolLast is 3 and hash & 3 picks a slot from 0 to 3.
    fPoolLast = size_t(hashTables - 1);
}

TSharedText TRawUTF8Interning::Unique(std::string_view text)
{
    if (text.empty())
        return nullptr;
    Slot& slot = *fPool[std::hash<std::string_view>{}(text) & fPoolLast];
    std::lock_guard guard(slot.Safe);
    if (auto it = slot.Values.find(text); it != slot.Values.end())
        return it->second;
    // On a miss, the text is copied once and the same pointer is both stored and returned, so
    // later calls with equal text get this same object.
    auto copy = std::make_shared<const std::string>(text);
    // The key views the stored copy, which lives as long as the entry.
    slot.Values.emplace(std::string_view(*copy), copy);
    return copy;
}

void TRawUTF8Interning::UniqueVariant(TVariant& result, std::string_view text)
{
    if (TSharedText shared = Unique(text))
        result = TVariant::SharedUTF8(std::move(shared));
    else
        result = TVariant::UTF8({});
}

void TRawUTF8Interning::UniqueVariantString(TVariant& result, std::u16string_view text)
{
    UniqueVariant(result, UnicodeToUTF8(text));
}

void TRawUTF8Interning::UniqueVariant(TVariant& result, const char* text, int textLen, bool allowVarDouble)
{
    const std::string_view t(text ? text : "", text && textLen > 0 ? size_t(textLen) : 0);
    if (!NumericTextToVariant(t, result, allowVarDouble))
        UniqueVariant(result, t);
}

void TRawUTF8Interning::UniqueVariant(TVariant& result)
{
    if (result.VType() == varString && !result.Text().empty())
        UniqueVariant(result, std::string_view(result.Text()));
}

int TRawUTF8Interning::Clean(long maxRefCount)
{
    int removed = 0;
    for (auto& slot : fPool) {
        std::lock_guard guard(slot->Safe);
        for (auto it = slot->Values.begin(); it != slot->Values.end();) {
            // use_count includes the pool's own pointer, so the default maxRefCount of 1 removes
            // only texts that no caller still holds.
            if (it->second.use_count() <= maxRefCount) {
                it = slot->Values.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
    }
    return removed;
}

void TRawUTF8Interning::Clear()
{
    for (auto& slot : fPool) {
        std::lock_guard guard(slot->Safe);
        slot->Values.clear();
    }
}

int TRawUTF8Interning::Count() const
{
    int count = 0;
    for (const auto& slot : fPool) {
        std::lock_guard guard(slot->Safe);
        count += int(slot->Values.size());
    }
    return count;
}

} // namespace qul
