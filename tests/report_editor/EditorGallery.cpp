/*
 * Opens the sample report, fills in the find and replace dialogs, and saves a picture of each
 * window as a PNG file in the gallery folder. The test fails only when a picture cannot be saved.
 */
#include "EditorTestSupport.h"
#include "report_editor/Calidrexsrch.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

void Grab(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral(CALIDREX_GALLERY_DIR));
    // Runs pending events first, so the widget is laid out before it is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QStringLiteral(CALIDREX_GALLERY_DIR "/") + QString::fromLatin1(name) + ".png"));
}

} // namespace

TEST(EditorGallery, EditorAndDialogs)
{
    TEditForm* form = OpenEditor(EditorFixture(QStringLiteral("report-sample.TMU")));
    form->resize(900, 560);
    Grab(form, "editor-report");
    form->Zoeken1Click();
    form->FindDialog1->FindText->setText(QStringLiteral("Equivalent"));
    Grab(form->FindDialog1, "find-dialog");
    form->Vervangen1Click();
    form->ReplaceDialog1->FindText->setText(QStringLiteral("°C"));
    form->ReplaceDialog1->ReplaceText->setText(QStringLiteral("K"));
    Grab(form->ReplaceDialog1, "replace-dialog");
    form->FindDialog1Find(QStringLiteral("Equivalent"), {});
    Grab(form, "editor-found");
    delete form;
}
