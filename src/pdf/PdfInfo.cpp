/*
 * Gives typed access to PDF dictionaries: info dates are turned into and out of
 * "D:YYYYMMDDHHmmSSZ" text, and catalog names are mapped to enum values through fixed tables whose
 * order follows the enums. Destinations become arrays, and outline entries form a tree that
 * AddChild builds and Save writes. Each wrapper works on the dictionary given to SetData. Outline
 * entries keep parent, first, last, previous and next pointers; Save writes them as references to
 * each entry's dictionary, walking siblings in a loop and children by recursion. A destination
 * takes the document's current page when it is built, so a page must exist by then.
 */
#include "pdf/PdfInfo.h"

#include "pdf/PdfDocument.h"

#include <cmath>
#include <cstdio>

namespace qpdf {

// Accessors such as Author or PageLayout use FData without a null check, so a dictionary must be
// set here before they are called.
void TPdfDictionaryWrapper::SetData(TPdfDictionary* data)
{
    FData = data;
    if (FData)
        FData->SetSaveAtTheEnd(true);
}

// ---- info -------------------------------------------------------------------

std::string TPdfInfo::PdfDateText(qul::TDateTime v)
{
    qul::TDecodedDate d;
    qul::TDecodedTime t;
    qul::DecodeDateTimeFast(v, d, t);
    char text[32];
    // The modulo keeps each field within its printed width, so the text is always 18 bytes with
    // the terminator and fits the buffer; for example, month 3 and day 5 print as "03" and "05".
    std::snprintf(text, sizeof text, "D:%04u%02u%02u%02u%02u%02uZ", d.Year % 10000u, d.Month % 100u, d.Day % 100u,
                  t.Hour % 100u, t.Minute % 100u, t.Second % 100u);
    return text;
}

qul::TDateTime TPdfInfo::ParsePdfDate(std::string_view text)
{
    // Sixteen characters are "D:" plus 14 digits. Anything after the seconds, such as "Z" or an
    // offset, is never read, so an offset is not applied. An empty or missing value fails here and
    // gives 0.
    if (text.size() < 16 || text.substr(0, 2) != "D:")
        return 0;
    int f[6];
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    std::size_t pos = 2;
    for (int i = 0; i < 6; ++i) {
        f[i] = 0;
        // Digits build up left to right within each field's width; a non-digit anywhere in the 14
        // positions returns 0.
        for (int k = 0; k < widths[i]; ++k, ++pos) {
            if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
                return 0;
            f[i] = f[i] * 10 + (text[pos] - '0');
        }
    }
    // February allows 29 here, and the leap test below rejects that day in other years: 1900 is
    // divisible by 100 but not by 400, so "D:19000229…" gives 0.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (f[0] % 4 == 0 && f[0] % 100 != 0) || f[0] % 400 == 0;
    if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > kDays[f[1] - 1] || (f[1] == 2 && f[2] == 29 && !leap) ||
        f[3] >= 24 || f[4] >= 60 || f[5] >= 60)
        return 0;
    return PdfEncodeDateTime(f[0], f[1], f[2], f[3], f[4], f[5]);
}

qul::TDateTime TPdfInfo::ReadDate(std::string_view key) const
{
    return ParsePdfDate(FData->PdfTextValueByName(key));
}

void TPdfInfo::WriteDate(std::string_view key, qul::TDateTime v)
{
    FData->AddItemText(key, PdfDateText(v));
}

// ---- catalog ----------------------------------------------------------------

namespace {
// Each table is indexed by the value of its enum (TPdfPageLayout, TPdfPageMode,
// TPdfViewerPreference, TPdfDestinationType), so its order must match the enum's declaration
// order.
constexpr const char* kLayouts[] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
constexpr const char* kModes[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
constexpr const char* kPreferences[] = {"HideToolbar", "HideMenubar", "HideWindowUI",
                                        "FitWindow",   "CenterWindow", "PrintScaling"};
constexpr const char* kDestinations[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

// An unknown or missing name gives 0, so a catalog without /PageLayout reads as plSinglePage and
// one without /PageMode reads as pmUseNone.
template <std::size_t N> int IndexOf(const char* const (&table)[N], const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == table[i])
            return int(i);
    return 0;
}
} // namespace

TPdfPageLayout TPdfCatalog::PageLayout() const
{
    return TPdfPageLayout(IndexOf(kLayouts, FData->PdfTextValueByName("PageLayout")));
}

void TPdfCatalog::SetPageLayout(TPdfPageLayout v)
{
    // int(v) indexes the table directly, so v must be one of the declared enumerators.
    FData->AddItem("PageLayout", std::string_view(kLayouts[int(v)]));
}

TPdfPageMode TPdfCatalog::PageMode() const
{
    return TPdfPageMode(IndexOf(kModes, FData->PdfTextValueByName("PageMode")));
}

void TPdfCatalog::SetPageMode(TPdfPageMode v)
{
    FData->AddItem("PageMode", std::string_view(kModes[int(v)]));
}

void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode v)
{
    TPdfDictionary* prefs = FData->PdfDictionaryByName("ViewerPreferences");
    if (!prefs) {
        prefs = new TPdfDictionary(FData->ObjectMgr());
        FData->AddItem("ViewerPreferences", prefs);
    }
    // Only these two modes are stored. Any other mode removes the key, although the
    // ViewerPreferences dictionary above is still created.
    if (v == TPdfPageMode::pmUseOutlines || v == TPdfPageMode::pmUseThumbs)
        prefs->AddItem("NonFullScreenPageMode", std::string_view(kModes[int(v)]));
    else
        prefs->RemoveItem("NonFullScreenPageMode");
}

void TPdfCatalog::SetViewerPreference(const TPdfViewerPreferences& v)
{
    TPdfDictionary* prefs = FData->PdfDictionaryByName("ViewerPreferences");
    // A dictionary is created only when some preference is chosen; with an empty set and no
    // dictionary, nothing is written.
    if (!prefs && !v.empty()) {
        prefs = new TPdfDictionary(FData->ObjectMgr());
        FData->AddItem("ViewerPreferences", prefs);
    }
    if (!prefs)
        return;
    // Six is the number of preference enumerators and kPreferences entries. PrintScaling is
    // written as the name /None, and the others as true.
    for (int i = 0; i < 6; ++i) {
        const auto pref = TPdfViewerPreference(i);
        if (!v.count(pref))
            prefs->RemoveItem(kPreferences[i]);
        else if (pref == TPdfViewerPreference::vpEnforcePrintScaling)
            prefs->AddItem(kPreferences[i], std::string_view("None"));
        else
            prefs->AddItem(kPreferences[i], new TPdfBoolean(true));
    }
    if (v.count(TPdfViewerPreference::vpEnforcePrintScaling)) {
        prefs->AddItem("Enforce", TPdfArray::CreateNames(FData->ObjectMgr(), {"PrintScaling"}));
        FOwner->RequireFileFormat(TPdfFileFormat::pdf16);
    } else {
        prefs->RemoveItem("Enforce");
    }
}

TPdfDictionary* TPdfCatalog::Pages() const
{
    TPdfDictionary* pages = FData->PdfDictionaryByName("Pages");
    if (!pages)
        throw EPdfInvalidOperation("GetPages");
    return pages;
}

void TPdfCatalog::SetPages(TPdfDictionary* v)
{
    // A null dictionary, or one whose /Type is not Pages, is silently ignored.
    if (v && v->TypeOf() == "Pages")
        FData->AddItem("Pages", v);
}

void TPdfCatalog::StoreOpenAction()
{
    // GetValue builds a new array from the destination's state at this moment, so changes made to
    // it after SetOpenAction still reach the file.
    if (FOpenAction)
        FData->AddItem("OpenAction", FOpenAction->GetValue());
    else
        FData->RemoveItem("OpenAction");
}

// ---- destinations -----------------------------------------------------------

TPdfDestination::TPdfDestination(TPdfDocument* aPdfDoc) : FDoc(aPdfDoc)
{
    if (!aPdfDoc)
        throw EPdfInvalidOperation("TPdfDestination");
    // The page is fixed here; moving to another page later does not change this destination.
    FPage = aPdfDoc->CurrentPage();
    if (!FPage)
        throw EPdfInvalidOperation("GetPage");
}

void TPdfDestination::SetZoom(double v)
{
    // NaN is checked explicitly because every comparison with NaN is false, so it would pass both
    // range checks.
    if (std::isnan(v) || v < 0)
        throw EPdfInvalidValue("Zoom<0");
    if (v > 10)
        throw EPdfInvalidValue("Zoom>10");
    FZoom = v;
}

int TPdfDestination::PageWidth() const { return FPage->PageWidth(); }
int TPdfDestination::PageHeight() const { return FPage->PageHeight(); }

TPdfArray* TPdfDestination::GetValue() const
{
    auto* result = new TPdfArray(FDoc->Xref());
    // The page is an indirect object, so the array stores a reference placeholder for it, written
    // as "n g R".
    result->AddItem(FPage);
    result->AddItem(new TPdfName(kDestinations[int(FType)]));
    auto number = [&](int v) { result->AddItem(new TPdfNumber(v)); };
    switch (FType) {
    case TPdfDestinationType::dtXYZ:
        number(Left());
        number(Top());
        result->AddItem(new TPdfReal(FZoom < 0 ? 0 : FZoom));
        break;
    case TPdfDestinationType::dtFitH:
    case TPdfDestinationType::dtFitBH: number(Top()); break;
    case TPdfDestinationType::dtFitV:
    case TPdfDestinationType::dtFitBV: number(Left()); break;
    case TPdfDestinationType::dtFitR:
        // FitR takes left, bottom, right, top in that order; a side stored as -1 (any negative
        // input) is written as null.
        for (const int v : {Left(), Bottom(), Right(), Top()})
            if (v < 0)
                result->AddItem(new TPdfNull);
            else
                number(v);
        break;
    // Fit and FitB carry no numbers after the type name.
    default: break;
    }
    return result;
}

// ---- outlines ---------------------------------------------------------------

TPdfOutlineEntry::TPdfOutlineEntry(TPdfDocument* doc) : FDoc(doc) {}

TPdfOutlineEntry::TPdfOutlineEntry(TPdfOutlineEntry* aParent, int topPosition)
{
    if (!aParent)
        throw EPdfInvalidValue("CreateEntry");
    FParent = aParent;
    FDoc = aParent->FDoc;
    // refused before anything is registered
    if (topPosition >= 0 && !FDoc->CurrentPage())
        throw EPdfInvalidOperation("TPdfDocument.Document is null");
    // The dictionary is registered only after the page check, so a refused entry leaves nothing in
    // the cross-reference table. With a position, the destination is XYZ at left 0, at that top,
    // with zoom 0.
    auto* dict = new TPdfDictionary(FDoc->Xref());
    FDoc->Xref()->AddObject(dict);
    SetData(dict);
    if (topPosition >= 0) {
        FDest = FDoc->CreateDestination();
        FDest->SetZoom(0);
        FDest->SetLeft(0);
        FDest->SetTop(topPosition);
    }
}

TPdfOutlineEntry* TPdfOutlineEntry::AddChild(int topPosition)
{
    // The document takes ownership. Every ancestor's count grows by one, keeping FCount equal to
    // the number of all descendants. The child is appended after the current last sibling.
    auto* child = FDoc->Own(new TPdfOutlineEntry(this, topPosition));
    for (TPdfOutlineEntry* e = this; e; e = e->FParent)
        ++e->FCount;
    if (FLast) {
        FLast->FNext = child;
        child->FPrev = FLast;
    } else {
        FFirst = child;
    }
    FLast = child;
    return child;
}

int TPdfOutlineEntry::VisibleCount() const
{
    int n = 0;
    // Each child counts once, plus its own visible entries when it is open. Two children, the
    // first open with three closed children, give 2 + 3 = 5.
    for (const TPdfOutlineEntry* c = FFirst; c; c = c->FNext)
        n += 1 + (c->FOpened ? c->VisibleCount() : 0);
    return n;
}

void TPdfOutlineEntry::Save()
{
    // This walks this entry and its following siblings in a loop, then recurses once per child
    // list. It needs FParent, which every entry made by the public constructor has.
    for (TPdfOutlineEntry* e = this; e; e = e->FNext) {
        TPdfDictionary* d = e->FData;
        d->AddItem("Parent", e->FParent->FData);
        const int visible = e->VisibleCount();
        // A closed entry with three visible descendants is written as Count -3, and an open one as
        // 3.
        d->AddItem("Count", e->FOpened ? visible : -visible);
        d->AddItemTextString("Title", e->FTitle);
        if (e->FDest)
            d->AddItem("Dest", e->FDest->GetValue());
        if (e->FFirst) {
            d->AddItem("First", e->FFirst->FData);
            d->AddItem("Last", e->FLast->FData);
            e->FFirst->Save();
        }
        if (e->FPrev)
            d->AddItem("Prev", e->FPrev->FData);
        if (e->FNext)
            d->AddItem("Next", e->FNext->FData);
    }
}

// The root has no parent, title or destination; it only registers a /Type /Outlines dictionary.
TPdfOutlineRoot::TPdfOutlineRoot(TPdfDocument* aDoc) : TPdfOutlineEntry(aDoc)
{
    FOpened = true;
    auto* dict = new TPdfDictionary(aDoc->Xref());
    aDoc->Xref()->AddObject(dict);
    dict->AddItem("Type", std::string_view("Outlines"));
    SetData(dict);
}

void TPdfOutlineRoot::Save()
{
    // The root's count is never negated, unlike the entries' counts.
    FData->AddItem("Count", VisibleCount());
    if (FFirst) {
        FData->AddItem("First", FFirst->Data());
        FData->AddItem("Last", FLast->Data());
        FFirst->Save();
    }
}

} // namespace qpdf
