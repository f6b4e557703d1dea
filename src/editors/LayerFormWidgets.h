#pragma once
// Number fields and point tables of the layer form that keep the number behind
// their text: the text shows the number in the chosen output format, and only
// a text the user edits is parsed again, so that the display format never
// changes stored data.

#include <QLineEdit>
#include <QTableWidget>

class QResizeEvent;

#include <functional>
#include <utility>
#include <vector>

// A real-number field. Typing keeps only the characters of real numbers.
class TRealEdit : public QLineEdit {
    Q_OBJECT
public:
    TRealEdit(QWidget* parent, const char* name);

    // Shows RealToStr(sciWidth, width, decimals, value) and keeps value.
    void SetValue(double value, int sciWidth, int width, int decimals);
    // The number kept, or the typed text's number once the user has typed.
    double Value() const;
    bool Edited() const { return fEdited; }

    std::function<void()> OnExit; // the field lost the focus

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    double fValue = 0;
    bool fEdited = false;
};

using TPointList = std::vector<std::pair<double, double>>; // (temperature, value)

// A table of (temperature, value) points: column 0 the point number, column 1
// the temperature, column 2 the value; one row per point.
class TPropertyGrid : public QTableWidget {
    Q_OBJECT
public:
    // `valueDecimals`: decimals of the value column (the temperature has 2).
    TPropertyGrid(QWidget* parent, const char* name, int valueDecimals);

    void SetHeaders(const QString& number, const QString& temperature, const QString& value);
    // Shows `points`; the row count becomes their number.
    void SetPoints(const TPointList& points);
    TPointList Points() const;
    // The header and the first row emptied (a cavity with radiation transport only).
    void Blank();

    // A cell the user changed: its number is already taken over.
    std::function<void()> OnEdited;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowCell(int row, int column, double value);
    // Columns as wide as their headers and numbers ask; the value header
    // breaks between its words where its column is narrower than the text.
    void FitHeaders();
    QString fHeaders[3];
    bool fFilling = false;
    int fValueDecimals;
};
