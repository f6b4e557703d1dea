// A job window closed by its close box rather than by OK or Cancel asks first
// (text 689), every one in the program's own warning box.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/CalidrexRekenDimensie.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"

#include <QAbstractButton>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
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

// Every window that asks: the description, the control quantities, the
// dimension choice, the layer form and the boundary-condition editor.
TEST_F(EmergencyCloseRoad, EveryGuardedWindowAsksInTheProgramsWarningBox)
{
    StartProgram({job});
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> windows = {
        {"Beschrijvingprobleem1", [] { return static_cast<QWidget*>(Form3); }},
        {"Stuurgrootheden1", [] { return static_cast<QWidget*>(Stuurgrootheden); }},
        {"EenofDriedimensionaal1", [] { return static_cast<QWidget*>(CalidrexRekenDimensie); }},
        {"GroothedenLagen", [] { return static_cast<QWidget*>(Form4); }},
        {"RandvoorwaardenLinkerzijde", [] { return static_cast<QWidget*>(Randvoorwaarden); }},
    };
    for (const bool dutch : {false, true}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        if (DutchTexts != dutch) {
            shown.clear();
            Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
            ASSERT_TRUE(WaitFor([this] { return !shown.empty(); })); // the language message
        }
        for (const auto& [item, instance] : windows) {
            SCOPED_TRACE(item);
            const TSeenBox asked = CloseByItsCloseBox(QString::fromLatin1(item), instance);
            EXPECT_EQ(asked.text.toStdString(), LoadUIText(689).toStdString());
            EXPECT_EQ(asked.caption.toStdString(), LoadUIText(1133).toStdString()) << "Warning / Waarschuwing";
            EXPECT_EQ(asked.buttons.join(QLatin1Char('|')).toStdString(),
                      (LoadUIText(1134) + QLatin1Char('|') + LoadUIText(1135)).toStdString())
                << "Yes, No / Ja, Nee";
        }
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
}
