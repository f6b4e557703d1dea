/*
 * Each registration wraps a setter in a closure, runs it at once and stores it beside a guarded
 * pointer to its object; Apply replays the stored setters, and UIText's closures look up their
 * text each time they run, so a replay uses the language in force.
 */
#include "app/gui/WindowTexts.h"

#include "app/ResourceLocalizer.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

TTextSource UIText(int number, const QString& before, const QString& after)
{
    // Captures by value and calls LoadUIText only when the closure runs, not here.
    return [number, before, after] { return before + LoadUIText(number) + after; };
}

void SetCaptionOf(QObject* o, const QString& text)
{
    // QMenu is a QWidget too, so it must be tested before the window-title fallback; objects of
    // other kinds are left unchanged.
    if (auto* label = qobject_cast<QLabel*>(o))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(o))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(o))
        box->setTitle(text);
    else if (auto* menu = qobject_cast<QMenu*>(o))
        menu->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(o))
        action->setText(text);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setWindowTitle(text);
}

void TWindowTexts::Caption(QObject* o, TTextSource text)
{
    Custom(o, [o, text = std::move(text)] { SetCaptionOf(o, text()); });
}

void TWindowTexts::Hint(QObject* o, TTextSource text)
{
    Custom(o, [o, text = std::move(text)] {
        if (auto* action = qobject_cast<QAction*>(o))
            action->setToolTip(text());
        else if (auto* w = qobject_cast<QWidget*>(o))
            w->setToolTip(text());
    });
}

void TWindowTexts::Custom(QObject* o, std::function<void()> apply)
{
    // A null object is neither set nor remembered.
    if (!o)
        return;
    apply();
    fItems.emplace_back(o, std::move(apply));
}

void TWindowTexts::Apply() const
{
    // By index and from copies: a setting may register more texts, which are
    // set as they are registered.
    const std::size_t count = fItems.size();
    for (std::size_t i = 0; i < count && i < fItems.size(); ++i) {
        // A copy, not a reference: a setting that registers more texts may make the vector
        // reallocate.
        const auto [o, apply] = fItems[i];
        if (o)
            apply();
    }
}
