#pragma once
// The layer form under test: a main window with the layer command registered,
// the form opened through the Input menu, and a file chooser that answers as
// scripted.

#include "DialogTestSupport.h"

#include "app/FileChooser.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexLagenInvoer.h"
#include "app/gui/GraphWindowHooks.h"
#include "editors/LayerCommands.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <deque>

// Answers file requests with the queued names (cancels when none is left).
class QueuedChooser : public IFileChooser {
public:
    QueuedChooser() { previous_ = SetFileChooser(this); }
    ~QueuedChooser() override { SetFileChooser(previous_); }
    TFileChoice ChooseFile(const TFileChooserRequest& request) override
    {
        requests.push_back(request);
        TFileChoice choice;
        if (!names.empty()) {
            choice.Accepted = true;
            choice.FileName = names.front();
            names.pop_front();
        }
        return choice;
    }
    std::deque<QString> names;
    std::vector<TFileChooserRequest> requests;

private:
    IFileChooser* previous_;
};

class LayerFormTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterLayerCommands();
    }
    void TearDown() override
    {
        GraphWindowHooks() = {};
        DialogTest::TearDown();
        RegisterMainCommand(QStringLiteral("GroothedenLagenClick"), nullptr);
    }

    // The main window in one-dimensional mode with `layers` layers of the
    // new-job defaults, and the layer form opened from the Input menu.
    TForm4& Open(int layers = 1)
    {
        StartShown();
        Mode3D = false;
        LayerCount = layers;
        form->GroothedenLagen->trigger();
        ProcessEvents();
        EXPECT_NE(Form4, nullptr);
        return *Form4;
    }

    // Types a text into a field and leaves it, as a user does.
    void TypeAndLeave(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        Type(edit, text);
        Leave(edit);
        ProcessEvents();
    }
    void TypeAndLeave(TSpinEdit* spin, const QString& text) { TypeAndLeave(spin->Edit(), text); }

    // Selects layer L (1-based) on page one.
    static void ShowLayer(TForm4& f, int L)
    {
        f.TabControl1->setCurrentIndex(L - 1);
    }

    // A cell typed by the user.
    static void EditCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        grid->item(row, column)->setText(text);
    }

    // The message texts shown so far.
    QStringList Messages() const
    {
        QStringList texts;
        for (const RecordedMessage& m : messages->messages)
            texts << m.text;
        return texts;
    }
};

// The points of a job table for layer L.
inline std::vector<std::pair<double, double>> JobPoints(const TPropertyTable& table, int points, int L)
{
    std::vector<std::pair<double, double>> v;
    for (int k = 1; k <= points; ++k)
        v.emplace_back(PropertyTemp(table, L, k), PropertyValue(table, L, k));
    return v;
}
