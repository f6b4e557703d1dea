#pragma once
// The geometry window under test: a main window in three-dimensional mode with
// the input command registered, the window opened from the Input menu, and a
// file chooser that answers as scripted.

#include "DialogTestSupport.h"

#include "app/FileChooser.h"
#include "app/FormInstances.h"
#include "app/gui/SpinEdit.h"
#include "editors/LayerCommands.h"
#include "editors/LayerFormWidgets.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "model3d/gui/Model3DCommands.h"

#include <QAction>
#include <QTabBar>
#include <QTableWidget>

#include <deque>

class QueuedChooser3D : public IFileChooser {
public:
    QueuedChooser3D() { previous_ = SetFileChooser(this); }
    ~QueuedChooser3D() override { SetFileChooser(previous_); }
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

class Geometry3DTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterLayerCommands();
        RegisterModel3DCommands();
    }
    void TearDown() override
    {
        if (Geometrie3D)
            CloseByFrame(Geometrie3D);
        ProcessEvents();
        SetLayers3DCommand(nullptr);
        Geometry3DHooks() = {};
        DialogTest::TearDown();
        RegisterMainCommand(QStringLiteral("GroothedenLagenClick"), nullptr);
    }

    // The main window in three-dimensional mode and the geometry window opened
    // from the Input menu.
    TGeometrie3D& Open()
    {
        StartShown();
        Mode3D = true;
        form->GroothedenLagen->trigger();
        ProcessEvents();
        EXPECT_NE(Geometrie3D, nullptr);
        return *Geometrie3D;
    }

    void TypeAndLeave(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        Type(edit, text);
        Leave(edit);
        ProcessEvents();
    }
    void TypeAndLeave(TSpinEdit* spin, const QString& text)
    {
        TypeAndLeave(spin->Edit(), text);
    }

    // A cell typed by the user.
    static void EditCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        grid->item(row, column)->setText(text);
    }

    // Types the blocks (length, intervals) of the shown axis.
    void TypeBlocks(TGeometrie3D& g, const std::vector<std::pair<QString, QString>>& blocks)
    {
        Type(g.Edit1, QString::number(blocks.size()));
        for (size_t r = 0; r < blocks.size(); ++r) {
            EditCell(g.StringGrid1, int(r), 1, blocks[r].first);
            EditCell(g.StringGrid1, int(r), 2, blocks[r].second);
        }
        ProcessEvents();
    }

    QStringList Messages() const
    {
        QStringList texts;
        for (const RecordedMessage& m : messages->messages)
            texts << m.text;
        return texts;
    }
};
