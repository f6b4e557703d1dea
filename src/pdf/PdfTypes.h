#pragma once
// Shared types of the PDF engine: errors, enumerations, rectangles and the
// determinism hooks (clock and random source) a document takes from outside.

#include "utility/DateTime.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace qpdf {

// Every error the engine raises.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A bad argument.
class EPdfInvalidValue : public PdfError {
public:
    using PdfError::PdfError;
};
// A call out of order.
class EPdfInvalidOperation : public PdfError {
public:
    using PdfError::PdfError;
};

enum class TPdfFileFormat { pdf13, pdf14, pdf15, pdf16 };
enum class TPdfALevel { pdfaNone, pdfa1A, pdfa1B, pdfa2A, pdfa2B, pdfa3A, pdfa3B };
enum class TPdfCompressionMethod { cmNone, cmFlateDecode };
enum class TPDFPaperSize { psA4, psA5, psA3, psA2, psA1, psA0, psLetter, psLegal, psUserDefined };
enum class TPdfAnnotationSubType { asTextNotes, asLink };
enum class TPdfAnnotationBorder { abSolid, abDashed, abBeveled, abInset, abUnderline };
enum class TPdfObjectType { otDirectObject, otIndirectObject, otVirtualObject };

struct TPdfRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TPdfBox {
    float Left = 0, Top = 0, Width = 0, Height = 0;
};

// Returns the current time in UTC as a TDateTime; dates in the file are UTC with "Z".
using TPdfClock = std::function<qul::TDateTime()>;
// Returns 32 random bits (file identifier, subset tags).
using TPdfRandomSource = std::function<std::uint32_t()>;

// The system clock in UTC.
qul::TDateTime PdfSystemClockUTC();
// A source seeded from the system's entropy.
TPdfRandomSource PdfSystemRandom();
// A reproducible source for tests and reproducible exports.
TPdfRandomSource PdfSeededRandom(std::uint32_t seed);

// TDateTime of a calendar date and time (no range check).
qul::TDateTime PdfEncodeDateTime(int year, int month, int day, int hour, int minute, int second);

} // namespace qpdf
