// The boundary-condition editor for the six faces of a three-dimensional body:
// face tabs and header, the virtual continuing edge, the loaded part of a face
// (quadrilateral by fractions or polygon), the rest of the face and the sketch.
#include "editors/CalidrexRandvoorwaarden.h"

#include "app/FacePolygon3D.h"
#include "app/gui/FieldExit.h"
#include "app/gui/Named.h"
#include "app/Faces3D.h"
#include "app/JobView3D.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "app/gui/Picture3DHooks.h"
#include "controls/LBLEFFCT.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

class TFaceCopyArrows : public QWidget {
public:
    // Two 16-pixel boxes side by side. The mouse x picks which way UpDownMouseDown copies.
    explicit TFaceCopyArrows(QWidget* parent) : QWidget(parent) { setFixedSize(33, 20); }
    std::function<void(int)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (OnMouseDown)
            OnMouseDown(int(event->position().x()));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::gray);
        p.setBrush(palette().button());
        p.drawRect(QRect(0, 0, 16, 19));
        p.drawRect(QRect(16, 0, 16, 19));
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        // The left box has a left-pointing arrow and the right box a right-pointing one.
        p.drawPolygon(QPolygonF({QPointF(11, 5), QPointF(5, 10), QPointF(11, 15)}));
        p.drawPolygon(QPolygonF({QPointF(21, 5), QPointF(27, 10), QPointF(21, 15)}));
    }
};

namespace {

// The polygon point count is clamped to 3..PolygonPointsKept wherever it is shown or stored.
constexpr int PolygonPointsKept = 4; // the job file keeps four points per face

// "Number of polygon points"
constexpr int TextPolygonPoints = 2906;

QLineEdit* NewFaceEdit(QWidget* parent, const QString& name, int width = 70)
{
    auto* e = Named(new QLineEdit(parent), name);
    e->setFixedWidth(width);
    return e;
}

// A fraction of a face's extent, shown with three decimals.
constexpr int FractionEditWidth = 58;

const QColor HeaderColours[3] = {QColor(0, 128, 0), QColor(255, 0, 255), QColor(255, 0, 0)};

// A body with one face hatched, the kind of picture the header shows.
QPixmap BodySketch(bool dutch)
{
    QPixmap p(90, 56);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::darkGray, 1));
    g.drawRect(6, 16, 56, 34);
    g.drawLine(6, 16, 24, 4);
    g.drawLine(62, 16, 80, 4);
    g.drawLine(24, 4, 80, 4);
    g.drawLine(80, 4, 80, 38);
    g.drawLine(62, 50, 80, 38);
    g.setPen(QPen(QColor(200, 0, 0), 1));
    // Red hatching over the front face of the drawn box.
    for (int x = 10; x < 62; x += 6)
        g.drawLine(x, 50, x + 4, 16 + (x % 12));
    g.setPen(Qt::black);
    // The axis letter is "Z" for the Dutch picture and "z" otherwise. SetFaceTexts shows only one
    // of the two images.
    g.drawText(QRect(0, 0, 88, 14), Qt::AlignRight, dutch ? QStringLiteral("Z") : QStringLiteral("z"));
    return p;
}

} // namespace

QString TRandvoorwaarden::FaceCaption(int Face)
{
    return FaceCaption3D(Face);
}

void TRandvoorwaarden::CreateFacePanels()
{
    TabControl1 = Named(new QTabBar(this), QStringLiteral("TabControl1"));
    for (int f = 0; f < FaceCount3D; ++f)
        TabControl1->addTab(QString());
    TabControl1->setFocusPolicy(Qt::StrongFocus);
    // Scroll buttons let all face tabs stay reachable when the window is narrower than their
    // captions.
    TabControl1->setUsesScrollButtons(true); // six long captions in a narrow window
    Panel14 = Named(new QFrame(this), QStringLiteral("Panel14"));
    Panel14->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel14->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    LabelEffect11 = NewHeadline(Panel14, "LabelEffect11");
    Image1 = Named(new QLabel(Panel14), QStringLiteral("Image1"));
    Image2 = Named(new QLabel(Panel14), QStringLiteral("Image2"));
    Image1->setPixmap(BodySketch(false));
    Image2->setPixmap(BodySketch(true));
    auto* header = new QHBoxLayout(Panel14);
    header->setContentsMargins(6, 2, 6, 2);
    header->addWidget(LabelEffect11, 1);
    header->addWidget(Image1);
    header->addWidget(Image2);
    CheckBox3 = Named(new QCheckBox(Panel13), QStringLiteral("CheckBox3"));
    LabelEffect12 = NewHeadline(this, "LabelEffect12");

    Panel20 = Named(new QFrame(this), QStringLiteral("Panel20"));
    Panel20->setFrameStyle(QFrame::Panel | QFrame::Raised);
    LabelEffect16 = NewHeadline(Panel20, "LabelEffect16");
    Label38 = Named(new QLabel(Panel20), QStringLiteral("Label38"));
    Label45 = Named(new QLabel(Panel20), QStringLiteral("Label45"));
    Label45->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    Label41 = Named(new QLabel(Panel20), QStringLiteral("Label41"));
    Label41->setWordWrap(true);
    PageControl1 = Named(new QTabWidget(Panel20), QStringLiteral("PageControl1"));
    Vierhoek = Named(new QWidget, QStringLiteral("Vierhoek"));
    Polygoon = Named(new QWidget, QStringLiteral("Polygoon"));
    PageControl1->addTab(Vierhoek, QString());
    PageControl1->addTab(Polygoon, QString());

    auto* quad = new QGridLayout(Vierhoek);
    quad->setContentsMargins(6, 6, 6, 6);
    for (int k = 0; k < 8; ++k) {
        LabeledEdit3to10[size_t(k)] =
            NewFaceEdit(Vierhoek, QStringLiteral("LabeledEdit%1").arg(k + 3), FractionEditWidth);
        FractionCaptions[size_t(k)] = Named(new QLabel(Vierhoek), QStringLiteral("LabeledEdit%1Label").arg(k + 3));
        // Edits 0..3 are α1..α4 and edits 4..7 are β1..β4, the four corners' fractions along the
        // two directions of the face.
        FractionCaptions[size_t(k)]->setText((k < 4 ? QStringLiteral("α%1") : QStringLiteral("β%1")).arg(k % 4 + 1));
    }
    // α1 α2 | α3 α4 on the first rows, β likewise below; copy arrows between each pair.
    const int arrowsOf[4][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}}; // UpDown4, UpDown1, UpDown2, UpDown3
    // Pair 0 sits in UpDown[3] (UpDown4) and pairs 1..3 in UpDown[0..2]. ArrangeFaces passes index
    // a+1 to UpDownMouseDown, whose table maps that number back to the same edit pair.
    const int arrowNames[4] = {4, 1, 2, 3};
    for (int pair = 0; pair < 4; ++pair) {
        // Pairs 0 and 1 share grid rows 0-1 (caption row, then edit row), and pairs 2 and 3 share
        // rows 2-3. Even pairs start at column 0 and odd pairs at column 3; the arrows sit in the
        // column between the two edits.
        const int row = (pair / 2) * 2, column = (pair % 2) * 3;
        const int left = arrowsOf[pair][0], right = arrowsOf[pair][1];
        quad->addWidget(FractionCaptions[size_t(left)], row, column);
        quad->addWidget(LabeledEdit3to10[size_t(left)], row + 1, column);
        auto* arrows = new TFaceCopyArrows(Vierhoek);
        arrows->setObjectName(QStringLiteral("UpDown%1").arg(arrowNames[pair]));
        UpDown[size_t(arrowNames[pair] - 1)] = arrows;
        quad->addWidget(arrows, row + 1, column + 1);
        quad->addWidget(FractionCaptions[size_t(right)], row, column + 2);
        quad->addWidget(LabeledEdit3to10[size_t(right)], row + 1, column + 2);
    }
    Image7 = Named(new QLabel(Vierhoek), QStringLiteral("Image7"));
    Image7->setFixedSize(130, 90);
    CheckBox6 = Named(new QCheckBox(Vierhoek), QStringLiteral("CheckBox6"));
    Label42 = Named(new QLabel(Vierhoek), QStringLiteral("Label42"));
    Label47 = Named(new QLabel(Vierhoek), QStringLiteral("Label47"));
    quad->addWidget(Label47, 4, 0, 1, 3);
    quad->addWidget(Image7, 5, 0, 3, 3);
    quad->addWidget(Label42, 5, 3, 1, 3);
    quad->addWidget(CheckBox6, 6, 3, 1, 3);
    quad->setRowStretch(8, 1);
    // The tab widget gets at least the height of the quadrilateral page plus its tab bar, so that
    // page is not squeezed when the polygon page is the smaller one.
    PageControl1->setMinimumHeight(Vierhoek->sizeHint().height() + PageControl1->tabBar()->sizeHint().height() + 8);

    auto* poly = new QGridLayout(Polygoon);
    Label49 = Named(new QLabel(Polygoon), QStringLiteral("Label49"));
    Label48 = Named(new QLabel(Polygoon), QStringLiteral("Label48"));
    Image8 = Named(new QLabel(Polygoon), QStringLiteral("Image8"));
    // Both pages show the same sketch, so both images get the same size, which DrawFaceSketch
    // reads from Image7.
    Image8->setFixedSize(Image7->size());
    Edit1 = NewFaceEdit(Polygoon, QStringLiteral("Edit1"));
    StringGrid1 = Named(new QTableWidget(0, 3, Polygoon), QStringLiteral("StringGrid1"));
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Punt n"), QStringLiteral("α(n)"), QStringLiteral("β(n)")});
    // The sketch beside the points, so the page is no taller than the quadrilateral's.
    poly->addWidget(Label49, 0, 0);
    poly->addWidget(Edit1, 0, 1);
    poly->addWidget(StringGrid1, 1, 0, 1, 2);
    poly->addWidget(Label48, 0, 2);
    poly->addWidget(Image8, 1, 2, Qt::AlignTop);
    poly->setColumnStretch(0, 1);
    poly->setRowStretch(2, 1);
    StringGrid1->setMinimumWidth(210);

    Panel21 = Named(new QFrame(Panel20), QStringLiteral("Panel21"));
    RadioGroup3 = new TRadioGroup(Panel21, "RadioGroup3", 3);
    Panel22 = Named(new QFrame(Panel21), QStringLiteral("Panel22"));
    Label43 = Named(new QLabel(Panel22), QStringLiteral("Label43"));
    Label46 = Named(new QLabel(Panel22), QStringLiteral("Label46"));
    MaskEdit27 = NewFaceEdit(Panel22, QStringLiteral("MaskEdit27"));
    MaskEdit31 = NewFaceEdit(Panel22, QStringLiteral("MaskEdit31"));
    auto* air = new QGridLayout(Panel22);
    air->setContentsMargins(0, 0, 0, 0);
    air->addWidget(Label43, 0, 0);
    air->addWidget(MaskEdit27, 0, 1);
    air->addWidget(Label46, 1, 0);
    air->addWidget(MaskEdit31, 1, 1);
    Panel23 = Named(new QFrame(Panel21), QStringLiteral("Panel23"));
    Label44 = Named(new QLabel(Panel23), QStringLiteral("Label44"));
    MaskEdit29 = NewFaceEdit(Panel23, QStringLiteral("MaskEdit29"));
    auto* fixed = new QGridLayout(Panel23);
    fixed->setContentsMargins(0, 0, 0, 0);
    fixed->addWidget(Label44, 0, 0);
    fixed->addWidget(MaskEdit29, 0, 1);
    // The two labels start hidden.
    Label39 = Named(new QLabel(QStringLiteral("Δver =  [m]"), Panel21), QStringLiteral("Label39"));
    Label40 = Named(new QLabel(QStringLiteral("Δhor =  [m]"), Panel21), QStringLiteral("Label40"));
    Label39->hide();
    Label40->hide();
    // The rest of the face follows the loaded part in the columns, a panel of its own.
    Panel21->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* rest = new QVBoxLayout(Panel21);
    rest->setContentsMargins(6, 4, 6, 6);
    rest->addWidget(RadioGroup3);
    rest->addWidget(Panel22);
    rest->addWidget(Panel23);

    auto* part = new QVBoxLayout(Panel20);
    part->setContentsMargins(6, 4, 6, 6);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelEffect16, Label38, Label45, Label41, PageControl1})
        part->addWidget(w);
    part->addStretch(1);
}

void TRandvoorwaarden::SetFaceTexts()
{
    const auto t = [](int n) { return LoadUIText(n); };
    for (int f = 0; f < FaceCount3D; ++f)
        TabControl1->setTabText(f, FaceCaption(f));
    CheckBox3->setText(t(841));
    LabelEffect12->SetCaption(t(843));
    Label38->setText(t(1206));
    Label41->setText(t(1207));
    Label47->setText(t(1208));
    Label48->setText(t(1208));
    Label49->setText(t(TextPolygonPoints));
    CheckBox6->setText(t(1209));
    Label42->setText(t(1209));
    LabelEffect16->SetCaption(FaceCaption(Side()));
    Label43->setText(t(362) + QStringLiteral(" [W/m2°C]"));
    RadioGroup3->setTitle(QStringLiteral("Randvoorwaarde rest oppervlak"));
    RadioGroup3->SetItems({t(362), t(1211), t(1212)});
    Label46->setText(t(1213) + QStringLiteral(" [°C]"));
    Label44->setText(t(158) + QStringLiteral(" [°C]"));
    PageControl1->setTabText(0, t(1214));
    PageControl1->setTabText(1, t(1215));
    Image1->setVisible(!DutchTexts);
    Image2->setVisible(DutchTexts);
}

void TRandvoorwaarden::ArrangeFaces()
{
    // Each widget's signal is routed to its handler here. The handlers return early while fFilling
    // is set, so filling the fields from code stores nothing.
    connect(TabControl1, &QTabBar::currentChanged, this, &TRandvoorwaarden::TabControl1Change);
    connect(CheckBox3, &QCheckBox::clicked, this, &TRandvoorwaarden::CheckBox3Click);
    connect(CheckBox6, &QCheckBox::clicked, this, &TRandvoorwaarden::CheckBox6Click);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TRandvoorwaarden::PageControl1Change);
    for (int k = 0; k < 8; ++k)
        connect(LabeledEdit3to10[size_t(k)], &QLineEdit::textChanged, this, [this, k] { FractionChange(k); });
    for (int a = 0; a < 4; ++a)
        UpDown[size_t(a)]->OnMouseDown = [this, a](int x) { UpDownMouseDown(a + 1, x); };
    RadioGroup3->OnClick = [this] { RadioGroup3Click(); };
    connect(Edit1, &QLineEdit::textChanged, this, &TRandvoorwaarden::Edit1Change);
    connect(StringGrid1, &QTableWidget::cellChanged, this, &TRandvoorwaarden::PolygonCellChanged);
    for (QLineEdit* e : {MaskEdit27, MaskEdit31, MaskEdit29})
        connect(e, &QLineEdit::editingFinished, this, &TRandvoorwaarden::RestOfFaceExit);
}

// ---------------------------------------------------------------------------
// Showing a face

void TRandvoorwaarden::TabControl1Changing()
{
    // The face still shown gets the values of its fields stored before the tab switch replaces
    // them.
    StoreSide(fShownSide);
}

void TRandvoorwaarden::TabControl1Change(int Face)
{
    if (fFilling)
        return;
    TBusyCursor busy;
    // The store must run before ShowSide and ShowFace, or the old face's edits would be
    // overwritten by the new face's values.
    TabControl1Changing();
    LabelEffect16->SetCaption(FaceCaption(Face));
    ShowSide();
    ShowFace(Face);
    RefreshGraph(); // an open load graph shows the face shown
}

void TRandvoorwaarden::ShowFaceHeadings()
{
    const int face = Side();
    LabelEffect11->SetCaption(LoadUIText(842) + QStringLiteral(": ") + FaceCaption(face));
    // Faces share a colour two by two: faces 0 and 1 take the first colour, 2 and 3 the second, 4
    // and 5 the third.
    LabelEffect11->SetFontColor(HeaderColours[face / 2]);
    LabelEffect16->SetCaption(FaceCaption(face));
}

// The face additions of ShowSide.
void TRandvoorwaarden::ShowFaceSide()
{
    const int face = Side();
    const TData3D& m = Model3D;
    ShowFaceHeadings();
    CheckBox3->setChecked(Record().VirtueleRand);
    CheckBox4->setChecked(m.BrandInclBoltzMannStraling[size_t(face)]);
    // The emission field is enabled and filled only when radiation is included for this face;
    // otherwise it keeps its previous text.
    LabeledEdit2->setEnabled(CheckBox4->isChecked());
    if (CheckBox4->isChecked())
        LabeledEdit2->setText(RealToStr(8, 8, 3, m.EmissieOpp[size_t(face)]));
    // Choosing the page here must not call PageControl1Change, which would store the page type
    // again.
    const QSignalBlocker quiet(PageControl1);
    // Any stored type other than 0 or 1 is shown as the nearest page.
    PageControl1->setCurrentIndex(std::clamp(m.TypeDeelOppervlak[size_t(face)], 0, 1));
}

void TRandvoorwaarden::ShowFace(int Face)
{
    const size_t f = size_t(std::clamp(Face, 0, FaceCount3D - 1));
    TData3D& m = Model3D;
    // With a virtual continuing edge the face has no loaded part or rest to edit, so both panels
    // are hidden.
    if (Record().VirtueleRand) {
        Panel20->hide();
        Panel21->hide();
        return;
    }
    Panel20->show();
    // std::exchange keeps the caller's fFilling, so a nested call does not clear a flag an outer
    // caller set.
    const bool filling = std::exchange(fFilling, true);
    for (int k = 0; k < 8; ++k) {
        // Edit k shows α[k+1] for k 0..3 and β[k-3] for k 4..7. For example edit 5 shows β2.
        const double v = k < 4 ? m.α[size_t(k + 1)][f] : m.β[size_t(k - 3)][f];
        LabeledEdit3to10[size_t(k)]->setText(RealToStr(6, 6, 3, v));
    }
    Edit1->setText(QString::number(m.AantalPolygoonPunten[f]));
    FillPolygonGrid(int(f));
    RadioGroup3->SetItemIndex(std::clamp(int(m.RestVanDeRand[f]), 0, 2));
    fFilling = filling;
    // ControleBrandOpp and RadioGroup3Click run after fFilling is restored. RadioGroup3Click then
    // stores the radio index it reads.
    ControleBrandOpp(int(f));
    RadioGroup3Click();
}

void TRandvoorwaarden::ControleBrandOpp(int TabIndex)
{
    const size_t f = size_t(std::clamp(TabIndex, 0, FaceCount3D - 1));
    // When the loaded part covers the whole face there is no rest of the face, so the checkbox is
    // held checked and hidden and the rest panel is hidden.
    if (!PartialFace3D(Model3D, int(f))) {
        Label42->setText(LoadUIText(1209));
        CheckBox6->setChecked(true);
        CheckBox6->hide();
        Panel21->hide();
        // The sketch shows this face too; the picture is not redrawn for it.
        DrawFaceSketch();
    } else {
        Label42->setText(LoadUIText(1210));
        CheckBox6->show();
        CheckBox6->setChecked(false);
        Panel21->show();
        DrawFaceSketch();
    }
}

void TRandvoorwaarden::DrawFaceSketch()
{
    const size_t f = size_t(Side());
    TData3D& m = Model3D;
    const int W = Image7->width(), H = Image7->height();
    QPixmap sketch(W, H);
    sketch.fill(Qt::white);
    {
        QPainter g(&sketch);
        g.setPen(QPen(Qt::black, 2));
        g.drawRect(QRect(1, 1, W - 2, H - 2));
        g.setPen(QPen(Qt::red, 1));
        g.setBrush(QColor(239, 228, 176));
        QPolygon corners;
        for (int k = 1; k <= 4; ++k)
            corners << QPoint(int(std::lround(W * m.α[size_t(k)][f])), int(std::lround((1 - m.β[size_t(k)][f]) * H)));
        g.drawPolygon(corners);
    }
    // Both pages show the loaded part.
    Image7->setPixmap(sketch);
    Image8->setPixmap(sketch);
    // Checked and hidden is the state ControleBrandOpp sets for a face that is loaded in full;
    // only a partial face is drawn in the 3D picture.
    const bool whole = CheckBox6->isChecked() && CheckBox6->isHidden();
    if (Picture3DOpen() && !whole) {
        KeepJobView3D(); // the face is shown, not stored as the job's section
        m.SelectieKnopen = true;
        m.TekenDeelOppervl = true;
        m.KeuzePlotVlak = int(f);
        RedrawPicture3D();
    }
    // The flag is cleared on every path, so the partial-face drawing stays on only for the redraw
    // above.
    m.TekenDeelOppervl = false;
}

// ---------------------------------------------------------------------------
// Editing a face

void TRandvoorwaarden::ClampFraction(double& Value, bool& Changed)
{
    Changed = false;
    // The negated test also catches NaN, which becomes 0. For example -0.2 becomes 0 and 1.5
    // becomes 1, both marked as changed.
    if (!(Value >= 0)) {
        Value = 0;
        Changed = true;
    } else if (Value > 1) {
        Value = 1;
        Changed = true;
    }
}

void TRandvoorwaarden::FractionChange(int k)
{
    // fFraction stops the setText below from calling this handler again.
    if (fFilling || fFraction)
        return;
    const size_t f = size_t(Side());
    QLineEdit* edit = LabeledEdit3to10[size_t(k)];
    double v = StrToReal(edit->text());
    bool changed = false;
    ClampFraction(v, changed);
    double& target = k < 4 ? Model3D.α[size_t(k + 1)][f] : Model3D.β[size_t(k - 3)][f];
    Put(target, v);
    if (changed) {
        fFraction = true;
        // Only a clamped value is written back, so typing such as "0." is not reformatted while
        // the user is still in the field.
        edit->setText(RealToStr(6, 6, 3, v));
        fFraction = false;
    }
    // The polygon page shows the same point.
    if (QTableWidgetItem* cell = StringGrid1->item(k % 4, k < 4 ? 1 : 2)) {
        const bool filling = std::exchange(fFilling, true);
        cell->setText(RealToStr(6, 6, 3, v));
        fFilling = filling;
    }
    ControleBrandOpp(int(f));
}

void TRandvoorwaarden::UpDownMouseDown(int Arrows, int X)
{
    // UpDown4: α1-α2, UpDown1: α3-α4, UpDown2: β1-β2, UpDown3: β3-β4.
    static const int pairs[5][2] = {{0, 0}, {2, 3}, {4, 5}, {6, 7}, {0, 1}};
    QLineEdit* left = LabeledEdit3to10[size_t(pairs[Arrows][0])];
    QLineEdit* right = LabeledEdit3to10[size_t(pairs[Arrows][1])];
    // A click in the right box (x > 16) copies the left value to the right; otherwise the right
    // value is copied to the left. The setText call stores the value through FractionChange.
    if (X > 16)
        right->setText(left->text());
    else
        left->setText(right->text());
}

void TRandvoorwaarden::CheckBox6Click()
{
    if (!CheckBox6->isChecked())
        return;
    const size_t f = size_t(Side());
    TData3D& m = Model3D;
    // The corners (α,β) become (0,0), (0,1), (1,1) and (1,0), which is the whole face.
    const double whole[2][4] = {{0, 0, 1, 1}, {0, 1, 1, 0}};
    for (size_t k = 1; k <= 4; ++k) {
        Put(m.α[k][f], whole[0][k - 1]);
        Put(m.β[k][f], whole[1][k - 1]);
    }
    ShowFace(int(f));
    Panel21->hide();
    DrawFaceSketch();
}

void TRandvoorwaarden::CheckBox3Click()
{
    if (!fFaces)
        return;
    TBusyCursor busy;
    const bool virtualEdge = CheckBox3->isChecked();
    // VirtueleRand is stored first because UpdatePanels and ShowFace both read it.
    Put(Record().VirtueleRand, virtualEdge);
    LabelEffect12->setVisible(virtualEdge);
    LabelEffect13->setVisible(!virtualEdge);
    if (!virtualEdge) {
        // Leaving the virtual edge resets the radio choice to item 0 and selects the matching
        // curve button.
        RadioGroup2->SetItemIndex(0);
        SelectCurveButton();
    }
    UpdatePanels();
    Label45->setText(virtualEdge || !CheckedTemperatureButton() ? QString() : CheckedTemperatureButton()->text());
    ShowFace(Side());
}

void TRandvoorwaarden::PageControl1Change(int Page)
{
    // The page type is stored only for a change the user makes.
    if (!fFilling)
        Put(Model3D.TypeDeelOppervlak[size_t(Side())], Page);
}

void TRandvoorwaarden::RadioGroup3Click()
{
    const size_t f = size_t(Side());
    const TData3D& m = Model3D;
    const int item = RadioGroup3->ItemIndex();
    // The index is stored only when the user clicks; during filling the radio only chooses which
    // panel to show.
    if (!fFilling && item >= 0)
        Put(Model3D.RestVanDeRand[f], std::uint8_t(item));
    // Item 0 shows the coefficient and air temperature, item 1 the fixed temperature, and item 2
    // neither.
    Panel22->setVisible(item == 0);
    Panel23->setVisible(item == 1);
    // All three fields are refilled whichever panel is visible. fFilling keeps the rest-of-face
    // store from running on this text.
    const bool filling = std::exchange(fFilling, true);
    MaskEdit27->setText(RealToStr(8, 8, 3, m.Alpha[f]));
    MaskEdit31->setText(RealToStr(8, 8, 3, m.TempLucht[f]));
    MaskEdit29->setText(RealToStr(8, 8, 3, m.TempVast[f]));
    fFilling = filling;
}

// The rest-of-face values are stored when their field is left.
void TRandvoorwaarden::RestOfFaceExit()
{
    if (fFilling || !fFaces)
        return;
    const size_t f = size_t(Side());
    TData3D& m = Model3D;
    // Only a value the user typed: a field may still hold another face's
    // value when the face shown has no rest of the face to show.
    const auto typed = [](QLineEdit* e, double stored) {
        // A field that is unmodified, or that still shows the stored value's own text, keeps the
        // exact stored value, so the three-decimal display never rounds stored data.
        if (!e->isModified() || e->text() == RealToStr(8, 8, 3, stored))
            return stored;
        e->setModified(false);
        return StrToReal(e->text());
    };
    Put(m.Alpha[f], typed(MaskEdit27, m.Alpha[f]));
    Put(m.TempLucht[f], typed(MaskEdit31, m.TempLucht[f]));
    Put(m.TempVast[f], typed(MaskEdit29, m.TempVast[f]));
}

void TRandvoorwaarden::Edit1Change()
{
    if (fFraction)
        return;
    QString text = Edit1->text();
    FilterIntegerText(text);
    // Empty text counts as 0, which the clamp raises to 3. Typing "7" gives 4 and the field is
    // rewritten to "4".
    const long long typed = text.trimmed().isEmpty() ? 0 : text.trimmed().toLongLong();
    const int count = int(std::clamp<long long>(typed, 3, PolygonPointsKept));
    // fFraction keeps the setText below from calling this handler again.
    fFraction = true;
    if (text != Edit1->text() || count != typed)
        Edit1->setText(QString::number(count));
    fFraction = false;
    if (!fFilling)
        Put(Model3D.AantalPolygoonPunten[size_t(Side())], count);
    // The grid is rebuilt even while filling, so its row count follows the field.
    FillPolygonGrid(Side());
}

void TRandvoorwaarden::FillPolygonGrid(int Face)
{
    const size_t f = size_t(Face);
    const TData3D& m = Model3D;
    // The grid has 3 or 4 rows. Row r shows α[r+1] and β[r+1], the same points as the
    // quadrilateral fields.
    const int count = std::clamp(m.AantalPolygoonPunten[f], 3, PolygonPointsKept);
    // setItem emits cellChanged; fFilling makes PolygonCellChanged return for it.
    const bool filling = std::exchange(fFilling, true);
    StringGrid1->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        auto* number = new QTableWidgetItem(QStringLiteral("%1").arg(r + 1, 2));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        StringGrid1->setItem(r, 0, number);
        StringGrid1->setItem(r, 1, new QTableWidgetItem(RealToStr(6, 6, 3, m.α[size_t(r + 1)][f])));
        StringGrid1->setItem(r, 2, new QTableWidgetItem(RealToStr(6, 6, 3, m.β[size_t(r + 1)][f])));
    }
    fFilling = filling;
}

// A polygon point typed into the grid: stored as the face's point, within 0..1.
void TRandvoorwaarden::PolygonCellChanged(int Row, int Column)
{
    // Row and column are checked before the item is read, so a cell outside the kept points is
    // ignored.
    if (fFilling || Column < 1 || Row < 0 || Row >= PolygonPointsKept)
        return;
    const size_t f = size_t(Side());
    QTableWidgetItem* item = StringGrid1->item(Row, Column);
    double v = StrToReal(item->text());
    bool changed = false;
    ClampFraction(v, changed);
    double& target = Column == 1 ? Model3D.α[size_t(Row + 1)][f] : Model3D.β[size_t(Row + 1)][f];
    Put(target, v);
    // This page, the quadrilateral page and the sketches show the stored point.
    const bool filling = std::exchange(fFilling, true);
    if (changed)
        item->setText(RealToStr(6, 6, 3, v));
    // Row r's α goes to edit r and its β to edit 4+r. fFilling stops FractionChange from storing
    // the value a second time.
    LabeledEdit3to10[size_t((Column == 1 ? 0 : 4) + Row)]->setText(RealToStr(6, 6, 3, v));
    fFilling = filling;
    ControleBrandOpp(int(f));
}

// The face additions of StoreSide.
void TRandvoorwaarden::StoreFace(int Face)
{
    const size_t f = size_t(Face);
    // A cell still open in its editor is committed first, so its value reaches PolygonCellChanged
    // before the face is left.
    CommitOpenEditor(StringGrid1);
    Put(Model3D.BrandInclBoltzMannStraling[f], CheckBox4->isChecked());
    // The rest-of-face fields are stored as well, since leaving a face need not finish their
    // editing.
    RestOfFaceExit();
}
