#include "platform/emf/EmfColors.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

namespace emf {

namespace {

struct SystemColour {
    int index; // the system colour index
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The system colours that have a colour of the same kind in a palette.
constexpr SystemColour kSystemColours[] = {
    {4, QPalette::Active, QPalette::Window},           // menu
    {5, QPalette::Active, QPalette::Base},             // window
    {7, QPalette::Active, QPalette::WindowText},       // menu text
    {8, QPalette::Active, QPalette::Text},             // window text
    {13, QPalette::Active, QPalette::Highlight},       // highlight
    {14, QPalette::Active, QPalette::HighlightedText}, // highlight text
    {15, QPalette::Active, QPalette::Button},          // button face
    {16, QPalette::Active, QPalette::Dark},            // button shadow
    {17, QPalette::Disabled, QPalette::Text},          // grey text
    {18, QPalette::Active, QPalette::ButtonText},      // button text
    {20, QPalette::Active, QPalette::Light},           // button highlight
    {21, QPalette::Active, QPalette::Shadow},          // dark 3D shadow
    {22, QPalette::Active, QPalette::Midlight},        // 3D light
    {23, QPalette::Active, QPalette::ToolTipText},     // info text
    {24, QPalette::Active, QPalette::ToolTipBase},     // info background
    {26, QPalette::Active, QPalette::Link},            // hot-tracked item
    {29, QPalette::Active, QPalette::Highlight},       // menu highlight
    {30, QPalette::Active, QPalette::Window},          // menu bar
};

} // namespace

std::uint32_t ResolveColorRef(std::uint32_t ref)
{
    if (!IsSystemColorRef(ref))
        return ref;
    const int index = int(ref & 0xFF);
    // the palette needs the application; without one (a tool's run) black stays
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    for (const SystemColour& s : kSystemColours)
        if (s.index == index) {
            const QColor c = QGuiApplication::palette().color(s.group, s.role);
            return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
        }
    return 0;
}

} // namespace emf
