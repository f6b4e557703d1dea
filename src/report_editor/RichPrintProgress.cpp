/*
 * Builds and refreshes the printer's progress window. The constructor lays the four labels out on
 * a grid, gives the window a fixed starting size and centres it on the primary screen. Update then
 * fills in the status, title and page number, and shows the window on the first call that finds it
 * hidden.
 */
#include "report_editor/RichPrintProgress.h"

#include "app/ResourceLocalizer.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>

TRichPrntProgDlg::TRichPrntProgDlg() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("RichPrntProgDlg"));
    // The window appears without being activated, so focus stays with the window the user was
    // working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(LoadUIText(1670));
    auto* grid = new QGridLayout(this);
    lblStatus = new QLabel(this);
    lblTitle = new QLabel(this);
    lblPageNumDesc = new QLabel(LoadUIText(1671), this);
    lblPageNumber = new QLabel(this);
    const std::pair<QLabel*, const char*> names[] = {{lblStatus, "lblStatus"},
                                                     {lblTitle, "lblTitle"},
                                                     {lblPageNumDesc, "lblPageNumDesc"},
                                                     {lblPageNumber, "lblPageNumber"}};
    for (const auto& [label, name] : names)
        label->setObjectName(QLatin1String(name));
    grid->addWidget(lblStatus, 0, 0, 1, 2);
    grid->addWidget(lblTitle, 1, 0, 1, 2);
    grid->addWidget(lblPageNumDesc, 2, 0);
    grid->addWidget(lblPageNumber, 2, 1);
    resize(320, 110);
    // Centring uses the size set just above. Without a primary screen, the window keeps the
    // position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TRichPrntProgDlg::Update(const QString& status, const QString& title, int page)
{
    if (!status.isEmpty())
        lblStatus->setText(status);
    lblTitle->setText(title);
    lblPageNumber->setText(QString::number(page));
    if (isHidden())
        show();
    // repaint draws at once, whereas update would wait for the event loop.
    repaint();
}
