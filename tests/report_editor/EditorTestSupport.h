#pragma once
// Helpers of the editor tests: a file chooser that answers as scripted, files
// in a private folder, an editor on a file.

#include "app/FileChooser.h"
#include "report_editor/CalidrexEditor.h"

#include <QTemporaryDir>

#include <deque>
#include <memory>

class ScriptedChooser : public IFileChooser {
public:
    ScriptedChooser() : previous_(SetFileChooser(this)) {}
    ~ScriptedChooser() override { SetFileChooser(previous_); }
    TFileChoice ChooseFile(const TFileChooserRequest&) override
    {
        ++requests;
        if (answers.empty())
            return {};
        TFileChoice c{true, answers.front(), 1};
        answers.pop_front();
        return c;
    }
    int requests = 0;
    std::deque<QString> answers; // none left: cancelled

private:
    IFileChooser* previous_;
};

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
QString EditorFixture(const QString& name); // tests/data/richtext/<name>

// A new editor as the show-report routine makes it, opened on `path`.
TEditForm* OpenEditor(const QString& path);

// Rich text of paragraphs "x" in a large size (few lines make a tall text),
// about `fraction` of the height the editor shows at most.
inline constexpr int TallTextPoints = 400;
double TallTextLineHeight();
QByteArray TallRtf(double fraction);
