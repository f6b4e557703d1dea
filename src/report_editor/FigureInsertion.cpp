// Figures at the report headings: the graphs of the sides, the layers and the
// results, rendered by the graph window without showing it and inserted at
// the heading each belongs to; the figure-size field; Esc to stop.

#include "report_editor/FigureInsertion.h"

#include "report_editor/CalidrexEditor.h"
#include "report_editor/re_bmp.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ScreenScaling.h"
#include "charts/Calidrexgrafisch.h"
#include "controls/RealSpin.h"
#include "platform/ProcessLimits.h"
#include "utility/TextCompare.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The settings section and key under which the figure size is kept. ReadFigureScale reads it when
// the field is set up, and Edit2Change writes it on every change of the field's text.
const QString FigureSection = QStringLiteral("EditForm");
const QString FigureValue = QStringLiteral("SchaalFactorFiguren");

constexpr int TextNotEnoughMemory = 1044;
constexpr int TextFigureNotDrawn = 1591;
constexpr int TextJobChangedSinceReport = 4942;

// Rounds to the nearest whole number under the current rounding mode, which is normally
// ties-to-even: 2.5 gives 2 and 3.5 gives 4. The figure sizes here come from design sizes times K,
// for example 500 × 1.25 = 625.
int Rounded(double x)
{
    return int(std::lrint(x));
}

// A heading without the blanks and control characters at both ends.
QString Trimmed(const QString& text)
{
    // Find compares text exactly, so headings are searched without the blanks the report puts
    // around them. The text goes through UTF-8 because qul::TrimUTF8 works on bytes.
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(qul::TrimUTF8(std::string_view(utf8.constData(), size_t(utf8.size()))));
}

// A number right-aligned in three places: 7 gives "  7" and 12 gives " 12". A longer number is not
// cut: 1234 stays "1234". It is appended to a plane heading so the search matches the report's
// padded numbering.
QString Right3(int n)
{
    return QStringLiteral("%1").arg(n, 3);
}

// True when the memory the process may still take would not hold a figure
// of `bytes` three times over (the picture, its copy in the document and the
// copy that the document's file gets).
bool MemoryShortFor(double bytes)
{
    // For example, a 625 by 500 figure at 4 bytes per pixel is 1,250,000 bytes. It is refused
    // unless at least 3,750,000 bytes are still available.
    return AvailableMemoryBytes() < 3 * bytes;
}

} // namespace

// Only leading blanks are skipped, and the first other character ends the reading. "120 %" gives
// 120, and " 7x" gives 7. "-5", "abc", "" and "0" all read as 0 and give the default. Only ASCII
// digits count: QChar::isDigit also accepts digits of other scripts, and their code minus '0'
// would not be a digit value.
int ParseFigureScale(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('%'));
    std::int64_t value = 0;
    int i = 0;
    while (i < digits.size() && digits[i] == QLatin1Char(' '))
        ++i;
    for (; i < digits.size() && digits[i].isDigit() && digits[i].unicode() < 128; ++i) {
        value = value * 10 + (digits[i].unicode() - '0');
        // Stopping as soon as the value passes the maximum also keeps a long run of digits from
        // overflowing the 64-bit sum. "999" returns 300 after its third digit.
        if (value > MaxFigureScale)
            return MaxFigureScale; // no need to read further
    }
    if (value <= 0)
        return DefaultFigureScale;
    return int(std::clamp<std::int64_t>(value, MinFigureScale, MaxFigureScale));
}

// 100 + 5 gives 105, and 298 + 5 gives 300. 5 − 5 = 0 and 3 − 5 = −2 both give
// LowestStepFigureScale, so stepping down never leaves the range.
int StepFigureScale(int scale, int step)
{
    const int next = scale + step;
    return next <= 0 ? LowestStepFigureScale : std::min(next, MaxFigureScale);
}

// ChosenScreenHeight is used unless UseActualScreenHeight asks for the real screen. When the
// screen size is invalid, the design height stands in, and the factor is then just scale / 100.
// For example, a screen twice the design height with a size of 50 gives 1.0.
double FigureScaleFactor(int scale)
{
    int screen = ChosenScreenHeight;
    if (UseActualScreenHeight) {
        const QSize size = ScreenSize();
        screen = size.isValid() ? size.height() : DesignScreenHeight;
    }
    return double(screen) / DesignScreenHeight * scale / 100.0;
}

TJobData JobOfFigures()
{
    // The body's grid, view and results lie outside the figures; they are
    // moved aside for the copy, not copied.
    TData3D body;
    // The swap leaves Model3D default-constructed while Job is copied, and the second swap puts
    // the body back, so the copy carries none of its data. Only Labda, LabdaN, SW and SWN are then
    // copied into the result by hand, which makes exactly these four count in the comparison with
    // ReportJob.
    std::swap(body, Model3D);
    TJobData job = Job;
    std::swap(body, Model3D);
    job.Model3D.Labda = body.Labda;
    job.Model3D.LabdaN = body.LabdaN;
    job.Model3D.SW = body.SW;
    job.Model3D.SWN = body.SWN;
    return job;
}

// One figure command (or the all-pictures command) while it runs.
struct TFigureRun {
    // K is fixed when a command starts, so a size typed while figures are being inserted applies
    // from the next command on.
    explicit TFigureRun(TEditForm* form) : Form(form), K(FigureScaleFactor(form->SchaalFactorFiguren)) {}

    TEditForm* Form;
    double K;         // figure pixels per design pixel
    // Each section searches forward from StartPos, so repeated headings of the same text are taken
    // in document order. RunFigureCommands sets it back to 0 before each command.
    int StartPos = 0; // where the next heading search starts
    int Inserted = 0;

    QTextDocument* Doc() const { return Form->RichEdit1->document(); }
    bool Stopped() const { return Form->StoppenAfbeeldingen; }

    // Position of `text` at or after `from`, -1 when it is not there.
    int Find(const QString& text, int from) const
    {
        // A section that has no heading text, such as a radiation curve of another kind, passes an
        // empty string. It is reported as not found, so no figure is placed.
        if (text.isEmpty())
            return -1;
        // Callers pass positions such as p − 1, which are below 0 when a heading stands at the
        // very start. Such positions are raised to 0 before searching.
        const QTextCursor c = Doc()->find(text, std::max(0, from), QTextDocument::FindCaseSensitively);
        return c.isNull() ? -1 : c.selectionStart();
    }

    void SetCaret(int n)
    {
        QTextCursor c(Doc());
        // characterCount() includes the document's final paragraph separator, so the last valid
        // caret position is one less. A position outside that range is clamped: for example,
        // SetCaret(p − 1) with p = 0 puts the caret at 0.
        c.setPosition(std::clamp(n, 0, Doc()->characterCount() - 1));
        Form->RichEdit1->setTextCursor(c);
    }

    int Caret() const { return Form->RichEdit1->textCursor().position(); }

    // Renders the graph at a design size of a by b and inserts it at the caret.
    void Figure(int kind, int a, int b, int tab = -1, bool stresses = false)
    {
        // Once Esc has been confirmed, every later figure of the run is skipped here, including
        // those in loops that do not check Stopped().
        if (Stopped())
            return;
        // Kinds 1, 2 and 13 draw results. When the results are no longer current, these figures
        // are left out without a message.
        const bool results = kind == 1 || kind == 2 || kind == 13;
        if (results && !ResultsUpToDate)
            return; // the results no longer belong to the job
        InsertedFigureIsMetafile = ClipboardAsMetafile;
        // These are the design size times K, for example 500 by 400 at K = 1.25, giving 625 by
        // 500. The same pixel count, at 4 bytes each, is checked against free memory.
        const int w = Rounded(a * K), h = Rounded(b * K);
        if (MemoryShortFor(4.0 * w * h)) {
            LocalizedMessageDlg(T(TextNotEnoughMemory), mtError, mbOK);
            return;
        }
        const QImage image = RenderGraphImage(kind, w, h, tab, stresses, K);
        if (image.isNull()) {
            LocalizedMessageDlg(T(TextFigureNotDrawn).arg(w).arg(h), mtError, mbOK);
            return;
        }
        InsertBitmapIntoRichEdit(Form->RichEdit1, image);
        ++Inserted;
        // This lets the Esc key reach eventFilter between two figures. A confirmed stop sets
        // StoppenAfbeeldingen, which the next Figure call and the section loops test.
        QCoreApplication::processEvents(); // Esc may ask to stop
    }

    void SideFigures();
    void LayerFigures();
    void ResultFigures();
};

// There are two passes over sides 0 and 1. The first places gas-temperature curves (kind 3) behind
// the T(97) headings. The second places radiation curves (kind 4) behind one of three headings,
// chosen by the side's curve type.
void TFigureRun::SideFigures()
{
    constexpr int a = 500, b = 400;
    GraphKind = 3;
    GraphOpenedFromInput = true;
    const QString side = T(97);
    for (int s = 0; s <= 1 && !Stopped(); ++s) {
        // The search uses the trimmed heading, but the caret offset is computed from the untrimmed
        // text plus its tail. For example, a 10-character heading found at 200 puts the caret at
        // 200 + 10 + 9 + 1 = 220.
        const int p = Find(Trimmed(side), StartPos);
        if (p < 0)
            continue;
        SetCaret(p + int(side.size()) + 9 + 1); // 9: the heading's tail "  1   ***"
        GraphSide = s;
        const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(s)];
        // Only sides with gas in their boundary condition and a curve other than CurveConstant get
        // a figure.
        if ((bc.TypeRandvoorwaarde == BcGasOnly || bc.TypeRandvoorwaarde == BcGasAndRadiation) &&
            bc.TEMPVERLOOP != CurveConstant)
            Figure(3, a, b);
        // The next side searches from the caret, which stands behind this heading and any figure
        // just placed. This way the second side cannot find the first side's heading again.
        StartPos = Caret();
    }
    // The radiation headings are searched again from the top of the text.
    StartPos = 0;
    GraphKind = 4;
    GraphOpenedFromInput = true;
    for (int s = 0; s <= 1 && !Stopped(); ++s) {
        const TTempRandvoorwaarden& bc = BoundaryConditions[size_t(s)];
        if (bc.TypeRandvoorwaarde != BcRadiationOnly && bc.TypeRandvoorwaarde != BcGasAndRadiation)
            continue;
        const int text = bc.VERLOOPSTRALING == RadiationBlock     ? 121
                         : bc.VERLOOPSTRALING == RadiationTable    ? 123
                         : bc.VERLOOPSTRALING == RadiationHalfSine ? 125
                                                                   : 0;
        const QString heading = text ? Trimmed(T(text)) : QString();
        const int p = Find(heading, StartPos);
        if (p >= 0) {
            SetCaret(p + int(heading.size()) + 1);
            GraphSide = s;
            Figure(4, a, b);
        }
        // The caret position is taken whether or not a heading was found, so a side without a
        // heading leaves the search where the last figure or caret was.
        StartPos = Caret();
    }
}

// Each table is one heading text, found again for every layer in turn. Under each heading, a
// figure is drawn for every property whose point table has more than one point for that layer.
// Graph kinds 5 and 6 always come; kinds 7, 10 and 11 come only when EquivalentLoadRequested is
// set.
void TFigureRun::LayerFigures()
{
    constexpr int a = 425, b = 390;
    struct TTable {
        int text;
        std::vector<std::pair<const LayerInts*, int>> kinds; // point counts and graph kind
    };
    std::vector<TTable> tables{{91, {{&ConductivityPoints, 5}, {&SpecificHeatPoints, 6}}}};
    if (EquivalentLoadRequested)
        tables.push_back({96, {{&EModulusPoints, 7}, {&ExpansionPoints, 10}, {&CompressiveStrengthPoints, 11}}});
    for (const TTable& table : tables) {
        const QString heading = T(table.text);
        StartPos = 0;
        for (int L = 1; L <= LayerCount && !Stopped(); ++L) {
            const int p = Find(Trimmed(heading), StartPos);
            // Fewer headings than layers ends this table, but not the other one.
            if (p < 0)
                break;
            // The figures go just before the heading. StartPos is set past the heading's text as
            // it was found, so the next layer's search does not match this same heading.
            SetCaret(p - 1);
            StartPos = p - 1 + int(heading.size());
            CurrentLayer = L;
            for (const auto& [points, kind] : table.kinds)
                if ((*points)[size_t(L)] > 1) {
                    GraphKind = kind;
                    Figure(kind, a, b);
                }
            if (table.text == 91)
                SetCaret(p + int(heading.size()) + 2);
        }
    }
}

void TFigureRun::ResultFigures()
{
    constexpr int a = 475, b = 420;
    GraphKind = 1;
    GraphShowsInput = false;
    GraphOfResults = true;
    const QString place = T(75);
    // One search per output time, each moving past the last heading found. If one is missing,
    // StartPos does not move, and the next output time repeats the same search.
    for (int i = 0; i < OutputTimeCount && !Stopped(); ++i) {
        const int p = Find(Trimmed(place), StartPos);
        if (p < 0)
            continue;
        SetCaret(p - 1);
        GraphPerOutputTime = false;
        // The stresses figure, when asked for, follows at the caret as it stands after the first
        // figure.
        Figure(1, a, b, i);
        StartPos = p + int(place.size());
        if (EquivalentLoadRequested)
            Figure(1, a, b, i, true);
    }
    const int rise = Find(Trimmed(T(76)), StartPos);
    if (rise >= 0 && !Stopped()) {
        GraphPerOutputTime = false;
        SetCaret(rise - 1);
        // Tab OutputTimeCount, one past the last output time, is the combined graph of all times.
        Figure(1, a, b, OutputTimeCount); // all output times
        if (EquivalentLoadRequested)
            Figure(1, a, b, OutputTimeCount, true);
    }
    StartPos = 0;
    GraphKind = 2;
    for (int v = 0; v <= LayerCount && !Stopped(); ++v) {
        // For example, with LayerCount 3, v = 0 to 2 search T(142) followed by "  1" to "  3", and
        // v = 3 searches T(1038) followed by "  3". These headings are not trimmed, since the
        // padded number belongs to the text.
        const QString heading = v < LayerCount ? T(142) + Right3(v + 1) : T(1038) + Right3(v);
        const int p = Find(heading, StartPos);
        if (p < 0)
            continue;
        SetCaret(p + int(heading.size()) + 1);
        Figure(2, a, b, v);
        // 10 is added to step past the heading's tail, so the next plane's search starts behind
        // it.
        StartPos = p + int(heading.size()) + 10;
    }
    const QString flux = Trimmed(T(1218));
    const int p = Find(flux, StartPos);
    if (p >= 0 && !Stopped()) {
        // The all-planes figure (tab LayerCount + 1) goes two places before the heading, and the
        // kind 13 figure goes two places behind it.
        SetCaret(p - 2);
        Figure(2, a, b, LayerCount + 1); // all planes
        SetCaret(p + int(flux.size()) + 2);
        Figure(13, a, b);
    }
}

// ---- the editor's side -------------------------------------------------------------

void TEditForm::CreateFigureBar()
{
    // Every widget is a child of FigureBar and is owned by it. The member pointers must all be set
    // before ConnectFigureBar, which connects to them.
    FigureBar = new QWidget(this);
    FigureBar->setObjectName(QStringLiteral("FigureBar"));
    auto* row = new QHBoxLayout(FigureBar);
    row->setContentsMargins(2, 0, 2, 2);
    row->setSpacing(1);
    Label1 = new QLabel(FigureBar);
    Label1->setObjectName(QStringLiteral("Label1"));
    row->addWidget(Label1);
    Edit2 = new QLineEdit(FigureBar);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setFixedWidth(48);
    row->addWidget(Edit2);
    SpinButton1 = new TSpinButton(FigureBar);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton1->setFixedSize(16, 22);
    row->addWidget(SpinButton1);
    row->addSpacing(6);
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QToolButton(FigureBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    // Picture glyphs: boundary curves, layers, results, all.
    SpeedButton3 = button("SpeedButton3", QStringLiteral("↑T"));
    SpeedButton5 = button("SpeedButton5", QStringLiteral("λ"));
    SpeedButton8 = button("SpeedButton8", QStringLiteral("≈"));
    SpeedButton6 = button("SpeedButton6", QStringLiteral("∑"));
    row->addSpacing(12);
    WordEditor = button("WordEditor", QStringLiteral("RTF"));
    OpenOfficeWriter = button("OpenOfficeWriter", QStringLiteral("Writer"));
    SpeedButton17 = button("SpeedButton17", QStringLiteral("HTML"));
    PDFKnop = button("PDFKnop", QStringLiteral("PDF"));
    row->addStretch(1);

    ConnectFigureBar();
    // The filter lets eventFilter catch Esc in the editor while figures are being inserted.
    RichEdit1->installEventFilter(this);
}

void TEditForm::SetFigureBarTexts()
{
    // The tooltips come from the same localized texts as the other captions, one text number per
    // button.
    Label1->setText(T(1039));
    const std::pair<QWidget*, int> hints[] = {{SpeedButton3, 1041}, {SpeedButton5, 1042}, {SpeedButton8, 1043},
                                              {SpeedButton6, 1040}, {PDFKnop, 1025},      {WordEditor, 1021},
                                              {OpenOfficeWriter, 1022}, {SpeedButton17, 1224}};
    for (const auto& [w, n] : hints)
        w->setToolTip(T(n));
}

void TEditForm::ConnectFigureBar()
{
    connect(SpeedButton3, &QToolButton::clicked, this, &TEditForm::SpeedButton3Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TEditForm::SpeedButton5Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TEditForm::SpeedButton8Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TEditForm::SpeedButton6Click);
    connect(WordEditor, &QToolButton::clicked, this, &TEditForm::WordEditorClick);
    connect(OpenOfficeWriter, &QToolButton::clicked, this, &TEditForm::OpenOfficeWriterClick);
    connect(SpeedButton17, &QToolButton::clicked, this, &TEditForm::SpeedButton17Click);
    connect(PDFKnop, &QToolButton::clicked, this, &TEditForm::PDFKnopClick);
    // TSpinButton reports its clicks through these callback members rather than Qt signals.
    SpinButton1->OnUpClick = [this](QObject*) { SpinButton1UpClick(); };
    SpinButton1->OnDownClick = [this](QObject*) { SpinButton1DownClick(); };
    connect(Edit2, &QLineEdit::textChanged, this, &TEditForm::Edit2Change);
    // Once typing ends the field shows the size in force.
    connect(Edit2, &QLineEdit::editingFinished, this,
            [this] { Edit2->setText(QString::number(SchaalFactorFiguren) + QLatin1Char('%')); });
}

void TEditForm::ReadFigureScale()
{
    // The stored number goes through ParseFigureScale as text, so a stored 0, a negative value or
    // 500 ends up within the limits just as a typed one would.
    SchaalFactorFiguren =
        ParseFigureScale(QString::number(ReadSettingInteger(FigureSection, FigureValue, DefaultFigureScale,
                                                            DefaultFigureScale)));
    // setText emits textChanged, so Edit2Change runs and writes the corrected value back to the
    // settings.
    Edit2->setText(QString::number(SchaalFactorFiguren) + QLatin1Char('%'));
}

void TEditForm::Edit2Change()
{
    // This runs on every keystroke. While "250" is typed, the value is briefly 2 and then 25, and
    // each is stored.
    SchaalFactorFiguren = ParseFigureScale(Edit2->text());
    WriteSettingInteger(FigureSection, FigureValue, SchaalFactorFiguren);
}

void TEditForm::SpinButton1UpClick()
{
    SpinButton1->setFocus();
    // The step is taken from the size in force, not from the field's text. For example, at 100 the
    // field becomes "105%", and Edit2Change then stores 105.
    Edit2->setText(QString::number(StepFigureScale(SchaalFactorFiguren, 5)) + QLatin1Char('%'));
}

void TEditForm::SpinButton1DownClick()
{
    SpinButton1->setFocus();
    Edit2->setText(QString::number(StepFigureScale(SchaalFactorFiguren, -5)) + QLatin1Char('%'));
}

namespace {

// Runs figure commands one after another as one busy period of the editor;
// each that ran disables its button, also when it ends by an error. False when
// none could run.
bool RunFigureCommands(TEditForm* form, TFigureRun*& running,
                       const std::vector<std::pair<QToolButton*, void (TFigureRun::*)()>>& commands)
{
    // A second command is refused while one is running, since the nested event processing in
    // Figure can deliver another button click. It is also refused while the editor is busy with
    // something else.
    if (running || form->Busy())
        return false;
    // The figures draw the job in memory: it must be the one the report was made from.
    if (!(JobOfFigures() == form->ReportJob)) {
        LocalizedMessageDlg(T(TextJobChangedSinceReport), mtWarning, mbOK);
        return false;
    }
    TEditorBusy busy(form);
    TFigureRun run(form);
    // The destructor clears running and EditorInsertingFigures on every way out, including an
    // exception. Because it is declared after run, it is destroyed before run, so running never
    // points at a run that no longer exists.
    struct TEnd {
        TFigureRun*& running;
        ~TEnd()
        {
            running = nullptr;
            EditorInsertingFigures = false;
        }
    } end{running};
    running = &run;
    // The focus goes to the editor so that Esc is delivered to its event filter.
    form->StoppenAfbeeldingen = false;
    EditorInsertingFigures = true;
    form->RichEdit1->setFocus();
    for (const auto& [button, body] : commands) {
        // The bar is disabled while busy; the button's own state counts.
        if (!button->isEnabledTo(button->parentWidget()) || form->StoppenAfbeeldingen)
            continue;
        struct TDisable {
            QToolButton* b;
            ~TDisable() { b->setEnabled(false); }
        } disable{button};
        // Each command searches its headings from the top of the text.
        run.StartPos = 0;
        (run.*body)();
    }
    return true;
}

} // namespace

void TEditForm::SpeedButton3Click()
{
    RunFigureCommands(this, fFigures, {{SpeedButton3, &TFigureRun::SideFigures}});
}

void TEditForm::SpeedButton5Click()
{
    RunFigureCommands(this, fFigures, {{SpeedButton5, &TFigureRun::LayerFigures}});
}

void TEditForm::SpeedButton8Click()
{
    RunFigureCommands(this, fFigures, {{SpeedButton8, &TFigureRun::ResultFigures}});
}

// The all-figures command runs layers, sides and results in that order. Its own button is disabled
// only when the run took place, which is when RunFigureCommands returns true.
void TEditForm::SpeedButton6Click()
{
    if (!SpeedButton6->isEnabled())
        return;
    if (RunFigureCommands(this, fFigures,
                          {{SpeedButton5, &TFigureRun::LayerFigures},
                           {SpeedButton3, &TFigureRun::SideFigures},
                           {SpeedButton8, &TFigureRun::ResultFigures}}))
        SpeedButton6->setEnabled(false);
}

bool TEditForm::eventFilter(QObject* watched, QEvent* event)
{
    // Esc is taken only while a run is going on (fFigures set); at other times the key reaches the
    // editor as usual.
    if (watched == RichEdit1 && event->type() == QEvent::KeyPress && fFigures &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        AskStopFigures();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TEditForm::AskStopFigures()
{
    // Once a stop has been confirmed, further Esc presses ask nothing. The dialog runs its own
    // event loop, and its answer is only read by Stopped() before the next figure.
    if (StoppenAfbeeldingen)
        return;
    if (BeepOnMessages)
        QApplication::beep();
    if (LocalizedMessageDlg(T(1045) + QStringLiteral("  ") + T(1046), mtInformation, mbYes | mbNo) == mrYes)
        StoppenAfbeeldingen = true;
}
