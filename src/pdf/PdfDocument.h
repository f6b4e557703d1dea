#pragma once
// TPdfDocument: the root of one PDF file being produced. It owns the object
// table, the page tree, outlines, external objects, encryption and the PDF/A
// parts, and decides when each object is written (whole at once with
// SaveToStream, or page by page with the direct streaming save).

#include "pdf/PdfEncryption.h"
#include "pdf/PdfCanvas.h"
#include "pdf/PdfFontFamilies.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfInfo.h"
#include "pdf/PdfObjects.h"
#include "pdf/PdfXref.h"
#include "utility/Crc.h"

#include <QColor>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace qpdf {

class TPdfImage;

// A page: its dictionary, and the content stream the drawing code writes to.
class TPdfPage : public TPdfDictionary {
public:
    TPdfPage(TPdfDocument* aDoc);
    TPdfDocument* Doc() const { return FDoc; }
    TPdfStream* Contents() const { return FContents; }
    void SetContents(TPdfStream* s) { FContents = s; }
    int PageWidth() const;
    int PageHeight() const;
    void SetPageWidth(int v);
    void SetPageHeight(int v);
    bool PageLandscape() const { return PageWidth() > PageHeight(); }
    void SetPageLandscape(bool v);

    // Text state; the setters raise EPdfInvalidValue (with their name) out of range.
    double CharSpace() const { return FCharSpace; }
    void SetCharSpace(double v);   // -30..300
    double WordSpace() const { return FWordSpace; }
    void SetWordSpace(double v);   // >= 0
    double FontSize() const { return FFontSize; }
    void SetFontSize(double v);    // 0..2000
    double Leading() const { return FLeading; }
    void SetLeading(double v);     // 0..300
    double HorizontalScaling() const { return FHorizontalScaling; }
    void SetHorizontalScaling(double v); // clamped to 10..300
    TPdfFont* Font() const { return FFont; }
    void SetFont(TPdfFont* f) { FFont = f; }
    // The text state as a whole, to be put back where the content stream's "Q"
    // brings back the one of its "q".
    struct TTextState {
        double WordSpace = 0, CharSpace = 0, FontSize = 0, Leading = 0, HorizontalScaling = 0;
        TPdfFont* Font = nullptr;
    };
    TTextState TextState() const
    {
        return {FWordSpace, FCharSpace, FFontSize, FLeading, FHorizontalScaling, FFont};
    }
    void RestoreTextState(const TTextState& s)
    {
        FWordSpace = s.WordSpace;
        FCharSpace = s.CharSpace;
        FFontSize = s.FontSize;
        FLeading = s.Leading;
        FHorizontalScaling = s.HorizontalScaling;
        FFont = s.Font;
    }
    // Width in points of 8-bit text in the current font and size.
    double TextWidth(std::string_view text) const;
    // How many leading bytes fit in `width`.
    int MeasureText(std::string_view text, double width) const;

private:
    TPdfDocument* FDoc;
    TPdfStream* FContents = nullptr;
    double FWordSpace = 0, FCharSpace = 0, FFontSize = 0, FLeading = 0;
    double FHorizontalScaling = 0; // 0: 100 %
    TPdfFont* FFont = nullptr;
};

// What a document takes from outside. Null members get the system's defaults.
struct TPdfDocumentServices {
    TPdfClock Clock;
    TPdfRandomSource Random;
    std::shared_ptr<const IPdfFontFamilies> FontFamilies;
};

// The ICC colour profile of the PDF/A output intent: 560 bytes, version 2.1.0,
// a display RGB profile with the Adobe RGB (1998) primaries, gamma 563/256 and
// a D65 media white.
std::string PdfOutputIntentProfile();

class TPdfDocument {
public:
    // codePage 0: 1252. aEncryption: may be null; the document owns it.
    TPdfDocument(bool aUseOutlines = false, std::uint32_t aCodePage = 0, bool aPDFA1 = false,
                 std::unique_ptr<TPdfEncryption> aEncryption = nullptr, TPdfDocumentServices services = {});
    virtual ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // Discards everything and builds an empty document.
    void NewDoc();

    // ---- options
    TPdfInfo* Info();
    TPdfCatalog* Root() const { return FRoot; }
    TPdfOutlineRoot* OutlineRoot() const;
    TPdfXref* Xref() const { return FXref.get(); }
    TPdfTrailer* Trailer() const { return FTrailer.get(); }
    std::uint32_t CodePage() const { return FCodePage; }
    TPdfCompressionMethod CompressionMethod() const { return FCompressionMethod; }
    void SetCompressionMethod(TPdfCompressionMethod v) { FCompressionMethod = v; }
    int DefaultPageWidth() const { return FDefaultPageWidth; }
    int DefaultPageHeight() const { return FDefaultPageHeight; }
    void SetDefaultPageWidth(int v);
    void SetDefaultPageHeight(int v);
    TPDFPaperSize DefaultPaperSize() const { return FDefaultPaperSize; }
    void SetDefaultPaperSize(TPDFPaperSize v);
    bool DefaultPageLandscape() const { return FDefaultPageHeight < FDefaultPageWidth; }
    void SetDefaultPageLandscape(bool v);
    bool UseOutlines() const { return FUseOutlines; }
    bool UseOptionalContent() const { return FUseOptionalContent; }
    void SetUseOptionalContent(bool v);
    TPdfFileFormat FileFormat() const { return fFileFormat; }
    // Raises the format to at least v.
    void RequireFileFormat(TPdfFileFormat v);
    bool GeneratePDF15File() const { return fFileFormat >= TPdfFileFormat::pdf15; }
    void SetGeneratePDF15File(bool v);
    TPdfALevel PDFA() const { return fPDFA; }
    void SetPDFA(TPdfALevel v);
    bool PDFA1() const { return fPDFA == TPdfALevel::pdfa1B; }
    void SetPDFA1(bool v) { SetPDFA(v ? TPdfALevel::pdfa1B : TPdfALevel::pdfaNone); }
    bool ForceNoBitmapReuse() const { return fForceNoBitmapReuse; }
    void SetForceNoBitmapReuse(bool v) { fForceNoBitmapReuse = v; }
    int ForceJPEGCompression() const { return fForceJPEGCompression; }
    void SetForceJPEGCompression(int quality) { fForceJPEGCompression = quality; }
    // Text widths of page recordings measured by shaping (the system's text extent).
    bool UseUniscribe() const { return fUseUniscribe; }
    void SetUseUniscribe(bool v) { fUseUniscribe = v; }
    bool UseFontFallBack() const { return fUseFontFallBack; }
    void SetUseFontFallBack(bool v) { fUseFontFallBack = v; }
    std::string FontFallBackName() const;
    void SetFontFallBackName(std::string_view name);
    // Installed families, sorted case-insensitively.
    const std::vector<std::string>& TrueTypeFonts() const { return FTrueTypeFonts; }
    // Index of a family (case-insensitive), -1 when absent.
    int TrueTypeFontIndex(std::string_view name) const;
    // False when the family was already listed.
    bool AddTrueTypeFont(std::string_view name);
    const std::vector<TPdfPage*>& RawPages() const { return fRawPages; }

    // ---- fonts
    TPdfCanvas* Canvas() const { return FCanvas.get(); }
    // GDI character set of the code page (0 for 1252).
    int CharSet() const { return FCharSet; }
    bool StandardFontsReplace() const { return FStandardFontsReplace; }
    // Kept only for the ANSI character set.
    void SetStandardFontsReplace(bool v) { FStandardFontsReplace = v && FCharSet == 0; }
    // Embeds subsets of the TrueType fonts used (the default: the faces used here are
    // rarely installed where the file is read).
    bool EmbeddedTTF() const { return fEmbeddedTTF; }
    void SetEmbeddedTTF(bool v) { fEmbeddedTTF = v; }
    bool EmbeddedWholeTTF() const { return fEmbeddedWholeTTF; }
    void SetEmbeddedWholeTTF(bool v) { fEmbeddedWholeTTF = v; }
    // Family names never embedded.
    std::vector<std::string>& EmbeddedTTFIgnore() { return fEmbeddedTTFIgnore; }
    bool EmbeddedTTFIgnored(std::string_view family) const;
    int FontFallBackIndex() const { return fFontFallBackIndex; }
    // Index of the face that stands in when nothing else is found (DejaVu Sans), -1 when none.
    int LastResortFontIndex() const { return fLastResortFontIndex; }
    // Index of an installed family with a glyph for `c`, as fontconfig finds it (the
    // last step of the fall-back); -1 when none has it. Answers are kept per character.
    int CoveringFontIndex(char32_t c) const;
    // The families CoveringFontIndex found so far, in the order found.
    const std::vector<std::string>& CoveringFamilies() const { return fCoveringFamilies; }
    // Index of an installed family or of the family fontconfig substitutes for it; -1 when none.
    int FontFamilyIndex(std::string_view name) const;
    double ScreenLogPixels() const { return 96; }
    // The default printer's resolution, asked once through the query (300 x 300
    // without one, or when it answers nothing positive).
    TPdfPoint32 PrinterPxPerInch();
    void SetPrinterResolutionQuery(std::function<TPdfPoint32()> query) { fPrinterQuery = std::move(query); }
    // Makes a page current for drawing, bookmarks and page flushes.
    void SetCurrentPage(TPdfPage* aPage);
    // Gives the font its shortcut "F<n>" and keeps it; a font kept already keeps its shortcut.
    void RegisterFont(TPdfFont* aFont);
    const std::vector<std::unique_ptr<TPdfFont>>& Fonts() const { return FFontList; }
    TPdfFont* GetRegisteredNotTrueTypeFont(std::string_view aName) const;
    TPdfFontTrueType* GetRegisteredTrueTypeFont(int aFontIndex, TPdfFontStyles aStyle, int aCharSet) const;
    TPdfFontTrueType* GetRegisteredTrueTypeFont(const TPdfLogFont& aLogFont) const;
    // The BaseFont name of a face index and style.
    std::string BaseFontName(int aFontIndex, TPdfFontStyles aStyle, const fonts::TFontFace* face) const;
    // The face file of an installed family in a style; null when it cannot be opened.
    std::shared_ptr<const fonts::TFontFace> OpenFace(int aFontIndex, TPdfFontStyles aStyle) const;
    const TPdfRandomSource& Random() const { return fServices.Random; }
    const std::string& FileID() const { return fFileID; }

    // ---- pages and objects
    virtual TPdfPage* AddPage();
    TPdfPage* CurrentPage() const { return fCurrentPage; }
    TPdfDictionary* CreatePages(TPdfDictionary* parent);
    // Adopts an object into the document's own list (wrappers, destinations);
    // one the list holds already keeps its one entry.
    template <class T> T* Own(T* object)
    {
        for (const auto& owned : FObjectList)
            if (owned.get() == object)
                return object;
        FObjectList.emplace_back(object, [](void* p) { delete static_cast<T*>(p); });
        return object;
    }

    // ---- external objects
    int RegisterXObject(TPdfObject* aObject, std::string_view aName);
    // The document owns the object from here on; one it refuses is freed, unless
    // a container owns it (that one stays there).
    void AddXObject(std::string_view aName, TPdfXObject* aXObject);
    TPdfXObject* GetXObject(std::string_view aName) const;
    int GetXObjectIndex(std::string_view aName) const;
    int XObjectCount() const { return int(FXObjectList.size()); }
    std::string GetXObjectImageName(const qul::THash128Rec& hash, int width, int height) const;
    // The image of a bitmap, shared among equal bitmaps; drawn into `drawAt`
    // (left, top, width, height in points, top measured from the page top) when given.
    // Pixels of `transparentColor` (when valid) and see-through pixels show what lies below.
    std::string CreateOrGetImage(const QImage& bitmap, const TPdfBox* drawAt = nullptr,
                                 const TPdfBox* clipRc = nullptr, const QColor& transparentColor = QColor());

    // Draws a registered external object on the canvas's page (the current page, or
    // the form being rendered) into `drawAt`, clipped to clipRc when given.
    void DrawXObject(std::string_view aName, const TPdfBox& drawAt, const TPdfBox* clipRc = nullptr);

    // ---- annotations, links, bookmarks, outlines
    TPdfDictionary* CreateAnnotation(TPdfAnnotationSubType aType, const TPdfRect& aRect,
                                     TPdfAnnotationBorder borderStyle = TPdfAnnotationBorder::abSolid,
                                     float borderWidth = 1);
    TPdfDictionary* CreateLink(const TPdfRect& aRect, std::string_view aBookmarkName,
                               TPdfAnnotationBorder borderStyle = TPdfAnnotationBorder::abSolid,
                               float borderWidth = 1);
    TPdfDictionary* CreateHyperLink(const TPdfRect& aRect, std::string_view url,
                                    TPdfAnnotationBorder borderStyle = TPdfAnnotationBorder::abSolid,
                                    float borderWidth = 1);
    TPdfDestination* CreateDestination();
    void CreateBookMark(double topPosition, std::string_view aBookmarkName);
    // Null when the document does not use outlines.
    TPdfOutlineEntry* CreateOutline(std::u16string_view title, int level, double topPosition);

    // ---- optional content
    TPdfOptionalContentGroup* CreateOptionalContentGroup(TPdfOptionalContentGroup* parent,
                                                         std::u16string_view title, bool visible);
    void CreateOptionalContentRadioGroup(const std::vector<TPdfOptionalContentGroup*>& groups);

    // ---- saving
    // forceModDate 0: the clock's time.
    virtual void SaveToStream(TPdfOutStream& aStream, qul::TDateTime forceModDate = 0);
    // False on any error (logged).
    bool SaveToFile(const std::string& aFileName);
    void SaveToStreamDirectBegin(TPdfOutStream& aStream, qul::TDateTime forceModDate = 0);
    virtual void SaveToStreamDirectPageFlush(bool flushCurrentPageNow = false);
    bool Saving() const { return fSaveToStreamWriter != nullptr; } // between begin and end of a direct save
    void SaveToStreamDirectEnd();

    // ---- used while writing
    bool Encrypted() const { return fEncryption != nullptr; }
    void EncryptBuffer(const void* buffer, void* dest, std::size_t len);
    void SetCurrentObject(int number, int generation)
    {
        fCurrentObjectNumber = number;
        fCurrentGenerationNumber = generation;
    }
    int CurrentObjectNumber() const { return fCurrentObjectNumber; }
    int CurrentGenerationNumber() const { return fCurrentGenerationNumber; }

private:
    void FreeDoc();
    void CreateOptionalContentStructure();
    void CreatePdfAStructures();
    void CreateFileID();
    void LoadFontFamilies();
    void WriteXmpMetadata();
    void WriteHeader();
    void WritePendingObjects(bool skipSaveAtTheEnd);
    // NewDoc after an option changed; when that fails, `undo` sets the option back and the document is rebuilt.
    void RebuildOrRollBack(const std::function<void()>& undo);
    void RequireSaving(const char* what) const;

    TPdfDocumentServices fServices;
    TPdfCatalog* FRoot = nullptr;
    TPdfDictionary* FCurrentPages = nullptr;
    TPdfArray* FOutputIntents = nullptr;
    TPdfStream* FMetaData = nullptr;
    std::unique_ptr<TPdfXref> FXref;
    std::unique_ptr<TPdfTrailer> FTrailer;
    TPdfInfo* FInfo = nullptr;
    std::vector<std::unique_ptr<void, void (*)(void*)>> FObjectList;
    TPdfOutlineRoot* FOutlineRoot = nullptr;
    TPdfDictionary* FStructTree = nullptr;
    std::vector<int> FXObjectList; // object numbers
    int FDefaultPageWidth = 595;
    int FDefaultPageHeight = 842;
    TPDFPaperSize FDefaultPaperSize = TPDFPaperSize::psA4;
    TPdfCompressionMethod FCompressionMethod = TPdfCompressionMethod::cmFlateDecode;
    bool FUseOutlines;
    bool FUseOptionalContent = false;
    std::uint32_t FCodePage;
    std::vector<std::string> FTrueTypeFonts;
    std::vector<TPdfPage*> fRawPages;
    std::unique_ptr<TPdfCanvas> FCanvas;
    std::vector<std::unique_ptr<TPdfFont>> FFontList;
    int FCharSet = 0;
    bool FStandardFontsReplace = false;
    bool fEmbeddedTTF = true;
    bool fEmbeddedWholeTTF = false;
    std::vector<std::string> fEmbeddedTTFIgnore;
    int fLastResortFontIndex = -1;
    mutable std::map<std::string, std::string> fAliases; // name → installed family, "" when none
    mutable std::map<char32_t, std::string> fCoveringByChar; // "" when nothing has the glyph
    mutable std::vector<std::string> fCoveringFamilies;
    TPdfPage* fCurrentPage = nullptr;
    int fForceJPEGCompression = 0;
    bool fForceNoBitmapReuse = false;
    bool fUseUniscribe = false;
    bool fUseFontFallBack = true;
    int fFontFallBackIndex = -1;
    std::map<std::string, TPdfDestination*> fBookMarks;
    std::multimap<std::string, TPdfDictionary*> fMissingBookmarks;
    TPdfOutlineEntry* fLastOutline = nullptr;
    TPdfFileFormat fFileFormat = TPdfFileFormat::pdf13;
    TPdfALevel fPDFA;
    std::unique_ptr<TPdfWrite> fSaveToStreamWriter;
    bool fSaveStarted = false; // a document is saved once
    std::unique_ptr<TPdfEncryption> fEncryption;
    std::string fFileID; // 16 bytes, empty when none
    int fCurrentObjectNumber = 0;
    int fCurrentGenerationNumber = 0;
    TPdfPoint32 fPrinterPxPerInch; // 0 until asked
    std::function<TPdfPoint32()> fPrinterQuery;
};

} // namespace qpdf
