// Pictures of the print preview (single, facing, compact), the three
// print-layout windows and printed pages, for looking at.

#include "EditorTestSupport.h"
#include "PrintTestSupport.h"
#include "TestEnvironment.h"
#include "app/gui/ScreenScaling.h"
#include "platform/richtext/RichTextFile.h"
#include "report_editor/CalidrexKopt.h"
#include "report_editor/CalidrexLogo.h"
#include "report_editor/CalidrexPrRp.h"
#include "report_editor/RichPreview.h"
#include "report_editor/RichPrint.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The gallery folder comes from the build; the test creates it before writing any picture into it.
const QString Dir = QStringLiteral(CALIDREX_GALLERY_DIR);

// The first pages of the example report.
void ReportStart(QTextDocument& doc, int blocks)
{
    // The loaded example report is cut down to blocks 0 to blocks-1. The cursor starts at block
    // number `blocks` and selects to the end, so a value of 330 keeps blocks 0–329. ASSERT_TRUE in
    // a void helper returns from the helper only, so the caller carries on with whatever was
    // loaded.
    ASSERT_TRUE(LoadTextFile(ExampleReportFile(), doc).Loaded);
    QTextCursor c(doc.findBlockByNumber(blocks));
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

QImage GalleryLogo()
{
    // The logo is drawn in memory, so the gallery needs no image file: white bold text centred on
    // a blue field of 200×80 pixels.
    QImage logo(200, 80, QImage::Format_RGB32);
    logo.fill(QColor(0, 90, 160));
    QPainter p(&logo);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28, QFont::Bold));
    p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("KOVA"));
    return logo;
}

void Grab(QWidget* w, const QString& name)
{
    // The widget is shown and pending events are handled before grab(), so its layout is done when
    // it is pictured. A failed save is reported with the file name but does not stop the test.
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(Dir + QLatin1Char('/') + name)) << name.toStdString();
}

} // namespace

TEST(PrintGallery, PreviewDialogsAndPrintedPages)
{
    ASSERT_TRUE(QDir().mkpath(Dir));
    const QString pdf = TestUserFolder() + QStringLiteral("/gallery.pdf");
    auto printer = PdfPrinter(pdf);
    SetSystemPrinter(printer.get());
    QTextDocument doc;
    ReportStart(doc, 330);
    TRichPrinter p;
    p.ShowProgress = false;
    p.SetTitle(QStringLiteral("Calidrex -- Calculation of temperature distribution"));
    p.HeaderFormat = QStringLiteral(">160");
    p.FooterFormat = QStringLiteral(">160");
    p.PageBorders = pbTop | pbBottom | pbLeft | pbRight;
    p.BitmapLogo = GalleryLogo();

    // Each tuple holds the picture name, the screen width the preview lays out for, and whether
    // compact mode is switched on after the preview is built.
    for (const auto& [name, width, compact] :
         {std::tuple{"preview-single", 1000, false}, std::tuple{"preview-facing", 1920, false},
          std::tuple{"preview-compact", 1920, true}}) {
        // The override is cleared after the loop, so the print and the windows below see the real
        // screen again.
        SetScreenSizeOverride(QSize(width, 1080));
        TRichPreviewForm* preview = p.PrintRichEditPreview(doc);
        ASSERT_NE(preview, nullptr);
        // A non-compact preview that opened a second window is moved on with NextPages before both
        // windows are grabbed.
        if (compact)
            preview->SetCompact(true);
        else if (preview->Preview2)
            preview->NextPages();
        Grab(preview, QStringLiteral("%1.png").arg(QLatin1String(name)));
        if (preview->Preview2)
            Grab(preview->Preview2, QStringLiteral("%1-second.png").arg(QLatin1String(name)));
        // Each pass builds a new preview from PrintRichEditPreview, so each one is deleted here.
        delete preview;
    }
    SetScreenSizeOverride(QSize());

    p.PrintRichEdit(doc, 1);
    const QString ppm = Tool(QStringLiteral("pdftoppm"));
    // pdftoppm is optional. Without it the printed pages are simply not pictured. With it, pages 1
    // and 2 of the PDF are rendered at 60 dpi under the printed-page prefix.
    if (!ppm.isEmpty())
        QProcess::execute(ppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), pdf,
                                Dir + QStringLiteral("/printed-page")});

    OpenPaperSettings();
    Grab(Form81, QStringLiteral("paper-settings.png"));
    auto* header = new TForm77;
    Grab(header, QStringLiteral("header-text.png"));
    auto* logo = new TForm85;
    Grab(logo, QStringLiteral("company-logo.png"));
    delete header;
    delete logo;
    delete Form81;
    // The printer is unset so that no later code prints into this test's PDF printer, which the
    // unique_ptr frees when the test ends.
    SetSystemPrinter(nullptr);
}
