// Annotations, links, bookmarks, outlines and optional content of TPdfDocument.
#include "pdf/PdfDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qpdf {

namespace {
// Message of the exception raised when there is no current page to annotate or bookmark.
constexpr const char* kAnnotatedDocumentIsNull = "TPdfDocument.Document is null";

// A whole-number page position as int: NaN gives 0, values beyond int's range its ends.
int PositionToInt(double v)
{
    // NaN compares false with everything, so it is caught here; std::clamp would hand it back
    // unchanged.
    if (std::isnan(v))
        return 0;
    // Example: 3e10 clamps to 2147483647 before the cast, so the conversion stays in range.
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
} // namespace

// Adds a link or text annotation to the current page's Annots array, which is created on first
// use, and returns it; any subtype other than a link becomes Text.
TPdfDictionary* TPdfDocument::CreateAnnotation(TPdfAnnotationSubType aType, const TPdfRect& aRect,
                                               TPdfAnnotationBorder borderStyle, float borderWidth)
{
    if (!fCurrentPage)
        throw EPdfInvalidOperation(kAnnotatedDocumentIsNull);
    auto* annot = new TPdfDictionary(FXref.get());
    FXref->AddObject(annot);
    annot->SetSaveAtTheEnd(true);
    annot->AddItem("Type", std::string_view("Annot"));
    annot->AddItem("Subtype", std::string_view(aType == TPdfAnnotationSubType::asLink ? "Link" : "Text"));
    // Flag 4 is the Print bit, so the annotation is printed with the page.
    annot->AddItem("F", 4);
    // A BS dictionary is written only when the style or width differ from a solid border of width
    // 1, and it holds only the entries that differ.
    if (borderStyle != TPdfAnnotationBorder::abSolid || borderWidth != 1) {
        auto* bs = new TPdfDictionary(FXref.get());
        // Indexed by the border style's ordinal; entry 0 is never read, since a solid style writes
        // no S.
        static constexpr const char* kStyles[] = {"", "D", "B", "I", "U"};
        if (borderStyle != TPdfAnnotationBorder::abSolid)
            bs->AddItem("S", std::string_view(kStyles[int(borderStyle)]));
        if (borderWidth != 1)
            bs->AddItem("W", new TPdfReal(borderWidth));
        annot->AddItem("BS", bs);
    }
    annot->AddItem("Rect", TPdfArray::CreateReals(FXref.get(), {aRect.Left, aRect.Top, aRect.Right, aRect.Bottom}));
    TPdfArray* annots = fCurrentPage->PdfArrayByName("Annots");
    if (!annots) {
        annots = new TPdfArray(FXref.get());
        fCurrentPage->AddItem("Annots", annots);
    }
    annots->AddItem(annot);
    return annot;
}

// Links to a named bookmark. When the bookmark exists its destination is set now; otherwise the
// link waits in fMissingBookmarks until CreateBookMark creates that name, so links may come before
// their targets.
TPdfDictionary* TPdfDocument::CreateLink(const TPdfRect& aRect, std::string_view aBookmarkName,
                                         TPdfAnnotationBorder borderStyle, float borderWidth)
{
    TPdfDictionary* link = CreateAnnotation(TPdfAnnotationSubType::asLink, aRect, borderStyle, borderWidth);
    const auto it = fBookMarks.find(std::string(aBookmarkName));
    if (it != fBookMarks.end())
        link->AddItem("Dest", it->second->GetValue());
    else
        fMissingBookmarks.emplace(std::string(aBookmarkName), link);
    return link;
}

TPdfDictionary* TPdfDocument::CreateHyperLink(const TPdfRect& aRect, std::string_view url,
                                              TPdfAnnotationBorder borderStyle, float borderWidth)
{
    TPdfDictionary* link = CreateAnnotation(TPdfAnnotationSubType::asLink, aRect, borderStyle, borderWidth);
    // The URI action is its own indirect object, saved at the end like the annotation.
    auto* action = new TPdfDictionary(FXref.get());
    FXref->AddObject(action);
    action->SetSaveAtTheEnd(true);
    action->AddItem("S", std::string_view("URI"));
    action->AddItemTextUTF8("URI", std::string(url));
    link->AddItem("A", action);
    return link;
}

TPdfDestination* TPdfDocument::CreateDestination()
{
    return Own(new TPdfDestination(this));
}

// Records a named destination at topPosition on the current page, with left 0 and zoom 0. An empty
// or already used name throws.
void TPdfDocument::CreateBookMark(double topPosition, std::string_view aBookmarkName)
{
    if (!fCurrentPage)
        throw EPdfInvalidOperation(kAnnotatedDocumentIsNull);
    const std::string name(aBookmarkName);
    if (name.empty() || fBookMarks.count(name))
        throw EPdfInvalidValue("Duplicated or void bookmark name \"" + name + "\"");
    TPdfDestination* dest = CreateDestination();
    dest->SetDestinationType(TPdfDestinationType::dtXYZ);
    dest->SetZoom(0);
    dest->SetLeft(0);
    // nearbyint rounds in the current rounding mode, to nearest by default: 12.7 gives 13 here,
    // while CreateOutline truncates it to 12.
    dest->SetTop(PositionToInt(std::nearbyint(topPosition)));
    fBookMarks[name] = dest;
    // Resolves each link made earlier for this name, then drops those entries so that none is
    // patched twice.
    auto [first, last] = fMissingBookmarks.equal_range(name);
    for (auto it = first; it != last; ++it)
        it->second->AddItem("Dest", dest->GetValue());
    fMissingBookmarks.erase(first, last);
}

// Returns null when there is no outline root. Entries come in document order, and the level sets
// where each one nests relative to the last entry.
TPdfOutlineEntry* TPdfDocument::CreateOutline(std::u16string_view title, int level, double topPosition)
{
    if (!FOutlineRoot)
        return nullptr;
    TPdfOutlineEntry* parent = fLastOutline ? fLastOutline : FOutlineRoot;
    // Climbs until an entry of lower level or one without a parent: after level 1 then level 2, a
    // new level 2 entry becomes a sibling of the last one, while a new level 1 entry climbs two
    // steps.
    while (parent->Level() >= level && parent->Parent())
        parent = parent->Parent();
    TPdfOutlineEntry* entry = parent->AddChild(PositionToInt(std::trunc(topPosition)));
    entry->SetTitle(std::u16string(title));
    entry->SetLevel(level);
    fLastOutline = entry;
    return entry;
}

// ---- optional content ---------------------------------------------------------

void TPdfDocument::CreateOptionalContentStructure()
{
    RequireFileFormat(TPdfFileFormat::pdf15);
    TPdfObjectMgr* mgr = FXref.get();
    // The default configuration D starts with every group on, plus empty OFF, Order and RBGroups
    // arrays for the group and radio group methods to fill.
    auto* d = new TPdfDictionary(mgr);
    d->AddItem("BaseState", std::string_view("ON"));
    d->AddItem("OFF", new TPdfArray(mgr));
    d->AddItem("Order", new TPdfArray(mgr));
    d->AddItem("ListMode", std::string_view("AllPages"));
    d->AddItem("RBGroups", new TPdfArray(mgr));
    auto* properties = new TPdfDictionary(mgr);
    properties->AddItem("D", d);
    properties->AddItem("OCGs", new TPdfArray(mgr));
    FRoot->Data()->AddItem("OCProperties", properties);
}

namespace {
// Finds `target` in the Order tree; appends `group` to the array after it (a new one when none).
bool InsertUnderParent(TPdfArray* order, TPdfObject* target, TPdfObject* group)
{
    for (int i = 0; i < order->ItemCount(); ++i) {
        TPdfObject* item = order->Items(i);
        if (item == target) {
            // The array right after the target holds its children; when the next item is not an
            // array, a new child array is inserted there.
            auto* next = dynamic_cast<TPdfArray*>(order->Items(i + 1));
            if (!next) {
                next = new TPdfArray(order->ObjectMgr());
                order->InsertItem(i + 1, next);
            }
            next->AddItem(group);
            return true;
        }
        // Searches nested arrays depth first and stops at the first match.
        if (auto* sub = dynamic_cast<TPdfArray*>(item); sub && InsertUnderParent(sub, target, group))
            return true;
    }
    return false;
}
} // namespace

// Returns null when optional content is off. Needs CreateOptionalContentStructure to have run,
// since OCProperties, D, Order, OFF and OCGs are read without checks.
TPdfOptionalContentGroup* TPdfDocument::CreateOptionalContentGroup(TPdfOptionalContentGroup* parent,
                                                                   std::u16string_view title, bool visible)
{
    if (!FUseOptionalContent)
        return nullptr;
    auto* group = new TPdfOptionalContentGroup(FXref.get());
    FXref->AddObject(group);
    group->AddItem("Type", std::string_view("OCG"));
    group->AddItemTextString("Name", title);
    TPdfDictionary* properties = FRoot->Data()->PdfDictionaryByName("OCProperties");
    TPdfDictionary* d = properties->PdfDictionaryByName("D");
    TPdfArray* order = d->PdfArrayByName("Order");
    if (!parent)
        order->AddItem(group);
    else
        InsertUnderParent(order, parent, group);
    if (!visible)
        d->PdfArrayByName("OFF")->AddItem(group);
    properties->PdfArrayByName("OCGs")->AddItem(group);
    return group;
}

void TPdfDocument::CreateOptionalContentRadioGroup(const std::vector<TPdfOptionalContentGroup*>& groups)
{
    if (!FUseOptionalContent)
        return;
    auto* radio = new TPdfArray(FXref.get());
    for (TPdfOptionalContentGroup* g : groups)
        if (g)
            radio->AddItem(g);
    // An empty radio set is deleted rather than added, so RBGroups never gets an empty array.
    if (radio->ItemCount() == 0) {
        delete radio;
        return;
    }
    FRoot->Data()->PdfDictionaryByName("OCProperties")->PdfDictionaryByName("D")->PdfArrayByName("RBGroups")->AddItem(radio);
}

} // namespace qpdf
