// PDF/A-1 structures and the XMP metadata packet of TPdfDocument.
#include "pdf/PdfDocument.h"

#include "utility/Utf8.h"

#include <lcms2.h>

#include <algorithm>

namespace qpdf {

std::string PdfSRGBProfile()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile)
        throw PdfError("PDF/A: cannot create the sRGB profile");
    cmsSetProfileVersion(profile, 2.1);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "sRGB IEC61966-2.1");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsUInt32Number size = 0;
    std::string bytes;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    if (bytes.size() < 128)
        throw PdfError("PDF/A: cannot write the sRGB profile");
    // A fixed creation date (lcms2 stamps the current time) keeps exports reproducible;
    // the optional profile identifier, a digest over the header, is left zero.
    static constexpr std::uint16_t kDate[6] = {2000, 8, 11, 19, 51, 59};
    for (int i = 0; i < 6; ++i) {
        bytes[std::size_t(24 + 2 * i)] = char(kDate[i] >> 8);
        bytes[std::size_t(25 + 2 * i)] = char(kDate[i] & 0xFF);
    }
    std::fill(bytes.begin() + 84, bytes.begin() + 100, '\0');
    return bytes;
}

namespace {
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

constexpr const char* kPdfAParts[][2] = {{"", ""}, {"1", "A"}, {"1", "B"}, {"2", "A"},
                                         {"2", "B"}, {"3", "A"}, {"3", "B"}};
} // namespace

void TPdfDocument::CreatePdfAStructures()
{
    RequireFileFormat(TPdfFileFormat::pdf14);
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
    profile->Attributes()->AddItem("N", 3);
    profile->Writer().Add(PdfSRGBProfile());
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
    auto text = [](const std::u16string& s) { return XmlEscape(qul::UnicodeToUTF8(s)); };
    auto date = [](qul::TDateTime d) { return qul::DateTimeToIsoText(d, true, 'T') + "Z"; };
    const auto* part = kPdfAParts[int(fPDFA)];
    std::string x;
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
    x += "<pdf:Producer>" + XmlEscape(info->Data()->PdfTextValueByName("Producer")) +
         "</pdf:Producer></rdf:Description>";
    x += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">";
    x += std::string("<pdfaid:part>") + part[0] + "</pdfaid:part><pdfaid:conformance>" + part[1] +
         "</pdfaid:conformance></rdf:Description>";
    x += "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    FMetaData->Writer().Add(x);
}

} // namespace qpdf
