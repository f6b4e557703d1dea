#include "app/CalidrexDecla.h"
#include "app/gui/StandardDialogTexts.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

struct QtTextCase {
    const char* context;
    const char* english; // Qt's own text, as Qt asks for it
    const char* dutch;
};

} // namespace

// The print dialog's questions about its output file, asked in Qt's own box,
// speak the program's language as the rest of the dialog does.
TEST(StandardDialogTexts, PrintDialogFileQuestionsInTheProgramsLanguage)
{
    const QtTextCase cases[] = {
        {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", "%1 bestaat al.\nWilt u het overschrijven?"},
        {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.",
         "%1 is een map.\nKies een andere bestandsnaam."},
        {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.",
         "Bestand %1 is niet beschrijfbaar.\nKies een andere bestandsnaam."},
        {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 bestaat al.\nWilt u het vervangen?"},
        {"QPrintDialog", "Print", "Afdrukken"},
    };
    for (const int offset : {10000, 20000}) {
        LanguageOffset = offset;
        for (const QtTextCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.context << ": " << c.english << ", offset " << offset);
            EXPECT_EQ(StandardDialogText(c.context, c.english).toStdString(),
                      offset == 10000 ? std::string(c.dutch) : std::string(c.english));
        }
    }
    // Another class's text of the same words is Qt's own.
    EXPECT_TRUE(StandardDialogText("QTextEdit", cases[0].english).isEmpty());
    LanguageOffset = 20000;
}
