/*
 * Builds the capabilities box. CapabilityLines assembles the job limits from the program's
 * constants and adds two memory figures, and the form shows them read-only in a fixed-width memo.
 * Physical memory comes from sysconf, and heap use comes from malloc's statistics or, under the
 * address sanitizer, from its allocator's count. FormActivate, which RetranslateTexts also calls,
 * rebuilds the whole text, so each call refreshes both the translated labels and the figures.
 */
#include "app/gui/CalidrexGrenzen.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/ControlQuantities.h"
#include "app/gui/HelpContext.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <malloc.h>
#include <unistd.h>

// GCC says that the address sanitizer is on by __SANITIZE_ADDRESS__, clang by
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define CALIDREX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Both compilers' tests define the same macro, so later code checks one name.
#define CALIDREX_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(CALIDREX_ADDRESS_SANITIZER)
// Declared by hand and only inside the same test, because the function exists only when the
// sanitizer runtime is linked.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Global pointer to the box; the destructor clears it only while it still points at that instance.
TCalidrexMogelijkheden* CalidrexMogelijkheden = nullptr;

namespace {

// The computer's physical memory (bytes).
quint64 PhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when a value is unavailable, and then the result is 0 rather than a
    // wrapped product; 4,000,000 pages of 4096 bytes give 16,384,000,000.
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
}

// Bytes the program has allocated from its heap.
quint64 HeapInUse()
{
#if defined(CALIDREX_ADDRESS_SANITIZER)
    // The sanitizer's allocator keeps the heap; malloc's own figures stay empty.
    return quint64(__sanitizer_get_current_allocated_bytes());
#endif
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes in ordinary allocations and hblkhd bytes in mmap-ed blocks, so the sum
    // covers both kinds of live allocation.
    return quint64(info.uordblks) + quint64(info.hblkhd);
}

} // namespace

QStringList CapabilityLines()
{
    // The separator is 78 columns wide, and the window below is sized for 82.
    const QString dashes(78, QLatin1Char('-'));
    const auto n = [](qint64 v) { return QString::number(v); };
    return {
        LoadUIText(412),
        dashes,
        LoadUIText(413) + n(MaxDescriptionLines),
        LoadUIText(414) + n(MaxLayers),
        LoadUIText(415) + n(MaxTablePoints),
        LoadUIText(416) + n(MaxTablePoints),
        LoadUIText(417) + RealToStr(8, 8, 2, MaxFireDuration),
        LoadUIText(418) + n(MaxTimeStepCount),
        LoadUIText(419) + n(MaxOutputTimeCount),
        dashes,
        QString(),
        LoadUIText(420),
        LoadUIText(421),
        QString(),
        QString(78, QLatin1Char('=')),
        LoadUIText(422) + QString::number(PhysicalMemory()),
        LoadUIText(423) + QString::number(HeapInUse()),
    };
}

TCalidrexMogelijkheden::TCalidrexMogelijkheden(QWidget* parent)
    : TCalidrexForm(QStringLiteral("CalidrexMogelijkheden"), parent)
{
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette aqua = Memo1->palette();
    aqua.setColor(QPalette::Base, QColor(0, 255, 255));
    aqua.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(aqua);
    BitBtn1 = NewButton(this, "BitBtn1");
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
    // The single button fills both dialog-button roles, and its click only closes the box.
    SetDialogButtons(BitBtn1, BitBtn1);

    auto* buttons = RightAlignedButtons({BitBtn1});
    auto* column = new QVBoxLayout(this);
    column->addWidget(Memo1, 1);
    column->addLayout(buttons);

    SetHelpContext(this, 230);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(10);
    const int width = QFontMetrics(fixed).horizontalAdvance(QString(82, QLatin1Char('0')));
    // Width is 82 zeros in the 10-point fixed font plus 60, and height is 19 lines plus 80,
    // leaving room beyond the 17 lines and 78-column separators before screen scaling.
    resize(width + 60, QFontMetrics(fixed).lineSpacing() * 19 + 80);
    ScaleFormToScreen(this);
    FormActivate();
}

TCalidrexMogelijkheden::~TCalidrexMogelijkheden()
{
    if (CalidrexMogelijkheden == this)
        CalidrexMogelijkheden = nullptr;
}

void TCalidrexMogelijkheden::RetranslateTexts()
{
    FormActivate();
}

void TCalidrexMogelijkheden::FormActivate()
{
    setWindowTitle(LoadUIText(411));
    BitBtn1->setText(LoadUIText(153));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(10);
    // The memo gets its fixed font only here; the constructor's font only measured the window, and
    // the constructor calls this before returning.
    Memo1->setFont(fixed);
    Memo1->setPlainText(CapabilityLines().join(QLatin1Char('\n')));
}
