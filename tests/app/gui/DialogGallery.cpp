// Pictures of the job and preference dialogs for a visual check, written to
// <build>/gallery/dialogs.
#include "DialogTestSupport.h"

#include "app/gui/CalidrexAanpassenFormaatSchermen.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/CalidrexGrenzen.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexSchattingTijdstappen.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"
#include "app/Settings.h"
#include "TestEnvironment.h"
#include "app/gui/WerkbladInstellingen.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The window as the screen shows it: a workspace child with its frame.
} // namespace

TEST_F(DialogTest, GalleryOfTheDialogs)
{
    // The pictures go to a "dialogs" folder beside the gallery folder.
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR "/../dialogs");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString existing = TestUserFolder() + QStringLiteral("/Tunnel wall.Calidrex");
    {
        // An empty file is created so that the first recent entry exists on disk; the "(deleted)"
        // entry is never created.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Each dialog is pictured in English and in Dutch. The language setting is written before
    // Start, and the language code ends each file name.
    for (const bool dutch : {false, true}) {
        const QString lang = dutch ? QStringLiteral("nl") : QStringLiteral("en");
        WriteLanguageSetting(dutch);
        InitializeJobData();
        ProblemText = {QStringLiteral("Tunnel lining, segment 3"), QStringLiteral("RWS fire curve, 120 minutes")};
        StartShown();
        form->resize(1300, 900);
        // Lets events settle, then grabs the MDI frame through Framed, so the picture includes the
        // title bar; for example "description-en.png".
        const auto save = [&](QWidget* w, const char* name) {
            ProcessEvents(20);
            EXPECT_TRUE(Framed(w)->grab().save(dir + QStringLiteral("/%1-%2.png").arg(QLatin1String(name), lang)));
        };

        Run("Beschrijvingprobleem1Click");
        ASSERT_NE(Form3, nullptr);
        save(Form3, "description");
        // Queues a Yes for any question raised while the window closes, so the close does not wait
        // on a message.
        messages->Answer(mrYes);
        CloseByFrame(Form3);

        Run("Stuurgrootheden1Click");
        ASSERT_NE(Stuurgrootheden, nullptr);
        Stuurgrootheden->BitBtn4->click();
        // The frame is sized to the dialog's size hint plus 20x40 after BitBtn4's click.
        Framed(Stuurgrootheden)->resize(Stuurgrootheden->sizeHint() + QSize(20, 40));
        save(Stuurgrootheden, "control");
        Stuurgrootheden->Button1->click();
        ASSERT_NE(SchattingTijdstappen, nullptr);
        save(SchattingTijdstappen, "advice");
        // The same advice window is shown again with changed Advice flags: SetTexts redraws it
        // first as clipped, then as having no advice.
        SchattingTijdstappen->Advice.Clipped = true;
        SchattingTijdstappen->SetTexts();
        save(SchattingTijdstappen, "advice-clipped");
        SchattingTijdstappen->Advice.Available = false;
        SchattingTijdstappen->SetTexts();
        save(SchattingTijdstappen, "advice-none");
        messages->Answer(mrYes);
        CloseByFrame(Stuurgrootheden);

        Run("Begrenzingen1Click");
        ASSERT_NE(CalidrexMogelijkheden, nullptr);
        save(CalidrexMogelijkheden, "capabilities");
        CloseByFrame(CalidrexMogelijkheden);

        // Turns HDPI awareness off and fixes a screen height of 1188, then writes these settings,
        // so the window-size dialog opens on them; awareness is switched back on after the
        // picture.
        ScreenInfo.HDPI_Aware = false;
        UseActualScreenHeight = false;
        ChosenScreenHeight = 1188;
        WriteScreenRatioSettings();
        Run("AanpassenFormaatSchermenDialog");
        ASSERT_NE(AanpassenFormaatSchermen, nullptr);
        save(AanpassenFormaatSchermen, "window-size");
        CloseByFrame(AanpassenFormaatSchermen);
        ScreenInfo.HDPI_Aware = true;

        form->RecentFiles[0] = existing;
        form->RecentFiles[1] = TestUserFolder() + QStringLiteral("/Slab 200 (deleted).Calidrex");
        form->RecentFiles[2] = TestUserFolder() + QStringLiteral("/Cavity wall.Calidrex");
        Run("Wissenlijst1Click");
        ASSERT_NE(VerwijderenBestandenLijst, nullptr);
        // Ticks the second entry, so the picture shows a checked item.
        VerwijderenBestandenLijst->CheckListBox1->item(1)->setCheckState(Qt::Checked);
        save(VerwijderenBestandenLijst, "recent-files");
        VerwijderenBestandenLijst->close();

        Run("Uitvoerwetenschappelijkformaat1Click");
        ASSERT_NE(NumeriekFormaatSetUp, nullptr);
        NumeriekFormaatSetUp->RadioGroup1->Item(2)->click();
        NumeriekFormaatSetUp->RadioGroup2->Item(2)->click();
        save(NumeriekFormaatSetUp, "number-format");
        CloseByFrame(NumeriekFormaatSetUp);

        Run("Achtergrondwerkblad1Click");
        ASSERT_NE(Werkblad, nullptr);
        Werkblad->RadioGroup1->Item(2)->click();
        save(Werkblad, "workspace");
        Werkblad->close();

        // The main window is destroyed and events run before the next language starts a new one.
        form.reset();
        ProcessEvents();
    }
}
