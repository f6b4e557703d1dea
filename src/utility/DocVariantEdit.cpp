// Documents edited: values added, updated and deleted, members sorted, documents
// reduced to some of their members.
#include "utility/DocVariant.h"
#include "utility/ArrayRoutines.h"
#include "utility/FormatUTF8.h"
#include "utility/ItemCompare.h"
#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/QulException.h"
#include "utility/TextCompare.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace qul {

namespace {

// Returns the value as given when the caller marks it owned; otherwise the result is a fresh
// variant filled by AssignVariantValue, which is what the document then stores.
TVariant DocValueCopy(const TVariant& value, bool valueOwned)
{
    if (valueOwned)
        return value;
    TVariant copy;
    AssignVariantValue(value, copy);
    return copy;
}

// An argument as a value to store: as it converts with dvoValueCopiedByReference,
// else copied by value (it is a copy already, so only UTF-16 texts change).
TVariant DocArgumentValue(const TVarRec& arg, uint16_t options)
{
    // ArgumentToVariant fills the variant first, so the options decide only whether a UTF-16 text
    // takes the extra pass through DocValueCopy.
    TVariant value;
    ArgumentToVariant(arg, value);
    if (!(options & dvoValueCopiedByReference) && (value.VType() == varOleStr || value.VType() == varUString))
        return DocValueCopy(value, false);
    return value;
}

} // namespace

// The prefix is cut to MaxNamePrefix characters first, so a longer prefix matches by its head
// only. A name shorter than the cut prefix never matches, and the head of the name is compared
// through SameIdentifier.
bool TDocVariantData::NameStartsWith(std::string_view name, std::string_view prefix)
{
    prefix = prefix.substr(0, MaxNamePrefix);
    return name.size() >= prefix.size() && SameIdentifier(name.substr(0, prefix.size()), prefix);
}

int TDocVariantData::AddValue(std::string_view name, const TVariant& value, bool valueOwned)
{
    // The lookup runs only with dvoCheckForDuplicatedNames. Without that option, a repeated name
    // is stored as another member.
    if ((VOptions & dvoCheckForDuplicatedNames) && GetValueIndex(name) >= 0)
        throw EDocVariant(FormatUTF8("AddValue: Duplicated [%] name", {name}));
    // StoreNew with true makes a named member; its return value is the new member's index.
    return StoreNew(name, true, DocValueCopy(value, valueOwned));
}

int TDocVariantData::AddValueFromText(std::string_view name, std::string_view text, bool update, bool allowDouble)
{
    // An empty name stores nothing and returns -1.
    if (name.empty())
        return -1;
    // With update, an existing member is found here and overwritten in place below. When the name
    // is absent, it is stored as a new member. Without update, the name is looked up only for the
    // duplicate check.
    int i = update ? GetValueIndex(name) : -1;
    if (!update && (VOptions & dvoCheckForDuplicatedNames) && GetValueIndex(name) >= 0)
        throw EDocVariant(FormatUTF8("AddValueFromText: Duplicated [%] name", {name}));
    TVariant value;
    // Text that NumericTextToVariant accepts is stored as a number, with floating values only when
    // allowDouble is set; any other text is stored as UTF-8 text.
    if (!NumericTextToVariant(text, value, allowDouble))
        value = TVariant::UTF8(text);
    if (i < 0)
        i = StoreNew(name, true, std::move(value));
    else
        StoreAt(i, std::move(value));
    // Either the new member's index or the index of the member that was overwritten.
    return i;
}

int TDocVariantData::AddItem(const TVariant& value)
{
    // An unnamed item. Its value always goes through the non-owned copy.
    return StoreNew({}, false, DocValueCopy(value, false));
}

int TDocVariantData::AddItemFromText(std::string_view text, bool allowDouble)
{
    TVariant value;
    if (!NumericTextToVariant(text, value, allowDouble))
        value = TVariant::UTF8(text);
    // Same parsing as AddValueFromText, without a name: numeric text becomes a number, anything
    // else stays text.
    return StoreNew({}, false, std::move(value));
}

int TDocVariantData::AddItemText(std::string_view text)
{
    // No numeric detection here: the text "42" is stored as text, not as a number.
    return StoreNew({}, false, TVariant::UTF8(text));
}

int TDocVariantData::AddOrUpdateValue(std::string_view name, const TVariant& value, bool* wasAdded,
                                      bool onlyAddMissing)
{
    // Named members are refused on arrays; objects and documents of any other kind go on.
    if (Kind() == TDocVariantKind::dvArray)
        throw EDocVariant(FormatUTF8("AddOrUpdateValue(\"%\") on an array", {name}));
    const int i = GetValueIndex(name);
    // Set before either branch: true exactly when the name was absent.
    if (wasAdded)
        *wasAdded = i < 0;
    // A missing name goes through AddValue. Its duplicate check cannot fire here because the
    // lookup just failed.
    if (i < 0)
        return AddValue(name, value);
    // With onlyAddMissing, the existing value is kept but its index is still returned.
    if (!onlyAddMissing)
        StoreAt(i, DocValueCopy(value, false));
    return i;
}

void TDocVariantData::AddNameValues(TVarRecs pairs)
{
    // An odd argument count, or an array document, adds nothing. For example, three arguments are
    // ignored as a whole rather than in part.
    if (pairs.size() % 2 != 0 || Kind() == TDocVariantKind::dvArray)
        return;
    // All arguments are converted before any is stored: one may point into this document.
    std::vector<std::pair<std::string, TVariant>> members;
    members.reserve(pairs.size() / 2);
    for (size_t i = 0; i < pairs.size(); i += 2)
        members.emplace_back(ArgumentToUTF8(pairs[i]), DocArgumentValue(pairs[i + 1], VOptions));
    // One reservation covers every member about to be stored.
    VValue.reserve(size_t(VCount) + members.size());
    for (auto& [name, value] : members)
        StoreNew(name, true, std::move(value));
}

void TDocVariantData::AddItems(TVarRecs items)
{
    std::vector<TVariant> values;
    values.reserve(items.size());
    // Conversion finishes for all items before any is stored, as in AddNameValues.
    for (const TVarRec& item : items)
        values.push_back(DocArgumentValue(item, VOptions));
    VValue.reserve(size_t(VCount) + values.size());
    for (TVariant& value : values)
        StoreNew({}, false, std::move(value));
}

void TDocVariantData::AddOrUpdateNameValues(TVarRecs pairs)
{
    // Arrays are left untouched.
    if (Kind() == TDocVariantKind::dvArray)
        return;
    // Pairs are handled one at a time. With an odd count, the last name gets an empty variant: (a,
    // 1, b) sets a to 1 and b to an empty value.
    for (size_t i = 0; i < pairs.size(); i += 2) {
        TVariant value;
        if (i + 1 < pairs.size())
            ArgumentToVariant(pairs[i + 1], value);
        // Existing names are updated and new ones added, each through AddOrUpdateValue.
        AddOrUpdateValue(ArgumentToUTF8(pairs[i]), value);
    }
}

bool TDocVariantData::Delete(int index)
{
    // The unsigned cast turns a negative index into a huge one, so one test rejects both -1 and
    // anything at or past VCount.
    if (unsigned(index) >= unsigned(VCount))
        return false;
    // The erase shifts later values down, and emplace_back restores the vector's length. The freed
    // slot ends up empty at the end, and only VCount shrinks.
    VValue.erase(VValue.begin() + index);
    VValue.emplace_back();
    // Names exist only when the document has them; they move the same way, so names and values
    // stay paired by index.
    if (!VName.empty()) {
        VName.erase(VName.begin() + index);
        VName.emplace_back();
    }
    --VCount;
    return true;
}

bool TDocVariantData::DeleteByProp(std::string_view propName, std::string_view propValue, bool caseSensitive)
{
    // Any index out of range from the search, such as -1, makes Delete return false without
    // changing anything.
    return Delete(SearchItemByProp(propName, propValue, caseSensitive));
}

int TDocVariantData::DeleteByValue(const TVariant& searched, bool caseInsensitive)
{
    // The value may be one of this document's own, which Delete overwrites.
    TVariant value;
    AssignVariantReference(searched, value);
    int n = 0;
    // Walks backwards so that each deletion shifts only items already visited.
    for (int i = VCount - 1; i >= 0; --i) {
        const TVariant& v = VValue[size_t(i)];
        // An empty or null search value matches every empty or null item. Any other value matches
        // when VariantCompare gives 0, with case handling as requested.
        const bool match = value.IsEmptyOrNull() ? v.IsEmptyOrNull() : VariantCompare(v, value, caseInsensitive) == 0;
        if (match && Delete(i))
            ++n;
    }
    return n;
}

int TDocVariantData::DeleteByStartName(std::string_view prefix)
{
    // Only objects have names to match; every other kind returns 0.
    if (Kind() != TDocVariantKind::dvObject)
        return 0;
    // A copy: the prefix may be one of the names Delete moves.
    const std::string start = UpperCaseCopy(prefix.substr(0, MaxNamePrefix));
    int n = 0;
    // Backwards for the same reason as DeleteByValue; the result counts the members removed.
    for (int i = VCount - 1; i >= 0; --i)
        if (NameStartsWith(VName[size_t(i)].Str(), start) && Delete(i))
            ++n;
    return n;
}

// ---- ordering

namespace {

// Reorders the first count names (when present) and values by `order`.
void Permute(TDocVariantData& d, const std::vector<int>& order)
{
    // Items moved out of arrays another copy shares would be lost to it.
    d.VValue.Own();
    // Array documents have no names, so only their values are reordered.
    if (!d.VName.empty())
        d.VName.Own();
    std::vector<TVariant> values;
    std::vector<TDocName> names;
    // Slot k of the result receives old item order[k]: with order {2,0,1}, the first slot gets old
    // item 2.
    for (int i : order) {
        values.push_back(std::move(d.VValue[size_t(i)]));
        if (!d.VName.empty())
            names.push_back(std::move(d.VName[size_t(i)]));
    }
    // Written back into the first order.size() slots; any spare slots past the count stay where
    // they are.
    std::move(values.begin(), values.end(), d.VValue.begin());
    std::move(names.begin(), names.end(), d.VName.begin());
}

// Identity order: Indexes(3) gives {0,1,2}, which stable_sort then rearranges.
std::vector<int> Indexes(int count)
{
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

void TDocVariantData::SortByName(TDocNameCompare compare)
{
    // Only non-empty objects are sorted.
    if (Kind() != TDocVariantKind::dvObject || VCount == 0)
        return;
    // A null comparison falls back to StrICompA.
    if (!compare)
        compare = StrICompA;
    auto order = Indexes(VCount);
    // Sorting indexes rather than entries keeps names and values together. The stable sort also
    // keeps members with equal names in their current order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(VName[size_t(a)].Str(), VName[size_t(b)].Str()) < 0; });
    Permute(*this, order);
}

void TDocVariantData::SortByValue(TDocValueCompare compare)
{
    // No kind check here: objects are sorted by value as well, and their names follow their values
    // through Permute.
    if (!compare)
        compare = CompareVariantItems;
    auto order = Indexes(VCount);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(&VValue[size_t(a)], &VValue[size_t(b)]) < 0; });
    Permute(*this, order);
}

void TDocVariantData::SortArrayByField(std::string_view propName, TDocValueCompare compare, bool ascending,
                                       TDocNameCompare nameCompare)
{
    if (Kind() != TDocVariantKind::dvArray || VCount == 0)
        return;
    if (!compare)
        compare = CompareVariantItems;
    // The keys are gathered once, before sorting. An item without the field, or one DocVariantSafe
    // yields no field for, sorts under a Null key.
    std::vector<TVariant> keys;
    for (int i = 0; i < VCount; ++i) {
        const TVariant* found = DocVariantSafe(VValue[size_t(i)]).GetVarData(propName, nameCompare);
        keys.push_back(found ? *found : TVariant::Null());
    }
    auto order = Indexes(VCount);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compare(&keys[size_t(a)], &keys[size_t(b)]);
        // Descending flips the test. Keys 3, 1, 2 give order {1,2,0} ascending and {0,2,1}
        // descending.
        return ascending ? c < 0 : c > 0;
    });
    Permute(*this, order);
}

void TDocVariantData::Reverse()
{
    // Spare empty slots past VCount are dropped first; otherwise the reversal would bring them to
    // the front.
    VValue.resize(size_t(VCount));
    std::reverse(VValue.begin(), VValue.end());
    if (!VName.empty()) {
        VName.resize(size_t(VCount));
        std::reverse(VName.begin(), VName.end());
    }
}

// ---- reducing

void TDocVariantData::Reduce(const std::vector<std::string>& names, bool caseSensitive, TDocVariantData& result,
                             bool skipVoid) const
{
    // Documents built by code may nest deeper than the stack allows.
    const json_detail::TJSONNesting level;
    // Too deep a nesting throws instead of recursing further.
    if (!level.Ok())
        throw EQulException(FormatUTF8("JSON nesting deeper than % levels", {JSON_MAX_DEPTH}));
    // Built aside: the result may be this document or one it holds.
    TDocVariantData built;
    built.InitFast();
    if (Kind() == TDocVariantKind::dvObject) {
        // The result follows the order of `names`, not the document's order. Each name takes only
        // its first matching member, because of the break.
        for (const std::string& name : names)
            for (int i = 0; i < VCount; ++i) {
                const std::string& n = VName[size_t(i)];
                if (caseSensitive ? n == name : SameIdentifier(n, name)) {
                    // A void value is skipped, but the loop still stops at the member it belongs
                    // to.
                    if (!(skipVoid && IsVoidVariant(VValue[size_t(i)])))
                        built.AddValue(n, VValue[size_t(i)]);
                    break;
                }
            }
    } else if (Kind() == TDocVariantKind::dvArray) {
        for (int i = 0; i < VCount; ++i) {
            // Only items that are documents are reduced, recursively, with the same names; any
            // other item is skipped.
            const TDocVariantData* item = VValue[size_t(i)].DocPtr();
            if (!item)
                continue;
            TDocVariantData reduced;
            item->Reduce(names, caseSensitive, reduced, skipVoid);
            // Only reductions that are objects are kept in the result array.
            if (reduced.Kind() == TDocVariantKind::dvObject)
                built.AddItem(TVariant::Doc(std::move(reduced)));
        }
    }
    // The result is replaced only after it is complete.
    result = std::move(built);
}

void TDocVariantData::ReduceAsArray(std::string_view propName, TDocVariantData& result,
                                    const std::function<bool(const TDocVariantData& item)>& onItem) const
{
    // Built aside: the result may be this document or one it holds.
    TDocVariantData built;
    built.InitFast();
    // For any document that is not an array, the result is the empty document built above.
    if (Kind() == TDocVariantKind::dvArray)
        for (int i = 0; i < VCount; ++i) {
            const TDocVariantData& item = DocVariantSafe(VValue[size_t(i)]);
            const TVariant* value = item.GetVarData(propName);
            // Items without propName are skipped and never passed to the handler.
            if (!value)
                continue;
            // The value as judged: the handler may change the document.
            const TVariant judged = *value;
            // An empty handler keeps every found value; otherwise the handler sees the whole item.
            if (!onItem || onItem(item))
                built.AddItem(judged);
        }
    result = std::move(built);
}

void TDocVariantData::ReduceAsArray(std::string_view propName, TDocVariantData& result,
                                    const std::function<bool(const TVariant& value)>& onValue) const
{
    // Built aside: the result may be this document or one it holds.
    TDocVariantData built;
    built.InitFast();
    if (Kind() == TDocVariantKind::dvArray)
        for (int i = 0; i < VCount; ++i) {
            const TVariant* value = DocVariantSafe(VValue[size_t(i)]).GetVarData(propName);
            if (!value)
                continue;
            // The value as judged: the handler may change the document.
            const TVariant judged = *value;
            // This handler judges the copied value itself, not the item it came from.
            if (!onValue || onValue(judged))
                built.AddItem(judged);
        }
    result = std::move(built);
}

} // namespace qul
