#pragma once
// Assistants: short wizards of forms that ask the user for facts to add to a
// bug report (contact data, what happened, the screenshot). A form holds the
// three main buttons (Continue, Skip, Cancel) and its items; handlers react to
// the form's actions.

#include "crash/KrlReport.h"
#include "crash/KrlWindows.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QLayout;

namespace krl {

enum TOutputType : std::uint8_t { otHeader, otOwnSection };
enum TNVAction : std::uint8_t { nvaFormCreate, nvaFormShow, nvaFormClose, nvaItemEvent };
enum class TNVItemKind : std::uint8_t { Button, Label, Edit, CheckBox, Image };

class TNVForm;
class TNVAssistant;

struct TNVItem {
    TNVItemKind kind;
    QString name;
    QString caption; // buttons, labels, check boxes
    bool enabled = true;
    bool forceDisabled = false;
    bool visible = true;
    int spacing = 0;
    // buttons
    int minWidth = 0;
    bool noOwnerDraw = false;
    // edits
    int lines = 1;
    bool optional = false;
    QString text;
    bool colored = true;
    bool valid = true;
    TOutputType outputType = otHeader;
    QString outputName;
    // check boxes
    bool checked = false;
    // images
    QImage bitmap;
    bool clickable = false;
    bool border = false;
    QString file;                      // a picture file loaded when the form is shown
    int presetWidth = 0, presetHeight = 0; // 0: the picture's own size
    QRect area; // laid out on the form, frame included; empty before
    QPointer<QWidget> control; // while the form is shown

    // otHeader always; otOwnSection only for an edit of more than one line.
    void SetOutputType(TOutputType type);
    // An image's laid-out area, frame included (its preset size before).
    int Width() const { return area.isEmpty() ? presetWidth : area.width(); }
    int Height() const { return area.isEmpty() ? presetHeight : area.height(); }
};

using TNVActionHandler = std::function<void(TNVForm& form, TNVAction action, TNVItem* item,
                                            const IKXException& exception)>;

class TNVForm {
public:
    TNVForm(const QString& name, const QString& title, const IKXException& exception);
    QString Name() const { return fName; }
    QString Title() const { return fTitle; }
    void SetTitle(const QString& t) { fTitle = t; }
    QString Message() const { return fMessage; }
    void SetMessage(const QString& m) { fMessage = m; }
    void SetStep(int step, int steps) { fStep = step, fSteps = steps; }
    TNVItem& AddItem(TNVItemKind kind, const QString& name, const QString& caption = {});
    int ItemCount() const { return int(fItems.size()); }
    TNVItem* Item(int index);
    TNVItem& ContinueButton() { return *fItems[0]; }
    TNVItem& SkipButton() { return *fItems[1]; }
    TNVItem& CancelButton() { return *fItems[2]; }
    TNVItem* Find(const QString& name, TNVItemKind kind);
    TNVItem* FindEdit(const QString& n) { return Find(n, TNVItemKind::Edit); }
    TNVItem* FindLabel(const QString& n) { return Find(n, TNVItemKind::Label); }
    TNVItem* FindButton(const QString& n) { return Find(n, TNVItemKind::Button); }
    TNVItem* FindCheckBox(const QString& n) { return Find(n, TNVItemKind::CheckBox); }
    TNVItem* FindImage(const QString& n) { return Find(n, TNVItemKind::Image); }
    QString ActiveControl() const { return fActiveControl; }
    void SetActiveControl(const QString& n) { fActiveControl = n; }
    int MinWidth() const { return fMinWidth; }
    void SetMinWidth(int w) { fMinWidth = w; }
    int Step() const { return fStep; }
    int Steps() const { return fSteps; }
    int Timer() const { return fTimer; }
    void SetTimer(int ms) { fTimer = ms; }
    TNVModalResult ModalResult() const { return fModalResult; }
    void SetOnAction(TNVActionHandler h) { fOnAction = std::move(h); }
    const TNVActionHandler& OnAction() const { return fOnAction; }
    void SetName(const QString& n) { fName = n; }
    // What went wrong while the form was read from a stored stream; empty when nothing.
    QString LoadError() const { return fLoadError; }
    void SetLoadError(const QString& e) { fLoadError = e; }
    void SkipForm() { fSkip = true; }
    const IKXException& Exception() const { return fException; }
    void SetException(const IKXException& e) { fException = e; }
    std::any& Data() { return fData; }
    QDialog* Window() const { return fWindow; }
    TNVAssistant* Assistant() const { return fAssistant; }
    void SetAssistant(TNVAssistant* a) { fAssistant = a; }

    // Item properties that reach the shown controls.
    void SetText(TNVItem& edit, const QString& text);
    QString Text(TNVItem& edit);
    void SetValid(TNVItem& edit, bool valid);
    void SetOptional(TNVItem& edit, bool optional);
    void SetColored(TNVItem& edit, bool colored);
    void SetChecked(TNVItem& box, bool checked);
    void SetBitmap(TNVItem& image, const QImage& bitmap);
    void SetEnabled(TNVItem& item, bool enabled);
    // Gives the item's control the keyboard focus; an edit has all its text selected.
    void Focus(TNVItem& item);
    // Moves the focus along the items (wrapping round) to the next enabled
    // edit, check box or button.
    void WalkFocus(TNVItem& from, bool forward);

    void RaiseAction(TNVAction action, TNVItem* item = nullptr);
    // Runs what a window event asks for; an exception that escapes it ends
    // there: AssistantExceptionHook sees it while it is current.
    void Guarded(const std::function<void()>& work);
    // Force-disables Continue while an item does not allow it.
    void ContinueRule();
    TNVModalResult RunModal(QWidget* parentWindow);
    // Ends the shown form with this result (the main buttons, Escape).
    void EndModal(TNVModalResult result);
    // A click on an item's control (or Return on a focused main button): the
    // item event, then a main button ends the form with its result.
    void Click(TNVItem& item);

private:
    QWidget* MakeControl(TNVItem& item, QWidget* parent);
    // Sizes a picture to the form and the screen.
    void SizeImage(TNVItem& image);
    // The client width: the main buttons, the headline beside the steps, at least 315.
    int FormWidth(const QFont& headline, const QFont& controls) const;
    // Continue and Skip at the left, Cancel at the right.
    QLayout* MakeMainButtons(QWidget* window);
    void StoreTexts();

    QString fName, fTitle, fMessage, fActiveControl, fLoadError;
    int fStep = 1, fSteps = 1, fTimer = 0, fMinWidth = 0;
    int fWidth = 0; // client width while shown
    std::vector<std::unique_ptr<TNVItem>> fItems;
    TNVActionHandler fOnAction;
    TNVModalResult fModalResult = nvmInvalid;
    IKXException fException;
    std::any fData;
    bool fSkip = false;
    QPointer<QDialog> fWindow; // while the form is shown
    TNVAssistant* fAssistant = nullptr;
};

class TNVAssistant {
public:
    TNVAssistant(const QString& title, const IKXException& exception) : fTitle(title), fException(exception) {}
    QString Title() const { return fTitle; }
    // Also the title of every form.
    void SetTitle(const QString& title);
    const IKXException& Exception() const { return fException; }
    void SetException(const IKXException& e) { fException = e; }
    std::any& Data() { return fData; }
    void AddForm(std::unique_ptr<TNVForm> form);
    int FormCount() const { return int(fForms.size()); }
    TNVForm* Form(int index) { return index >= 0 && index < FormCount() ? fForms[std::size_t(index)].get() : nullptr; }
    TNVForm* FindForm(const QString& name);
    TNVModalResult RunModal(QWidget* parentWindow);
    TNVModalResult ModalResult() const { return fModalResult; }
    TNVActionHandler& OnAction() { return fOnAction; }

private:
    QString fTitle;
    std::vector<std::unique_ptr<TNVForm>> fForms;
    TNVModalResult fModalResult = nvmInvalid;
    TNVActionHandler fOnAction;
    IKXException fException;
    std::any fData;
};

// The form of a stored form stream (see KrlFormStream.h); a damaged stream
// gives the form as far as it was read, with its LoadError set and shown.
std::unique_ptr<TNVForm> MakeFormFromStream(std::span<const std::uint8_t> stream, const IKXException& exception);
// The stored form of that name when the program registered one, else the built-in form.
std::unique_ptr<TNVForm> LoadAssistantForm(const QString& name, const IKXException& exception);

// Called with every new assistant and its exception object (set by the program).
inline std::function<void(TNVAssistant& assistant, const IKXException& exception)> AssistantCreatedHook;
// Called, while the exception is current, for an exception that escapes a
// handler of a shown form (set by the program).
inline std::function<void()> AssistantExceptionHook;

// An assistant of the given forms; AssistantCreatedHook is told.
std::unique_ptr<TNVAssistant> NewAssistant(const QString& title, std::vector<std::unique_ptr<TNVForm>> forms,
                                           const IKXException& exception);
// An assistant of the named forms (stored or built-in, see LoadAssistantForm).
std::unique_ptr<TNVAssistant> LoadAssistantForms(const QString& title, const std::vector<WideString>& formNames,
                                                 const IKXException& exception);

// The built-in forms of this program by name ("ContactForm", "DetailsForm",
// "ScrShotForm"); a form with the main buttons only for any other name.
std::unique_ptr<TNVForm> MakeDefaultForm(const QString& name, const IKXException& exception);
// The assistant of a settings definition; the screenshot form is left out when
// no screenshot goes with reports.
std::unique_ptr<TNVAssistant> MakeAssistant(const TKXAssistantDef& def, const IKXException& exception);
// Runs the named assistant of the report; nvmInvalid when there is none.
TNVModalResult RunAssistantOf(const WideString& name, const IKXException& report);
// Copies the entered values of the forms closed with OK into the report.
void StoreAssistantInput(TNVAssistant& assistant, const IKXException& report);

// The built-in handlers of the contact and screenshot forms.
void HandleContactForm(TNVForm& form, TNVAction action, TNVItem* item, const IKXException& exception);
void HandleScreenshotForm(TNVForm& form, TNVAction action, TNVItem* item, const IKXException& exception);
// The handlers stored forms name in OnAction: "Krellix.HandleContactForm" and
// "Krellix.HandleScreenshotForm" (letter case ignored) are these two hooks;
// any other "Unit.Procedure" (or "Procedure") must have been registered.
inline TNVActionHandler ContactFormAction = HandleContactForm;
inline TNVActionHandler ScreenshotFormAction = HandleScreenshotForm;
void RegisterAssistantAction(const QString& unit, const QString& procedure, TNVActionHandler handler);
void UnregisterAssistantActions();
TNVActionHandler FindAssistantAction(const QString& onAction);

// The form cache of the report's settings: entries of the forms closed with
// OK are remembered, and a new assistant starts with them.
void FillFormCache(TNVAssistant& assistant, const IKXException& report);
void ReadFormCache(TNVAssistant& assistant, const IKXException& report);

// Where the contact form remembers name and address (an ini file; empty: the user's settings).
inline QString ContactMemoryFile;
// The program and arguments that edit an image file: the desktop's default
// image editor (xdg-mime), else xdg-open.
QStringList ImageEditorCommand(const QString& file);

} // namespace krl
