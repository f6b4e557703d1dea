#pragma once
// The texts of an open window in the language in force. Each text is set at
// once and remembered; Apply sets every remembered text again, in the
// language in force then (the window calls it when the language changes).
//
//   Texts.Caption(button, UIText(743));
//   Texts.Hint(button, UIText(1104));
//   Texts.Caption(label, UIText(744, {}, QStringLiteral(" (X,Y,Z)")));

#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QObject;

using TTextSource = std::function<QString()>;

// The user-interface text `number` between `before` and `after`.
TTextSource UIText(int number, const QString& before = {}, const QString& after = {});

class TWindowTexts {
public:
    // The caption of a label, button, check box or group box, the title of a
    // menu or of a window, the text of an action.
    void Caption(QObject* o, TTextSource text);
    // The hint (tool tip) of a widget or action.
    void Hint(QObject* o, TTextSource text);
    // Any other text setting of `o` (the items of a list, say); runs now and at Apply.
    void Custom(QObject* o, std::function<void()> apply);
    // Sets every remembered text again; texts of objects gone are skipped.
    void Apply() const;

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> fItems;
};

// Sets the caption of a label, button, check box, group box, menu, action or window.
void SetCaptionOf(QObject* o, const QString& text);
