// Figures at the report headings: a two-layer job is calculated and its report
// opened; the figure commands put each graph at its heading, at the size the
// figure-size field asks for, and stop on Esc.

#include "EditorTestSupport.h"
#include "MessageRecorder.h"
#include "ReportTestSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "platform/richtext/RichTextPictures.h"
#include "report/RunCalculation1D.h"
#include "report_editor/FigureInsertion.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QImage>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fixture job: two layers, layer 1 with three conductivity points and one
// specific-heat point; ISO fire on both sides, the right side also with block
// radiation; three output times.
void BuildFigureJob()
{
    BuildOneLayerJob();
    LayerCount = 2;
    ConductivityPoints[1] = 3;
    PropertyTemp(ConductivityTable, 1, 3) = 900;
    PropertyValue(ConductivityTable, 1, 3) = 0.8;
    LayerThickness[2] = 0.1;
    LayerDensity[2] = 1200;
    LayerStartTemperature[2] = 20;
    LayerMax100[2] = false;
    LayerIsCavity[2] = false;
    ConductivityPoints[2] = 1;
    PropertyTemp(ConductivityTable, 2, 1) = 20;
    PropertyValue(ConductivityTable, 2, 1) = 0.5;
    SpecificHeatPoints[2] = 1;
    PropertyTemp(SpecificHeatTable, 2, 1) = 20;
    PropertyValue(SpecificHeatTable, 2, 1) = 1000;
    EModulusPoints[2] = ExpansionPoints[2] = CompressiveStrengthPoints[2] = 1;
    PropertyTemp(EModulusTable, 2, 1) = 20;
    PropertyValue(EModulusTable, 2, 1) = 10000;
    PropertyTemp(ExpansionTable, 2, 1) = 20;
    PropertyValue(ExpansionTable, 2, 1) = 1.0;
    PropertyTemp(CompressiveStrengthTable, 2, 1) = 20;
    PropertyValue(CompressiveStrengthTable, 2, 1) = 20;
    TTempRandvoorwaarden& right = BoundaryConditions[1];
    right.TEMPVERLOOP = CurveIso;
    right.IsoQDUUR = 120;
    right.TEMPTNUL = 20;
    TimeStepCount = 18;
    OutputTimeCount = 3;
    OutputTimes[1] = 6;
    OutputTimes[2] = 12;
    OutputTimes[3] = 18;
}

struct TReportFixture {
    QTemporaryDir dir;
    TEditForm* editor = nullptr;

    explicit TReportFixture(int scale = 100)
    {
        BuildFigureJob();
        JobFileName = dir.filePath(QStringLiteral("figures.Calidrex"));
        EXPECT_EQ(RunCalculation1D(), TCalculationOutcome::Calculated);
        ResultsUpToDate = true;
        ChosenScreenHeight = DesignScreenHeight;
        UseActualScreenHeight = false;
        WriteSettingInteger(QStringLiteral("EditForm"), QStringLiteral("SchaalFactorFiguren"), scale);
        editor = OpenEditor(dir.filePath(QStringLiteral("figures.TMU")));
        EditForm = editor;
    }
    ~TReportFixture()
    {
        EditForm = nullptr;
        delete editor;
    }
};

struct TPicture {
    QString before; // text of the paragraph before the picture's paragraph
    QString line;   // the picture's paragraph, pictures as "#"
    QString after;  // the next paragraph
    QString after2; // the one after that
    QSize size;
    QImage image;
};

std::vector<TPicture> Pictures(const QTextDocument& doc)
{
    std::vector<TPicture> pictures;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line;
        std::vector<QImage> images;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().isImageFormat()) {
                line += QString(f.length(), QLatin1Char('#'));
                for (int i = 0; i < f.length(); ++i)
                    images.push_back(PictureImage(doc, f.charFormat().toImageFormat()));
            } else {
                line += f.text();
            }
        }
        for (const QImage& image : images)
            pictures.push_back(
                {b.previous().text(), line, b.next().text(), b.next().next().text(), image.size(), image});
    }
    return pictures;
}

// Where each picture of the all-pictures command belongs: a text of the
// paragraph before, the picture's own paragraph or the one after.
struct TPlace {
    const char* heading;
    enum { Before, Line, After, After2 } where;
    int count;
    QSize size; // at 100 %
};

TEST(FigureInsertion, AllPicturesAtTheirHeadings)
{
    TReportFixture fixture;
    TEditForm& e = *fixture.editor;
    ASSERT_TRUE(e.SpeedButton8->isEnabled());
    e.SpeedButton6->click();
    for (QToolButton* b : {e.SpeedButton3, e.SpeedButton5, e.SpeedButton8, e.SpeedButton6})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(EditorInsertingFigures);

    const QSize side(500, 400), layer(425, 390), result(475, 420);
    const TPlace places[] = {
        {"Layer  Temp. Heat conductioncoef.", TPlace::After, 1, layer},  // layer 1: conductivity only
        {"*** Conditions at SIDE    1   ***", TPlace::Before, 1, side},   // ISO curve
        {"*** Conditions at SIDE    2   ***", TPlace::Before, 1, side},   // ISO curve
        {"** The heat radiation has a block like distribution **", TPlace::Before, 1, side},
        {"Place    Temperature", TPlace::After, 2 * 3, result},           // temperatures and stresses
        {"Equivalent mean RISE", TPlace::After, 2, result},              // all output times
        {"--- LEFT side of layer no.:   1", TPlace::Before, 1, result},
        {"--- LEFT side of layer no.:   2", TPlace::Before, 1, result},
        {"--- Right side of layer no.   2", TPlace::Before, 1, result},
        {"**** Heat flux at the LEFT- and RIGHT side ****", TPlace::Before, 1, result}, // flux
        {"**** Heat flux at the LEFT- and RIGHT side ****", TPlace::After2, 1, result}, // all planes
    };
    const std::vector<TPicture> pictures = Pictures(*e.RichEdit1->document());
    int expected = 0;
    for (const TPlace& place : places) {
        int found = 0;
        for (const TPicture& p : pictures) {
            const QString& text = place.where == TPlace::Before  ? p.before
                                  : place.where == TPlace::After  ? p.after
                                  : place.where == TPlace::After2 ? p.after2
                                                                  : p.line;
            if (text.startsWith(QLatin1String(place.heading))) {
                ++found;
                EXPECT_EQ(p.size, place.size) << place.heading;
            }
        }
        EXPECT_EQ(found, place.count) << place.heading;
        expected += place.count;
    }
    EXPECT_EQ(int(pictures.size()), expected);
    // Temperatures and stresses of one output time are two different graphs.
    for (size_t i = 0; i + 1 < pictures.size(); ++i)
        if (pictures[i].line == QLatin1String("##") && pictures[i + 1].line == QLatin1String("##")) {
            EXPECT_NE(pictures[i].image, pictures[i + 1].image) << i;
            ++i;
        }

    // The report with its figures, for the gallery.
    QDir().mkpath(QStringLiteral(CALIDREX_GALLERY_DIR));
    e.resize(1000, 760);
    const int at = e.RichEdit1->document()->find(QStringLiteral("Place    Temperature")).selectionStart();
    QTextCursor c(e.RichEdit1->document());
    c.setPosition(at);
    e.RichEdit1->setTextCursor(c);
    e.RichEdit1->ensureCursorVisible();
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.grab().save(QStringLiteral(CALIDREX_GALLERY_DIR "/editor-with-figures.png")));
    for (size_t i : {size_t(1), size_t(4), size_t(5), pictures.size() - 1})
        EXPECT_TRUE(pictures[i].image.save(QStringLiteral(CALIDREX_GALLERY_DIR "/figure-%1.png").arg(i)));
}

TEST(FigureInsertion, SizeAtTwiceTheDesignSize)
{
    TReportFixture fixture(200);
    TEditForm& e = *fixture.editor;
    EXPECT_EQ(e.Edit2->text(), QStringLiteral("200%"));
    e.SpeedButton3->click();
    e.SpeedButton5->click();
    std::vector<QSize> sizes;
    for (const TPicture& p : Pictures(*e.RichEdit1->document()))
        sizes.push_back(p.size);
    EXPECT_EQ(sizes, (std::vector<QSize>{QSize(850, 780), QSize(1000, 800), QSize(1000, 800), QSize(1000, 800)}));
    // Result figures of the first output time only: the text after its table goes.
    QTextDocument* doc = e.RichEdit1->document();
    QTextCursor rest(doc);
    rest.setPosition(doc->find(QStringLiteral("Equivalent mean RISE")).selectionStart());
    rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    rest.removeSelectedText();
    e.SpeedButton8->click();
    const std::vector<TPicture> all = Pictures(*e.RichEdit1->document());
    ASSERT_EQ(all.size(), 6u); // temperatures and stresses
    EXPECT_EQ(all[4].size, QSize(950, 840));
    EXPECT_EQ(all[5].size, QSize(950, 840));
}

TEST(FigureInsertion, ScaleField)
{
    TEditForm e;
    const struct {
        const char* typed;
        int stored;
    } typed[] = {{"abc", 100}, {"0", 100}, {"12a", 12}, {"99999", 300}, {"99999999999999999999", 300},
                 {"150%", 150}, {"3", 3},   {"-20", 100}};
    for (const auto& c : typed) {
        e.Edit2->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(e.SchaalFactorFiguren, c.stored) << c.typed;
        EXPECT_EQ(ReadSettingInteger(QStringLiteral("EditForm"), QStringLiteral("SchaalFactorFiguren"), -1, -1),
                  c.stored)
            << c.typed;
    }
    const struct {
        int from, step, to;
    } spins[] = {{7, -5, 2}, {5, -5, 5}, {2, -5, 5}, {100, 5, 105}, {300, 5, 300}};
    for (const auto& c : spins) {
        e.Edit2->setText(QString::number(c.from));
        if (c.step > 0)
            e.SpinButton1UpClick();
        else
            e.SpinButton1DownClick();
        EXPECT_EQ(e.SchaalFactorFiguren, c.to) << c.from;
        EXPECT_EQ(e.Edit2->text(), QString::number(c.to) + QLatin1Char('%'));
    }
    // A new editor starts with the stored size.
    TEditForm again;
    EXPECT_EQ(again.Edit2->text(), QStringLiteral("300%"));
}

// Answers the stop question as scripted and tries to close the editor meanwhile.
class StopAnswerer : public IMessagePresenter {
public:
    explicit StopAnswerer(int answer) : answer_(answer), previous_(SetMessagePresenter(this)) {}
    ~StopAnswerer() override { SetMessagePresenter(previous_); }
    int ShowMessage(const QString& msg, TMsgDlgType, TMsgDlgButtons, bool) override
    {
        ++asked;
        if (msg.startsWith(LoadUIText(1045)) && EditForm) {
            closedMeanwhile = EditForm->close();
            otherCommandOpen = EditForm->SpeedButton5->isEnabled() || EditForm->PDFKnop->isEnabled();
        }
        return answer_;
    }
    int asked = 0;
    bool closedMeanwhile = false;
    bool otherCommandOpen = true;

private:
    int answer_;
    IMessagePresenter* previous_;
};

// A figure that cannot be drawn is reported as such, not as a lack of memory;
// one that would not fit in the memory the system has left is a lack of memory.
TEST(FigureInsertion, FailuresSayWhatFailed)
{
    struct Case {
        const char* name;
        int screenHeight; // the figures' design size is scaled by it
        QString message;
    };
    const Case cases[] = {
        // 500 x 400 design pixels become 0 x 0.
        {"no pixels to draw on", 1, LoadUIText(1591).arg(0).arg(0)},
        // About 900 million pixels wide.
        {"larger than the memory", 2'000'000'000, LoadUIText(1044)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportFixture fixture;
        TEditForm& e = *fixture.editor;
        ChosenScreenHeight = c.screenHeight;
        MessageRecorder messages;
        e.SpeedButton3->click();
        ChosenScreenHeight = DesignScreenHeight;
        ASSERT_GE(messages.Count(), 1);
        for (const RecordedMessage& m : messages.messages) {
            EXPECT_EQ(m.text, c.message);
            EXPECT_EQ(m.type, mtError);
        }
        EXPECT_TRUE(Pictures(*e.RichEdit1->document()).empty());
    }
}

TEST(FigureInsertion, EscapeAsksToStop)
{
    for (const int answer : {mrNo, mrYes}) {
        TReportFixture fixture;
        TEditForm& e = *fixture.editor;
        StopAnswerer answerer(answer);
        QCoreApplication::postEvent(e.RichEdit1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        e.SpeedButton3->click();
        EXPECT_EQ(answerer.asked, 1);
        EXPECT_FALSE(answerer.closedMeanwhile);
        EXPECT_FALSE(answerer.otherCommandOpen);
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(Pictures(*e.RichEdit1->document()).size(), answer == mrYes ? 1u : 3u);
        EXPECT_EQ(e.StoppenAfbeeldingen, answer == mrYes);
        EXPECT_FALSE(e.SpeedButton3->isEnabled());
        // Without a figure command running, Esc asks nothing.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(e.RichEdit1, &esc);
        EXPECT_EQ(answerer.asked, 1);
    }
}

// The figures draw the job in memory: once it differs from the job the report
// was made from (a value stored by an editor, confirmed or not), every figure
// command says so and inserts nothing; the job as it was draws them again.
TEST(FigureInsertion, ChangedJobInsertsNoFigures)
{
    struct Case {
        const char* name;
        std::function<void(bool)> change; // true: change, false: change back
    };
    const Case cases[] = {
        {"duration of the fire curve", [](bool on) { BoundaryConditions[1].IsoQDUUR = on ? 60 : 120; }},
        {"conductivity table", [](bool on) { PropertyValue(ConductivityTable, 1, 3) = on ? 0.9 : 0.8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportFixture fixture;
        TEditForm& e = *fixture.editor;
        c.change(true);
        ResultsUpToDate = false;
        for (QToolButton* b : {e.SpeedButton3, e.SpeedButton5, e.SpeedButton6}) {
            MessageRecorder messages;
            b->click();
            EXPECT_TRUE(messages.Has(4942)) << b->objectName().toStdString();
            EXPECT_TRUE(b->isEnabled());
        }
        EXPECT_TRUE(Pictures(*e.RichEdit1->document()).empty());
        c.change(false);
        MessageRecorder messages;
        e.SpeedButton3->click();
        EXPECT_EQ(messages.Count(), 0);
        EXPECT_EQ(Pictures(*e.RichEdit1->document()).size(), 3u);
    }
}

TEST(FigureInsertion, EchoOnlyReportHasNoResultFigures)
{
    TReportFixture fixture;
    ResultsUpToDate = false;
    TEditForm echo;
    EXPECT_FALSE(echo.SpeedButton8->isEnabled());
    EditForm = fixture.editor;
    ResultsUpToDate = true;
}

} // namespace
