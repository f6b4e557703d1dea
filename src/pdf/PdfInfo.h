#pragma once
// Typed access to the information dictionary, the catalog, destinations and the
// outline tree. The wrapped dictionaries belong to the cross-reference table;
// the wrappers, destinations and outline entries to the document.

#include "pdf/PdfObjects.h"

#include <set>
#include <string>

namespace qpdf {

class TPdfDocument;
class TPdfPage;

class TPdfDictionaryWrapper {
public:
    virtual ~TPdfDictionaryWrapper() = default;
    TPdfDictionary* Data() const { return FData; }
    // Also marks the dictionary to be saved at the end of a direct save.
    void SetData(TPdfDictionary* data);

protected:
    TPdfDictionary* FData = nullptr;
};

// Dates are UTC; they are written "D:YYYYMMDDHHmmSSZ".
class TPdfInfo : public TPdfDictionaryWrapper {
public:
    std::u16string Author() const { return FData->PdfTextStringValueByName("Author"); }
    void SetAuthor(std::u16string_view v) { FData->AddItemTextString("Author", v); }
    std::u16string Creator() const { return FData->PdfTextStringValueByName("Creator"); }
    void SetCreator(std::u16string_view v) { FData->AddItemTextString("Creator", v); }
    std::u16string Title() const { return FData->PdfTextStringValueByName("Title"); }
    void SetTitle(std::u16string_view v) { FData->AddItemTextString("Title", v); }
    std::u16string Subject() const { return FData->PdfTextStringValueByName("Subject"); }
    void SetSubject(std::u16string_view v) { FData->AddItemTextString("Subject", v); }
    std::u16string Keywords() const { return FData->PdfTextStringValueByName("Keywords"); }
    void SetKeywords(std::u16string_view v) { FData->AddItemTextString("Keywords", v); }
    // 0 when absent or not a valid date.
    qul::TDateTime CreationDate() const { return ReadDate("CreationDate"); }
    void SetCreationDate(qul::TDateTime v) { WriteDate("CreationDate", v); }
    qul::TDateTime ModDate() const { return ReadDate("ModDate"); }
    void SetModDate(qul::TDateTime v) { WriteDate("ModDate", v); }

    static std::string PdfDateText(qul::TDateTime v);
    static qul::TDateTime ParsePdfDate(std::string_view text);

private:
    qul::TDateTime ReadDate(std::string_view key) const;
    void WriteDate(std::string_view key, qul::TDateTime v);
};

enum class TPdfPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TPdfPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum class TPdfViewerPreference { vpHideToolbar, vpHideMenubar, vpHideWindowUI, vpFitWindow, vpCenterWindow,
                                  vpEnforcePrintScaling };
using TPdfViewerPreferences = std::set<TPdfViewerPreference>;
enum class TPdfDestinationType { dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV };

class TPdfDestination;

class TPdfCatalog : public TPdfDictionaryWrapper {
public:
    explicit TPdfCatalog(TPdfDocument* owner) : FOwner(owner) {}
    TPdfPageLayout PageLayout() const;
    void SetPageLayout(TPdfPageLayout v);
    TPdfPageMode PageMode() const;
    void SetPageMode(TPdfPageMode v);
    void SetNonFullScreenPageMode(TPdfPageMode v);
    // Adds the chosen preferences, removes the others; PrintScaling makes the file PDF 1.6.
    void SetViewerPreference(const TPdfViewerPreferences& v);
    TPdfDestination* OpenAction() const { return FOpenAction; }
    void SetOpenAction(TPdfDestination* v) { FOpenAction = v; }
    TPdfDictionary* Pages() const;
    void SetPages(TPdfDictionary* v);
    // Called when a save begins.
    void StoreOpenAction();

private:
    TPdfDestination* FOpenAction = nullptr;
    TPdfDocument* FOwner;
};

// A page and a view of it.
class TPdfDestination {
public:
    explicit TPdfDestination(TPdfDocument* aPdfDoc);
    TPdfDocument* Doc() const { return FDoc; }
    TPdfDestinationType DestinationType() const { return FType; }
    void SetDestinationType(TPdfDestinationType v) { FType = v; }
    int Left() const { return FValues[0]; }
    int Top() const { return FValues[1]; }
    int Right() const { return FValues[2]; }
    int Bottom() const { return FValues[3]; }
    // Negative values are stored as -1.
    void SetLeft(int v) { FValues[0] = v < 0 ? -1 : v; }
    void SetTop(int v) { FValues[1] = v < 0 ? -1 : v; }
    void SetRight(int v) { FValues[2] = v < 0 ? -1 : v; }
    void SetBottom(int v) { FValues[3] = v < 0 ? -1 : v; }
    double Zoom() const { return FZoom; }
    // 0..10, else EPdfInvalidValue.
    void SetZoom(double v);
    int PageWidth() const;
    int PageHeight() const;
    // A new direct array "[page /Type …]".
    TPdfArray* GetValue() const;

private:
    TPdfDocument* FDoc;
    TPdfPage* FPage;
    TPdfDestinationType FType = TPdfDestinationType::dtXYZ;
    int FValues[4] = {0, 0, 0, 0};
    double FZoom = 1;
};

class TPdfOutlineEntry : public TPdfDictionaryWrapper {
public:
    // A child of aParent; with topPosition >= 0 a destination on the current page.
    TPdfOutlineEntry(TPdfOutlineEntry* aParent, int topPosition);
    TPdfOutlineEntry* Parent() const { return FParent; }
    TPdfOutlineEntry* Next() const { return FNext; }
    TPdfOutlineEntry* Prev() const { return FPrev; }
    TPdfOutlineEntry* First() const { return FFirst; }
    TPdfOutlineEntry* Last() const { return FLast; }
    TPdfDestination* Dest() const { return FDest; }
    void SetDest(TPdfDestination* v) { FDest = v; }
    TPdfDocument* Doc() const { return FDoc; }
    const std::u16string& Title() const { return FTitle; }
    void SetTitle(std::u16string v) { FTitle = std::move(v); }
    bool Opened() const { return FOpened; }
    void SetOpened(bool v) { FOpened = v; }
    int Level() const { return FLevel; }
    void SetLevel(int v) { FLevel = v; }
    // Number of all descendants.
    int Count() const { return FCount; }
    // Entries a viewer shows below this one when it is open.
    int VisibleCount() const;
    TPdfOutlineEntry* AddChild(int topPosition = -1);
    // Writes the entries of this entry and of its following siblings and children.
    virtual void Save();

protected:
    explicit TPdfOutlineEntry(TPdfDocument* doc); // the root
    TPdfOutlineEntry* FParent = nullptr;
    TPdfOutlineEntry* FNext = nullptr;
    TPdfOutlineEntry* FPrev = nullptr;
    TPdfOutlineEntry* FFirst = nullptr;
    TPdfOutlineEntry* FLast = nullptr;
    TPdfDestination* FDest = nullptr;
    TPdfDocument* FDoc;
    std::u16string FTitle;
    bool FOpened = false;
    int FCount = 0;
    int FLevel = 0;
};

class TPdfOutlineRoot : public TPdfOutlineEntry {
public:
    explicit TPdfOutlineRoot(TPdfDocument* aDoc);
    void Save() override;
};

} // namespace qpdf
