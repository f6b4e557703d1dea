#include "editors/LayerFormWidgets.h"

#include "app/NumberFormat.h"

#include <QHeaderView>

namespace {
// The number behind a cell's text.
constexpr int NumberRole = Qt::UserRole + 1;
} // namespace

TRealEdit::TRealEdit(QWidget* parent, const char* name)
    : QLineEdit(parent)
{
    setObjectName(QString::fromLatin1(name));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        fEdited = true;
        QString s = typed;
        FilterRealText(s);
        if (s != typed)
            setText(s);
    });
}

void TRealEdit::SetValue(double value, int sciWidth, int width, int decimals)
{
    fValue = value;
    fEdited = false;
    setText(RealToStr(sciWidth, width, decimals, value).trimmed());
}

double TRealEdit::Value() const
{
    return fEdited ? StrToReal(text()) : fValue;
}

void TRealEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (OnExit)
        OnExit();
}

TPropertyGrid::TPropertyGrid(QWidget* parent, const char* name, int valueDecimals)
    : QTableWidget(parent)
    , fValueDecimals(valueDecimals)
{
    setObjectName(QString::fromLatin1(name));
    setColumnCount(3);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    setColumnWidth(0, 34);
    setColumnWidth(1, 92);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(180);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (fFilling || item->column() == 0)
            return;
        QString s = item->text();
        FilterRealText(s);
        fFilling = true;
        if (s != item->text())
            item->setText(s);
        item->setData(NumberRole, StrToReal(s));
        fFilling = false;
        if (OnEdited)
            OnEdited();
    });
}

void TPropertyGrid::SetHeaders(const QString& number, const QString& temperature, const QString& value)
{
    // The unit on a line of its own, so that the narrow column shows it.
    QString twoLines = temperature;
    twoLines.replace(QStringLiteral(" ["), QStringLiteral("\n["));
    setHorizontalHeaderLabels({number, twoLines, value});
}

void TPropertyGrid::ShowCell(int row, int column, double value)
{
    auto* cell = new QTableWidgetItem(RealToStr(8, 8, column == 1 ? 2 : fValueDecimals, value).trimmed());
    cell->setData(NumberRole, value);
    setItem(row, column, cell);
}

void TPropertyGrid::SetPoints(const TPointList& points)
{
    fFilling = true;
    setRowCount(int(points.size()));
    for (int r = 0; r < int(points.size()); ++r) {
        auto* number = new QTableWidgetItem(QStringLiteral("%1").arg(r + 1, 3));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(r, 0, number);
        ShowCell(r, 1, points[r].first);
        ShowCell(r, 2, points[r].second);
    }
    fFilling = false;
}

TPointList TPropertyGrid::Points() const
{
    TPointList points;
    for (int r = 0; r < rowCount(); ++r) {
        const auto number = [&](int column) {
            const QTableWidgetItem* cell = item(r, column);
            return cell ? cell->data(NumberRole).toDouble() : 0.0;
        };
        points.emplace_back(number(1), number(2));
    }
    return points;
}

void TPropertyGrid::Blank()
{
    setHorizontalHeaderLabels({QString(), QString(), QString()});
    fFilling = true;
    for (int c = 0; c < 3 && rowCount() > 0; ++c)
        if (QTableWidgetItem* cell = item(0, c))
            cell->setText(QString());
    fFilling = false;
}
