// A job window closed by its close box rather than by OK or Cancel asks first
// (text 689): the boundary-condition editor in the program's own warning box,
// the layer form in the framework's plain box.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/GuiMessageDlg.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace {

// What the user saw in the box: its caption, text and buttons.
struct TSeenBox {
    QString caption;
    QString text;
    QStringList buttons;
};

class EmergencyCloseRoad : public WallJobRoadTest {
protected:
    void SetUp() override
    {
        WallJobRoadTest::SetUp();
        if (IsSkipped())
            return;
        // The real boxes, answered No as the user would.
        recorder_ = SetMessagePresenter(&boxes_);
        boxes_.OnShown = [this](QMessageBox& box) {
            TSeenBox seen{box.windowTitle(), box.text(), {}};
            for (QAbstractButton* b : box.buttons())
                seen.buttons << b->text();
            shown.push_back(seen);
            if (auto* no = box.findChild<QPushButton*>(QStringLiteral("No")))
                no->click();
            else
                box.reject();
        };
    }

    void TearDown() override
    {
        if (recorder_)
            SetMessagePresenter(recorder_);
        WallJobRoadTest::TearDown();
    }

    // Opens a job window from its menu item and closes it by its close box; the
    // window stays (minimised) after No. The box that asked.
    TSeenBox CloseByItsCloseBox(const QString& item, const std::function<QWidget*()>& instance)
    {
        shown.clear();
        Trigger(item);
        EXPECT_TRUE(WaitFor([&] { return instance() && instance()->isVisible(); }));
        const QPointer<QWidget> window = instance();
        if (!window)
            return {};
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        EXPECT_TRUE(frame);
        if (!frame)
            return {};
        frame->close();
        EXPECT_TRUE(WaitFor([this] { return !shown.empty(); }));
        EXPECT_TRUE(WaitFor([&] { return frame->isMinimized(); })) << "No closed the window";
        EXPECT_EQ(instance(), window.data());
        if (auto* form = qobject_cast<TCalidrexForm*>(window.data()))
            form->CloseChecked();
        EXPECT_TRUE(WaitFor([&] { return !instance(); }));
        return shown.empty() ? TSeenBox{} : shown.front();
    }

    std::vector<TSeenBox> shown;

private:
    TGuiMessagePresenter boxes_;
    IMessagePresenter* recorder_ = nullptr;
};

} // namespace

TEST_F(EmergencyCloseRoad, BoundaryEditorAsksInTheProgramsWarningBox)
{
    StartProgram({job});
    for (const bool dutch : {false, true}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        if (DutchTexts != dutch) {
            shown.clear();
            Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
            ASSERT_TRUE(WaitFor([this] { return !shown.empty(); })); // the language message
        }
        const TSeenBox editor = CloseByItsCloseBox(QStringLiteral("RandvoorwaardenLinkerzijde"),
                                                   [] { return static_cast<QWidget*>(Randvoorwaarden); });
        EXPECT_EQ(editor.text.toStdString(), LoadUIText(689).toStdString());
        EXPECT_EQ(editor.caption.toStdString(), LoadUIText(1133).toStdString()) << "Warning / Waarschuwing";
        EXPECT_EQ(editor.buttons.join(QLatin1Char('|')).toStdString(),
                  (LoadUIText(1134) + QLatin1Char('|') + LoadUIText(1135)).toStdString())
            << "Yes, No / Ja, Nee";

        // The layer form asks in the framework's own box.
        const TSeenBox layers = CloseByItsCloseBox(QStringLiteral("GroothedenLagen"),
                                                   [] { return static_cast<QWidget*>(Form4); });
        EXPECT_EQ(layers.text.toStdString(), LoadUIText(689).toStdString());
        EXPECT_EQ(layers.caption.toStdString(), QGuiApplication::applicationDisplayName().toStdString());
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
}
