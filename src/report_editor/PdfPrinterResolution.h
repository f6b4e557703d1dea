#pragma once
// The default printer's resolution for the PDF renderer's map modes.

#include "pdf/PdfCanvas.h"

// Pixels per inch of the default printer; 300 x 300 when there is none.
qpdf::TPdfPoint32 DefaultPrinterResolution();
