/*
 * A number field and a point table that keep the exact number behind the text they show. Each
 * number is shown through RealToStr and stored unrounded; TRealEdit keeps it in fValue and
 * TPropertyGrid in each cell's NumberRole data. Only text the user edits is parsed back with
 * StrToReal. TPropertyGrid uses fFilling so that filling cells from code is not reported through
 * OnEdited. FitHeaders runs after a header change and after each resize, so that column widths and
 * the line breaks in the value header follow the grid's width.
 */
#include "editors/LayerFormWidgets.h"

#include "app/NumberFormat.h"
#include "app/gui/FieldExit.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <climits>

namespace {
// The number behind a cell's text.
constexpr int NumberRole = Qt::UserRole + 1;
} // namespace

TRealEdit::TRealEdit(QWidget* parent, const char* name)
    : QLineEdit(parent)
{
    setObjectName(QString::fromLatin1(name));
    // textEdited is emitted only for typing, not for setText, so fEdited marks a user change, and
    // writing back the filtered text does not call this handler again.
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
    // Value() returns the exact number again until the user types.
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
    // The base handling runs first, then OnExit through RunFieldExit.
    RunFieldExit(this, OnExit);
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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // setText and setData below emit itemChanged again; fFilling makes those calls return
        // here. Column 0 holds the read-only point number.
        if (fFilling || item->column() == 0)
            return;
        QString s = item->text();
        FilterRealText(s);
        fFilling = true;
        if (s != item->text())
            item->setText(s);
        // The number is parsed once, when the user edits, and kept beside the text for Points().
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
    // For example "Temperature [°C]" becomes "Temperature" and "[°C]" on two lines.
    twoLines.replace(QStringLiteral(" ["), QStringLiteral("\n["));
    fHeaders[0] = number;
    fHeaders[1] = twoLines;
    fHeaders[2] = value;
    FitHeaders();
}

void TPropertyGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    FitHeaders();
}

void TPropertyGrid::FitHeaders()
{
    const QFontMetrics fm(horizontalHeader()->font());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8;
    const auto widest = [&fm](const QStringList& lines) {
        int w = 0;
        for (const QString& line : lines)
            w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    // Column 0 is as wide as its header or a three-digit point number, whichever is wider.
    setColumnWidth(0, std::max(fm.horizontalAdvance(fHeaders[0]), fm.horizontalAdvance(QStringLiteral("999"))) + padding);
    // A temperature of four digits in every output format.
    const int number = std::max({fm.horizontalAdvance(QStringLiteral("-1.00E+003")),
                                 fm.horizontalAdvance(QStringLiteral("-1100.00"))});
    setColumnWidth(1, std::max(widest(fHeaders[1].split(QLatin1Char('\n'))), number) + padding);

    // The value header on one line where it fits, else broken between words
    // so that its longest line is as short as it can be.
    const QStringList words = fHeaders[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The width left for the value column after the first two columns and the padding.
    const int room = viewport()->width() - columnWidth(0) - columnWidth(1) - padding;
    QString value = fHeaders[2];
    // Each split point k is tried. For "a bc def", k=1 gives "a" / "bc def" and k=2 gives "a bc" /
    // "def", and the split whose wider line is narrower wins. On a tie the earlier split stays,
    // because the test is a strict <.
    if (fm.horizontalAdvance(value) > room && words.size() > 1) {
        int best = INT_MAX;
        for (int k = 1; k < words.size(); ++k) {
            const QStringList lines = {words.mid(0, k).join(QLatin1Char(' ')), words.mid(k).join(QLatin1Char(' '))};
            if (const int w = widest(lines); w < best) {
                best = w;
                value = lines.join(QLatin1Char('\n'));
            }
        }
    }
    // The grid is never narrower than its longest word in the value column.
    int longestWord = 0;
    for (const QString& word : words)
        longestWord = std::max(longestWord, fm.horizontalAdvance(word));
    setMinimumWidth(columnWidth(0) + columnWidth(1) + longestWord + padding + 2 * frameWidth()
                    + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    // The labels are set only when one differs, so a resize that keeps the same text does not set
    // them again.
    if (!horizontalHeaderItem(2) || horizontalHeaderItem(2)->text() != value || !horizontalHeaderItem(1)
        || horizontalHeaderItem(1)->text() != fHeaders[1] || horizontalHeaderItem(0)->text() != fHeaders[0])
        setHorizontalHeaderLabels({fHeaders[0], fHeaders[1], value});
}

void TPropertyGrid::ShowCell(int row, int column, double value)
{
    // The temperature column shows 2 decimals and the value column fValueDecimals. NumberRole
    // keeps the unrounded value.
    auto* cell = new QTableWidgetItem(RealToStr(8, 8, column == 1 ? 2 : fValueDecimals, value).trimmed());
    cell->setData(NumberRole, value);
    setItem(row, column, cell);
}

void TPropertyGrid::SetPoints(const TPointList& points)
{
    // The new items emit itemChanged; fFilling keeps these calls from reaching OnEdited.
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
            // A row without an item in that column gives 0.
            return cell ? cell->data(NumberRole).toDouble() : 0.0;
        };
        points.emplace_back(number(1), number(2));
    }
    return points;
}

void TPropertyGrid::Blank()
{
    for (QString& header : fHeaders)
        header.clear();
    FitHeaders();
    fFilling = true;
    // Only the text of row 0 is emptied. Its NumberRole data stays, so Points() still returns the
    // stored numbers.
    for (int c = 0; c < 3 && rowCount() > 0; ++c)
        if (QTableWidgetItem* cell = item(0, c))
            cell->setText(QString());
    fFilling = false;
}
