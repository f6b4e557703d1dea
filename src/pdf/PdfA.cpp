// PDF/A-1 structures and the XMP metadata packet of TPdfDocument.
#include "pdf/PdfDocument.h"

#include "utility/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace qpdf {

namespace {

// Writes big-endian fields of an ICC profile.
class TIccWriter {
public:
    // Appends the low byte of v; every wider writer is built from it, so all fields come out
    // big-endian, most significant byte first.
    void U8(unsigned v) { fBytes += char(v & 0xFF); }
    void U16(unsigned v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(std::uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Sig(const char (&s)[5]) { fBytes.append(s, 4); }
    // Scales by 65536 and rounds, going through a signed 32-bit value so negatives keep their
    // two's complement form: 1.0 gives 0x00010000, and 0.9642 gives lround(63189.81) = 63190.
    void S15Fixed16(double v) { U32(std::uint32_t(std::int32_t(std::lround(v * 65536)))); }
    void Zeros(std::size_t n) { fBytes.append(n, '\0'); }
    // Pads with zeros up to the next multiple of four: at size 87 it adds one byte, at 88 none.
    void Align4() { Zeros((4 - fBytes.size() % 4) % 4); }
    // Overwrites four bytes that were already written, big-endian; callers keep at + 4 within
    // Size(), as the tag table and the length patch do.
    void Put32At(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            fBytes[at + std::size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
    }
    std::size_t Size() const { return fBytes.size(); }
    const std::string& Bytes() const { return fBytes; }

private:
    std::string fBytes;
};

struct TIccXyz {
    double X, Y, Z;
};

} // namespace

// Builds an RGB ICC profile in memory: a 128-byte header, a ten-entry tag table, then the tag
// data. The length field and each table entry are patched in once the bytes they describe exist.
std::string PdfOutputIntentProfile()
{
    static constexpr char kNotice[] = "Made for PDF/A output intent; free to use";
    static constexpr char kDescription[] = "Adobe RGB (1998)";
    static constexpr unsigned kGamma = 563; // 2.19921875 as u8Fixed8
    static constexpr TIccXyz kWhite{0.9505, 1.0, 1.0891}, kBlack{0, 0, 0};
    static constexpr TIccXyz kRed{0.6097, 0.3111, 0.0195}, kGreen{0.2053, 0.6257, 0.0609},
        kBlue{0.1492, 0.0632, 0.7446};
    // Signatures in the order the tags are written below; begin and end pick the table entry by
    // the running tag counter, so writing tags in another order would mislabel them.
    static constexpr char kTags[10][5] = {"cprt", "desc", "wtpt", "bkpt", "rTRC",
                                          "gTRC", "bTRC", "rXYZ", "gXYZ", "bXYZ"};

    TIccWriter w;
    // header
    w.U32(0); // size, set at the end
    w.U32(0); // preferred colour engine: none
    w.U32(0x02100000);
    w.Sig("mntr");
    w.Sig("RGB ");
    w.Sig("XYZ ");
    for (const unsigned v : {2000u, 8u, 11u, 19u, 51u, 59u})
        w.U16(v);
    w.Sig("acsp");
    w.Zeros(4 + 4 + 4 + 4 + 8); // platform, flags, manufacturer, model, attributes
    w.U32(0);                   // rendering intent: perceptual
    w.S15Fixed16(0.9642);       // D50
    w.S15Fixed16(1.0);
    w.S15Fixed16(0.8249);
    w.Zeros(4 + 44); // creator, reserved
    // tag table, filled in as the tags are written
    w.U32(10);
    const std::size_t table = w.Size();
    w.Zeros(10 * 12);
    int tag = 0;
    // Fills the current entry's signature and offset (the present size) and returns that offset
    // for end.
    const auto begin = [&] {
        w.Put32At(table + std::size_t(tag) * 12, (std::uint32_t(std::uint8_t(kTags[tag][0])) << 24) |
                                                     (std::uint32_t(std::uint8_t(kTags[tag][1])) << 16) |
                                                     (std::uint32_t(std::uint8_t(kTags[tag][2])) << 8) |
                                                     std::uint8_t(kTags[tag][3]));
        w.Put32At(table + std::size_t(tag) * 12 + 4, std::uint32_t(w.Size()));
        return w.Size();
    };
    // Records the length before padding, so the alignment between tags is not counted, then moves
    // on to the next table entry.
    const auto end = [&](std::size_t start) {
        w.Put32At(table + std::size_t(tag) * 12 + 8, std::uint32_t(w.Size() - start));
        w.Align4();
        ++tag;
    };
    // An XYZ tag is its type signature, four reserved zero bytes and three s15Fixed16 numbers: 20
    // bytes in all.
    const auto writeXyz = [&](const TIccXyz& xyz) {
        const std::size_t at = begin();
        w.Sig("XYZ ");
        w.Zeros(4);
        w.S15Fixed16(xyz.X);
        w.S15Fixed16(xyz.Y);
        w.S15Fixed16(xyz.Z);
        end(at);
    };
    std::size_t start = begin();
    w.Sig("text");
    w.Zeros(4);
    for (const char c : kNotice)
        w.U8(std::uint8_t(c)); // with its terminating zero
    end(start);
    start = begin();
    w.Sig("desc");
    w.Zeros(4);
    // The count includes the terminating zero, matching the loop below, which copies that zero
    // too.
    w.U32(sizeof kDescription);
    for (const char c : kDescription)
        w.U8(std::uint8_t(c));
    w.Zeros(4 + 4 + 2 + 1 + 67); // no Unicode nor ScriptCode description
    end(start);
    for (const TIccXyz& xyz : {kWhite, kBlack})
        writeXyz(xyz);
    // The three tone curves are identical; a count of 1 makes the single u8Fixed8 value a gamma
    // exponent rather than a table.
    for (int i = 0; i < 3; ++i) {
        start = begin();
        w.Sig("curv");
        w.Zeros(4);
        w.U32(1);
        w.U16(kGamma);
        end(start);
    }
    for (const TIccXyz& xyz : {kRed, kGreen, kBlue})
        writeXyz(xyz);
    // The copy is patched, not the writer: the total length goes big-endian into the first four
    // bytes, replacing the zero written there first.
    std::string bytes = w.Bytes();
    for (int i = 0; i < 4; ++i)
        bytes[std::size_t(i)] = char((bytes.size() >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

namespace {
// Replaces & < > and " with entities. Other bytes, UTF-8 multibyte sequences included, pass
// through unchanged, and single quotes stay as they are.
std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Part number and conformance letter for each PDF/A level, indexed by the level's ordinal; row 0
// gives empty strings.
constexpr const char* kPdfAParts[][2] = {{"", ""}, {"1", "A"}, {"1", "B"}, {"2", "A"},
                                         {"2", "B"}, {"3", "A"}, {"3", "B"}};
} // namespace

// Must run before WriteXmpMetadata, which writes into the FMetaData made here. Adds to the catalog
// an output intent carrying the ICC profile, an empty metadata stream, MarkInfo and an empty
// structure tree root.
void TPdfDocument::CreatePdfAStructures()
{
    RequireFileFormat(TPdfFileFormat::pdf14);
    // Encryption rules out PDF/A, so an encrypted document is rejected before anything is added to
    // the catalog.
    if (fEncryption)
        throw EPdfInvalidOperation("PDF/A not allowed when encryption is enabled");
    fUseFontFallBack = true;
    TPdfObjectMgr* mgr = FXref.get();
    auto* intent = new TPdfDictionary(mgr);
    intent->AddItem("Type", std::string_view("OutputIntent"));
    intent->AddItem("S", std::string_view("GTS_PDFA1"));
    intent->AddItemText("OutputConditionIdentifier", "sRGB");
    intent->AddItemText("RegistryName", "http://www.color.org");
    auto* profile = new TPdfStream(this);
    // N is the number of colour components the profile describes: three for RGB.
    profile->Attributes()->AddItem("N", 3);
    profile->Writer().Add(PdfOutputIntentProfile());
    intent->AddItem("DestOutputProfile", profile);
    FOutputIntents = new TPdfArray(mgr);
    FOutputIntents->AddItem(intent);
    FRoot->Data()->AddItem("OutputIntents", FOutputIntents);
    FMetaData = new TPdfStream(this);
    FMetaData->SetFilter("");
    FMetaData->Attributes()->AddItem("Subtype", std::string_view("XML"));
    FMetaData->Attributes()->AddItem("Type", std::string_view("Metadata"));
    FRoot->Data()->AddItem("Metadata", FMetaData);
    FRoot->Data()->AddItem("MarkInfo", new TPdfRawText("<</Marked true>>"));
    FStructTree = new TPdfDictionary(mgr);
    FRoot->Data()->AddItem("StructTreeRoot", FStructTree);
}

void TPdfDocument::WriteXmpMetadata()
{
    TPdfInfo* info = Info();
    // Info strings are UTF-16; they are converted to UTF-8, then escaped for XML text.
    auto text = [](const std::u16string& s) { return XmlEscape(qul::UnicodeToUTF8(s)); };
    // Dates are written as ISO text with a T separator and a trailing Z.
    auto date = [](qul::TDateTime d) { return qul::DateTimeToIsoText(d, true, 'T') + "Z"; };
    // With no level set, row 0 leaves pdfaid:part and pdfaid:conformance empty.
    const auto* part = kPdfAParts[int(fPDFA)];
    std::string x;
    // The begin attribute holds the UTF-8 byte order mark that the packet wrapper carries.
    x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
    x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"QulPdf\">";
    x += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    x += "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">";
    x += "<xmp:CreateDate>" + date(info->CreationDate()) + "</xmp:CreateDate>";
    x += "<xmp:ModifyDate>" + date(info->ModDate()) + "</xmp:ModifyDate>";
    x += "<xmp:CreatorTool>" + text(info->Creator()) + "</xmp:CreatorTool></rdf:Description>";
    x += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
    x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + text(info->Title()) + "</rdf:li></rdf:Alt></dc:title>";
    x += "<dc:creator><rdf:Seq><rdf:li xml:lang=\"x-default\">" + text(info->Author()) +
         "</rdf:li></rdf:Seq></dc:creator>";
    x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + text(info->Subject()) +
         "</rdf:li></rdf:Alt></dc:description></rdf:Description>";
    x += "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">";
    x += "<pdf:Keywords>" + text(info->Keywords()) + "</pdf:Keywords>";
    // Producer is read as PDF text straight from the info dictionary, already a byte string, so it
    // is only escaped, not converted.
    x += "<pdf:Producer>" + XmlEscape(info->Data()->PdfTextValueByName("Producer")) +
         "</pdf:Producer></rdf:Description>";
    x += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">";
    x += std::string("<pdfaid:part>") + part[0] + "</pdfaid:part><pdfaid:conformance>" + part[1] +
         "</pdfaid:conformance></rdf:Description>";
    // The end="w" trailer marks the packet as writable in place.
    x += "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    // Needs CreatePdfAStructures to have made FMetaData first.
    FMetaData->Writer().Add(x);
}

} // namespace qpdf
