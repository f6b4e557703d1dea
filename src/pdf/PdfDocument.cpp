/*
 * Builds a PDF document in memory and writes it out. The constructor fills in default services,
 * loads the installed font family list and calls NewDoc, which sets up the cross-reference table,
 * trailer, catalog, info dictionary and root page tree. AddPage then adds pages to that tree and
 * points the canvas at each new page. Saving runs in order: SaveToStreamDirectBegin, any number of
 * SaveToStreamDirectPageFlush calls, then SaveToStreamDirectEnd. After a save, another save is
 * refused until NewDoc starts a fresh document. Setters that change the document structure rebuild
 * the whole document through NewDoc, and every page added before is dropped.
 */
#include "pdf/PdfDocument.h"

#include "pdf/PdfEncryption.h"
#include "platform/SaveFile.h"
#include "utility/Md5.h"
#include "utility/TextCompare.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <functional>
#include <system_error>

namespace qpdf {

namespace {
constexpr const char* kProducer = "Quillar PDF engine 1.18.6439";
constexpr const char* kDocumentIsNull = "TPdfDocument.Document is null";
constexpr const char* kLastResortFamily = "DejaVu Sans";

// Maps a code page to the charset number kept in FCharSet. Any code page not listed, including the
// 1252 default, gives 0.
int CharsetOfCodePage(std::uint32_t codePage)
{
    switch (codePage) {
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    default: return 0;
    }
}

// Case-insensitive order shared by the sort, the duplicate removal and the binary search on
// FTrueTypeFonts. All three must use this same order, or lookups fail.
bool LessNoCase(const std::string& a, const std::string& b)
{
    return qul::StrICompA(a.c_str(), b.c_str()) < 0;
}
} // namespace

TPdfPage::TPdfPage(TPdfDocument* aDoc) : TPdfDictionary(aDoc->Xref()), FDoc(aDoc)
{
    // A new page gets a MediaBox of [0 0 width height] taken from the document defaults that are
    // in force when the page is created.
    AddItem("MediaBox", new TPdfArray(aDoc->Xref(), {0, 0, aDoc->DefaultPageWidth(), aDoc->DefaultPageHeight()}));
}

int TPdfPage::PageWidth() const
{
    auto* box = PdfArrayByName("MediaBox");
    // Item 2 of the MediaBox is the width. If the box is missing or the item is not a number, the
    // page falls back to the document's current default.
    auto* n = box ? dynamic_cast<TPdfNumber*>(box->Items(2)) : nullptr;
    return n ? n->Value() : FDoc->DefaultPageWidth();
}

int TPdfPage::PageHeight() const
{
    auto* box = PdfArrayByName("MediaBox");
    auto* n = box ? dynamic_cast<TPdfNumber*>(box->Items(3)) : nullptr;
    return n ? n->Value() : FDoc->DefaultPageHeight();
}

TPdfDocument::TPdfDocument(bool aUseOutlines, std::uint32_t aCodePage, bool aPDFA1,
                           std::unique_ptr<TPdfEncryption> aEncryption, TPdfDocumentServices services)
    : fServices(std::move(services)), FUseOutlines(aUseOutlines), FCodePage(aCodePage ? aCodePage : 1252),
      fPDFA(aPDFA1 ? TPdfALevel::pdfa1B : TPdfALevel::pdfaNone), fEncryption(std::move(aEncryption))
{
    // Services are filled in before LoadFontFamilies and NewDoc, because NewDoc calls Clock and,
    // through CreateFileID, Random.
    if (!fServices.Clock)
        fServices.Clock = PdfSystemClockUTC;
    if (!fServices.Random)
        fServices.Random = PdfSystemRandom();
    if (!fServices.FontFamilies)
        fServices.FontFamilies = std::make_shared<TPdfSystemFontFamilies>();
    FCharSet = CharsetOfCodePage(FCodePage);
    LoadFontFamilies();
    // The canvas must exist before NewDoc, so that FreeDoc can detach it from any page.
    FCanvas = std::make_unique<TPdfCanvas>(this);
    NewDoc();
}

TPdfDocument::~TPdfDocument()
{
    FreeDoc();
}

void TPdfDocument::LoadFontFamilies()
{
    // Names that are empty or start with '@' are left out.
    FTrueTypeFonts.clear();
    if (fServices.FontFamilies)
        for (const std::string& name : fServices.FontFamilies->InstalledFamilies())
            if (!name.empty() && name[0] != '@')
                FTrueTypeFonts.push_back(name);
    std::sort(FTrueTypeFonts.begin(), FTrueTypeFonts.end(), LessNoCase);
    // After the case-insensitive sort, names that differ only in case sit next to each other, so
    // unique keeps the first of each such run.
    FTrueTypeFonts.erase(std::unique(FTrueTypeFonts.begin(), FTrueTypeFonts.end(),
                                     [](const std::string& a, const std::string& b) { return !LessNoCase(a, b) && !LessNoCase(b, a); }),
                         FTrueTypeFonts.end());
    // The fallback is the first of two named families, then the first family whose name contains
    // "Unicode", then the last-resort family. If none of these is installed it stays -1.
    fFontFallBackIndex = TrueTypeFontIndex("Arial Unicode MS");
    if (fFontFallBackIndex < 0)
        fFontFallBackIndex = TrueTypeFontIndex("Lucida Sans Unicode");
    for (std::size_t i = 0; fFontFallBackIndex < 0 && i < FTrueTypeFonts.size(); ++i)
        if (FTrueTypeFonts[i].find("Unicode") != std::string::npos)
            fFontFallBackIndex = int(i);
    // None of those is found on Linux: DejaVu Sans covers most scripts.
    fLastResortFontIndex = TrueTypeFontIndex(kLastResortFamily);
    if (fFontFallBackIndex < 0)
        fFontFallBackIndex = fLastResortFontIndex;
}

int TPdfDocument::TrueTypeFontIndex(std::string_view name) const
{
    const std::string key(name);
    // Binary search, so FTrueTypeFonts must stay sorted with LessNoCase. Returns -1 when the name
    // is absent, compared without regard to case.
    const auto it = std::lower_bound(FTrueTypeFonts.begin(), FTrueTypeFonts.end(), key, LessNoCase);
    if (it == FTrueTypeFonts.end() || LessNoCase(key, *it))
        return -1;
    return int(it - FTrueTypeFonts.begin());
}

bool TPdfDocument::AddTrueTypeFont(std::string_view name)
{
    if (TrueTypeFontIndex(name) >= 0)
        return false;
    // The sort moves indexes, so the fallback is saved by name and looked up again afterwards. The
    // last-resort index is recomputed for the same reason.
    const std::string fallBack = FontFallBackName();
    FTrueTypeFonts.emplace_back(name);
    std::sort(FTrueTypeFonts.begin(), FTrueTypeFonts.end(), LessNoCase);
    SetFontFallBackName(fallBack);
    fLastResortFontIndex = TrueTypeFontIndex(kLastResortFamily);
    return true;
}

std::string TPdfDocument::FontFallBackName() const
{
    // -1 means there is no fallback, and an empty name is returned.
    return fFontFallBackIndex < 0 ? std::string() : FTrueTypeFonts[std::size_t(fFontFallBackIndex)];
}

void TPdfDocument::SetFontFallBackName(std::string_view name)
{
    // An empty name clears the fallback. A name that is not in the list also gives -1.
    fFontFallBackIndex = name.empty() ? -1 : TrueTypeFontIndex(name);
}

void TPdfDocument::FreeDoc()
{
    // Borrowed pointers are cleared and the canvas is detached before the objects they point into
    // are destroyed.
    fLastOutline = nullptr;
    fCurrentPage = nullptr;
    fRawPages.clear();
    // Fonts are popped from the back one at a time, so the newest is destroyed first.
    while (!FFontList.empty())
        FFontList.pop_back();
    if (FCanvas)
        FCanvas->SetPage(nullptr);
    fBookMarks.clear();
    fMissingBookmarks.clear();
    FXObjectList.clear();
    while (!FObjectList.empty())
        FObjectList.pop_back();
    // The trailer was built on the xref, so it is released first.
    FTrailer.reset();
    FXref.reset();
    FRoot = nullptr;
    FInfo = nullptr;
    FOutlineRoot = nullptr;
    FCurrentPages = nullptr;
    FOutputIntents = nullptr;
    FMetaData = nullptr;
    FStructTree = nullptr;
}

void TPdfDocument::NewDoc()
{
    FreeDoc();
    // Clearing this flag is what lets a rebuilt document be saved again.
    fSaveStarted = false;
    FXref = std::make_unique<TPdfXref>();
    FTrailer = std::make_unique<TPdfTrailer>(FXref.get());
    auto* catalog = new TPdfDictionary(FXref.get());
    // The catalog is the first object added to the new xref.
    FXref->AddObject(catalog);
    catalog->AddItem("Type", std::string_view("Catalog"));
    FTrailer->Attributes()->AddItem("Root", catalog);
    // FRoot must exist before CreatePages(nullptr), which registers the page root through
    // FRoot->SetPages.
    FRoot = Own(new TPdfCatalog(this));
    FRoot->SetData(catalog);
    FRoot->SetPageLayout(TPdfPageLayout::plSinglePage);
    if (FUseOutlines) {
        FOutlineRoot = Own(new TPdfOutlineRoot(this));
        catalog->AddItem("Outlines", FOutlineRoot->Data());
    }
    // Called for its side effect: it creates the info dictionary and links it into the trailer.
    Info();
    FInfo->SetCreationDate(fServices.Clock());
    FCurrentPages = CreatePages(nullptr);
    if (FUseOptionalContent)
        CreateOptionalContentStructure();
    if (fPDFA != TPdfALevel::pdfaNone)
        CreatePdfAStructures();
    // A file ID is written only when encryption is on or a PDF/A level is set.
    if (fEncryption || fPDFA != TPdfALevel::pdfaNone)
        CreateFileID();
    if (fEncryption)
        fEncryption->AttachDocument(this);
}

TPdfInfo* TPdfDocument::Info()
{
    // Created on first use, with the Producer entry, and linked into the trailer as Info.
    if (!FInfo) {
        auto* dict = new TPdfDictionary(FXref.get());
        FXref->AddObject(dict);
        dict->AddItemText("Producer", kProducer);
        FTrailer->Attributes()->AddItem("Info", dict);
        FInfo = Own(new TPdfInfo);
        FInfo->SetData(dict);
    }
    return FInfo;
}

TPdfOutlineRoot* TPdfDocument::OutlineRoot() const
{
    // FOutlineRoot is created only when outlines were requested at construction, so without them
    // this always throws.
    if (!FOutlineRoot)
        throw EPdfInvalidOperation(kDocumentIsNull);
    return FOutlineRoot;
}

void TPdfDocument::CreateFileID()
{
    // Four 32-bit values give 16 random bytes, which are hashed with MD5. fFileID keeps the raw
    // digest.
    std::uint32_t random[4];
    for (auto& r : random)
        r = fServices.Random();
    const qul::TMD5Digest digest = qul::MD5Buffer(random, sizeof random);
    fFileID.assign(reinterpret_cast<const char*>(digest.data()), digest.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each digest byte becomes two lowercase hex digits, high nibble first. For example, 0xA7
    // becomes "a7", giving 32 characters in all.
    for (const std::uint8_t b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    // Both entries of the ID array carry the same value.
    FTrailer->Attributes()->AddItem("ID", new TPdfRawText("[<" + hex + "><" + hex + ">]"));
}

void TPdfDocument::RequireFileFormat(TPdfFileFormat v)
{
    // Only ever raises the format, never lowers it.
    if (fFileFormat < v)
        fFileFormat = v;
}

void TPdfDocument::SetGeneratePDF15File(bool v)
{
    // A PDF 1.6 format is left alone. Otherwise the flag chooses between 1.5 and 1.4, and this can
    // also lower an earlier 1.5.
    if (fFileFormat != TPdfFileFormat::pdf16)
        fFileFormat = v ? TPdfFileFormat::pdf15 : TPdfFileFormat::pdf14;
}

void TPdfDocument::RebuildOrRollBack(const std::function<void()>& undo)
{
    // NewDoc discards all pages and content. If it throws, the old option value and the format
    // saved here are put back, the document is rebuilt with them, and the original exception is
    // rethrown.
    const TPdfFileFormat format = fFileFormat;
    try {
        NewDoc();
    } catch (...) {
        // the option goes back and the document is as it was before it was set
        undo();
        fFileFormat = format;
        NewDoc();
        throw;
    }
}

void TPdfDocument::SetPDFA(TPdfALevel v)
{
    // PDF/A and encryption cannot be combined, and the check happens before any state changes.
    if (v != TPdfALevel::pdfaNone && fEncryption)
        throw EPdfInvalidOperation("PDF/A not allowed when encryption is enabled");
    const TPdfALevel old = fPDFA;
    fPDFA = v;
    RebuildOrRollBack([&] { fPDFA = old; });
}

void TPdfDocument::SetUseOptionalContent(bool v)
{
    const bool old = FUseOptionalContent;
    FUseOptionalContent = v;
    RebuildOrRollBack([&] { FUseOptionalContent = old; });
}

void TPdfDocument::SetDefaultPaperSize(TPDFPaperSize v)
{
    // Rows are indexed by the enum value. For example, index 6 sets 612 by 792. psUserDefined
    // keeps the current width and height.
    static constexpr int kSizes[][2] = {{595, 842},   {419, 595},   {842, 1190}, {1190, 1683},
                                        {1683, 2382}, {2382, 3369}, {612, 792},  {612, 1008}};
    FDefaultPaperSize = v;
    if (v == TPDFPaperSize::psUserDefined)
        return;
    FDefaultPageWidth = kSizes[int(v)][0];
    FDefaultPageHeight = kSizes[int(v)][1];
}

void TPdfDocument::SetDefaultPageWidth(int v)
{
    // Setting either dimension by hand marks the paper size as user defined.
    FDefaultPageWidth = v;
    FDefaultPaperSize = TPDFPaperSize::psUserDefined;
}

void TPdfDocument::SetDefaultPageHeight(int v)
{
    FDefaultPageHeight = v;
    FDefaultPaperSize = TPDFPaperSize::psUserDefined;
}

void TPdfDocument::SetDefaultPageLandscape(bool v)
{
    // The width and height are swapped only when the requested orientation differs from what
    // DefaultPageLandscape reports.
    if (v != DefaultPageLandscape())
        std::swap(FDefaultPageWidth, FDefaultPageHeight);
}

TPdfDictionary* TPdfDocument::CreatePages(TPdfDictionary* parent)
{
    auto* pages = new TPdfDictionary(FXref.get());
    FXref->AddObject(pages);
    // Page tree nodes are marked to be saved at the end, so a direct page flush holds them back
    // until SaveToStreamDirectEnd.
    pages->SetSaveAtTheEnd(true);
    pages->AddItem("Type", std::string_view("Pages"));
    pages->AddItem("Kids", new TPdfArray(FXref.get()));
    pages->AddItem("Count", 0);
    // Under a parent Pages node, the new node is added as a kid, and the parent's Count is set to
    // its number of kids, not to the number of pages below it. With no such parent, the node
    // becomes the catalog's page root.
    if (parent && parent->TypeOf() == "Pages") {
        parent->PdfArrayByName("Kids")->AddItem(pages);
        parent->PdfNumberByName("Count")->SetValue(parent->PdfArrayByName("Kids")->ItemCount());
    } else {
        FRoot->SetPages(pages);
    }
    return pages;
}

TPdfPage* TPdfDocument::AddPage()
{
    // Throws when there is no page tree node, which happens once FreeDoc has run.
    if (!FCurrentPages)
        throw EPdfInvalidOperation("AddPage");
    auto* page = new TPdfPage(this);
    FXref->AddObject(page);
    page->SetSaveAtTheEnd(true);
    fRawPages.push_back(page);
    TPdfArray* kids = FCurrentPages->PdfArrayByName("Kids");
    kids->AddItem(page);
    // Count follows the number of kids of the current Pages node.
    FCurrentPages->PdfNumberByName("Count")->SetValue(kids->ItemCount());
    page->AddItem("Type", std::string_view("Page"));
    page->AddItem("Parent", FCurrentPages);
    auto* resources = new TPdfDictionary(FXref.get());
    // Each page starts with empty Font and XObject resource dictionaries and its own contents
    // stream.
    resources->AddItem("Font", new TPdfDictionary(FXref.get()));
    resources->AddItem("XObject", new TPdfDictionary(FXref.get()));
    resources->AddItem("ProcSet", TPdfArray::CreateNames(FXref.get(), {"PDF", "Text", "ImageC"}));
    page->AddItem("Resources", resources);
    auto* contents = new TPdfStream(this);
    page->AddItem("Contents", contents);
    page->SetContents(contents);
    // The new page becomes current, so the canvas draws on it until SetCurrentPage or the next
    // AddPage.
    fCurrentPage = page;
    FCanvas->SetPage(page);
    return page;
}

TPdfPoint32 TPdfDocument::PrinterPxPerInch()
{
    // An X of 0 means not yet computed. The value defaults to 300 by 300, and a query result
    // replaces it only when both axes are positive. After the first call the value is cached, so
    // later query changes are not seen.
    if (fPrinterPxPerInch.X == 0) {
        fPrinterPxPerInch = {300, 300};
        if (fPrinterQuery) {
            const TPdfPoint32 r = fPrinterQuery();
            if (r.X > 0 && r.Y > 0)
                fPrinterPxPerInch = r;
        }
    }
    return fPrinterPxPerInch;
}

void TPdfDocument::SetCurrentPage(TPdfPage* aPage)
{
    fCurrentPage = aPage;
    FCanvas->SetPage(aPage);
}

void TPdfDocument::EncryptBuffer(const void* buffer, void* dest, std::size_t len)
{
    // Without encryption nothing is written to dest, and it is not filled with a copy of buffer.
    if (fEncryption)
        fEncryption->EncryptBuffer(buffer, dest, len);
}

// ---- saving -----------------------------------------------------------------

void TPdfDocument::SaveToStream(TPdfOutStream& aStream, qul::TDateTime forceModDate)
{
    // A document with no pages is refused before anything is written.
    if (fRawPages.empty())
        throw EPdfInvalidOperation(kDocumentIsNull);
    SaveToStreamDirectBegin(aStream, forceModDate);
    SaveToStreamDirectEnd();
}

namespace {

// Bytes handed on to a file that replaces its target once whole.
class TPdfReplacementStream : public TPdfOutStream {
public:
    explicit TPdfReplacementStream(TReplacementFile& file) : fFile(file) {}
    void Write(const void* data, std::size_t len) override
    {
        // A failed write throws with the temporary file's path, which SaveToFile turns into a
        // false result.
        if (!fFile.Write(QByteArray(static_cast<const char*>(data), qsizetype(len))))
            throw PdfError("cannot write " + fFile.TemporaryPath().toStdString());
        // Position counts only the bytes accepted, and the writer takes object offsets from it.
        fPosition += std::int64_t(len);
    }
    std::int64_t Position() const override { return fPosition; }

private:
    TReplacementFile& fFile;
    std::int64_t fPosition = 0;
};

} // namespace

bool TPdfDocument::SaveToFile(const std::string& aFileName)
{
    // written under a new name beside the target and put in its place once complete
    try {
        // The target is replaced only after Commit succeeds, once the whole document has been
        // written. Any std::exception on the way is logged and turned into false.
        if (fSaveStarted)
            throw EPdfInvalidOperation("SaveToStreamDirectBegin called twice");
        TReplacementFile file;
        QString reason;
        if (!file.Open(QString::fromStdString(aFileName), TSaveName::Chosen, &reason))
            throw PdfError(reason.toStdString());
        TPdfReplacementStream out(file);
        SaveToStream(out);
        if (!file.Commit(&reason))
            throw PdfError(reason.toStdString());
        return true;
    } catch (const std::exception& e) {
        qWarning("PDF save to %s failed: %s", aFileName.c_str(), e.what());
        return false;
    }
}

void TPdfDocument::WriteHeader()
{
    TPdfWrite& w = *fSaveToStreamWriter;
    switch (fFileFormat) {
    case TPdfFileFormat::pdf13: w.Add("%PDF-1.3\n"); break;
    // From 1.4 on, a comment line of bytes above 127 follows the version line.
    case TPdfFileFormat::pdf14: w.Add("%PDF-1.4\n%\xE4\xE5\xE6\xF0\n"); break;
    case TPdfFileFormat::pdf15: w.Add("%PDF-1.5\n%\xF1\xF2\xF3\xF4\n"); break;
    case TPdfFileFormat::pdf16: w.Add("%PDF-1.6\n%\xF5\xF6\xF7\xF8\n"); break;
    }
}

void TPdfDocument::SaveToStreamDirectBegin(TPdfOutStream& aStream, qul::TDateTime forceModDate)
{
    // a second save would find the written streams emptied
    if (fSaveToStreamWriter || fSaveStarted)
        throw EPdfInvalidOperation("SaveToStreamDirectBegin called twice");
    // The given date is used unless it is 0 or NaN, in which case the clock's time is used.
    Info()->SetModDate(forceModDate != 0 && !std::isnan(forceModDate) ? forceModDate : fServices.Clock());
    FRoot->StoreOpenAction();
    if (fPDFA != TPdfALevel::pdfaNone)
        WriteXmpMetadata();
    // Passwords are wiped before any bytes are written.
    if (fEncryption)
        fEncryption->WipePasswords();
    fSaveToStreamWriter = std::make_unique<TPdfWrite>(this, &aStream);
    // Stays true after the save ends, and only NewDoc clears it.
    fSaveStarted = true;
    WriteHeader();
}

void TPdfDocument::RequireSaving(const char* what) const
{
    if (!fSaveToStreamWriter)
        throw EPdfInvalidOperation(what);
}

void TPdfDocument::WritePendingObjects(bool skipSaveAtTheEnd)
{
    TPdfWrite& w = *fSaveToStreamWriter;
    TPdfStream* crossReference = FTrailer->CrossReference();
    // Entry 0 is skipped. An entry with a byte offset above 0 has already been written. The
    // cross-reference stream is left for SaveToStreamDirectEnd. The offset is recorded before the
    // object is written, so it points at the object's start.
    for (int i = 1; i < FXref->ItemCount(); ++i) {
        TPdfXrefEntry* e = FXref->Items(i);
        TPdfObject* o = e->Value();
        if (!o || e->ByteOffset() > 0 || o == crossReference || (skipSaveAtTheEnd && o->SaveAtTheEnd()))
            continue;
        e->SetByteOffset(w.Position());
        o->WriteValueTo(w);
    }
}

void TPdfDocument::SaveToStreamDirectPageFlush(bool flushCurrentPageNow)
{
    if (!fSaveToStreamWriter || !fCurrentPage)
        throw EPdfInvalidOperation("SaveToStreamDirectPageFlush");
    // Asks the current page to be saved now. Objects still marked to be saved at the end are
    // skipped either way.
    if (flushCurrentPageNow)
        fCurrentPage->ForceSaveNow();
    WritePendingObjects(true);
}

void TPdfDocument::SaveToStreamDirectEnd()
{
    RequireSaving("SaveToStreamDirectEnd");
    // The writer is reset both on return and on exception, but fSaveStarted stays set.
    struct Release { // the writer goes, also on error
        std::unique_ptr<TPdfWrite>& w;
        ~Release() { w.reset(); }
    } release{fSaveToStreamWriter};
    TPdfWrite& w = *fSaveToStreamWriter;
    // Outlines and TrueType font objects are completed before the final write, so the objects they
    // add go out with the rest.
    if (FOutlineRoot)
        FOutlineRoot->Save();
    for (const auto& font : FFontList)
        if (auto* trueType = dynamic_cast<TPdfFontTrueType*>(font.get()))
            trueType->CompleteFontObjects();
    // PDF/A-1 forbids object and cross-reference streams.
    const bool streams = fFileFormat >= TPdfFileFormat::pdf15 && fPDFA != TPdfALevel::pdfa1A &&
                         fPDFA != TPdfALevel::pdfa1B;
    if (streams)
        FTrailer->ToCrossReference(this);
    WritePendingObjects(false);
    // Size is the number of xref entries.
    FTrailer->Attributes()->PdfNumberByName("Size")->SetValue(FXref->ItemCount());
    if (TPdfStream* crossReference = FTrailer->CrossReference()) {
        // its own row points at where it is written
        FXref->Items(crossReference->ObjectNumber())->SetByteOffset(w.Position());
        FTrailer->SetXrefAddress(w.Position());
    } else {
        FTrailer->SetXrefAddress(w.Position());
        FXref->WriteTo(w);
    }
    FTrailer->WriteTo(w);
    w.Save();
}

} // namespace qpdf
