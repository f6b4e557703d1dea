// Assistant forms read from stored form streams, the handlers their OnAction
// names, and the form cache of the report's settings.

#include "crash/KrlFormStream.h"
#include "crash/KrlSettingsStore.h"
#include "crash/gui/KrlAssistant.h"

#include "crash/gui/KrlQtText.h"
#include <QDebug>
#include <QImage>

#include <map>
#include <optional>
#include <mutex>

namespace krl {

namespace {

// A whole decimal number of the int range (an optional "-" or "+", digits);
// anything else, a number beyond the range among them, is no number.
std::optional<int> ToInt(const QString& text)
{
    // Qt's base-10 toInt clears ok on empty text, non-digits or overflow. For example, "12" gives
    // 12, while "1.5" and "99999999999" both give nullopt.
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

// Sets an integer property when its text is such a number; a stored value that
// is not one leaves the property as it was, and is noted.
template <typename Set>
void SetInt(const QString& name, const QString& value, Set set)
{
    // The setter runs only with a parsed value, so a bad stored value keeps whatever the item or
    // form already held.
    if (const std::optional<int> v = ToInt(value))
        set(*v);
    else
        qWarning().noquote() << "Assistant form: property" << name
                             << "is no whole number of the int range:" << value;
}

// Only "yes" and "true" in any case, or exactly "1", read as true. Every other text, including
// "0", "on" and empty text, reads as false.
bool ToBool(const QString& text)
{
    return text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

// Kind-specific names are tried first and return once matched. An unmatched name falls through the
// break to the names common to every kind. A name that is neither, such as "Caption" on an Edit,
// is dropped without a note.
void ApplyItemProperty(TNVItem& item, const QString& name, const QString& value)
{
    switch (item.kind) {
    case TNVItemKind::Button:
        if (name == QLatin1String("MinWidth"))
            return SetInt(name, value, [&](int v) { item.minWidth = v; });
        if (name == QLatin1String("Caption"))
            return void(item.caption = value);
        if (name == QLatin1String("NoOwnerDraw"))
            return void(item.noOwnerDraw = ToBool(value));
        if (name == QLatin1String("Visible"))
            return void(item.visible = ToBool(value));
        break;
    case TNVItemKind::Label:
        if (name == QLatin1String("Caption"))
            return void(item.caption = value);
        break;
    case TNVItemKind::Edit:
        if (name == QLatin1String("Text"))
            return void(item.text = QString(value).replace(QLatin1String("%lf%"), QLatin1String("\r\n"),
                                                           Qt::CaseInsensitive));
        if (name == QLatin1String("Lines"))
            return SetInt(name, value, [&](int v) { item.lines = v; });
        if (name == QLatin1String("Optional"))
            return void(item.optional = ToBool(value));
        if (name == QLatin1String("Colored"))
            return void(item.colored = ToBool(value));
        if (name == QLatin1String("Valid"))
            return void(item.valid = ToBool(value));
        break;
    case TNVItemKind::CheckBox:
        // A check box takes its caption from either name; whichever comes later in the stream
        // wins.
        if (name == QLatin1String("Caption") || name == QLatin1String("Text"))
            return void(item.caption = value);
        if (name == QLatin1String("Checked"))
            return void(item.checked = ToBool(value));
        break;
    case TNVItemKind::Image:
        if (name == QLatin1String("Width"))
            return SetInt(name, value, [&](int v) { item.presetWidth = v; });
        if (name == QLatin1String("Height"))
            return SetInt(name, value, [&](int v) { item.presetHeight = v; });
        if (name == QLatin1String("File"))
            return void(item.file = value);
        if (name == QLatin1String("Clickable"))
            return void(item.clickable = ToBool(value));
        if (name == QLatin1String("Border"))
            return void(item.border = ToBool(value));
        break;
    }
    if (name == QLatin1String("Spacing"))
        SetInt(name, value, [&](int v) { item.spacing = v; });
    else if (name == QLatin1String("Enabled"))
        item.enabled = ToBool(value);
    else if (name == QLatin1String("OutputType"))
        item.outputType = value.contains(QLatin1String("ownSection"), Qt::CaseInsensitive) ? otOwnSection : otHeader;
    else if (name == QLatin1String("OutputName"))
        item.outputName = value;
}

// Unknown form property names are ignored without a warning.
void ApplyFormProperty(TNVForm& form, const QString& name, const QString& value)
{
    if (name == QLatin1String("MinWidth"))
        SetInt(name, value, [&](int v) { form.SetMinWidth(v); });
    else if (name == QLatin1String("Message"))
        form.SetMessage(value);
    else if (name == QLatin1String("ActiveControl"))
        form.SetActiveControl(value);
    else if (name == QLatin1String("Timer"))
        SetInt(name, value, [&](int v) { form.SetTimer(v); });
    else if (name == QLatin1String("OnAction"))
        form.SetOnAction(FindAssistantAction(value));
}

// Turns the objects of a stream into the form's items: every item lands in the
// one flat list, other objects carry the form's own properties.
class TFormBuilder final : public IFormStreamVisitor {
public:
    explicit TFormBuilder(TNVForm& form) : fForm(form) {}

    // Each BeginObject pushes exactly one stack entry, which EndObject pops. Properties therefore
    // go to the innermost open object.
    void BeginObject(const WideString& className, const WideString& objectName) override
    {
        // The first letter is forced to 'T', so class names that differ only in that letter map to
        // the same kind.
        QString cls = Q(className);
        if (!cls.isEmpty())
            cls[0] = QLatin1Char('T');
        QString name = Q(objectName);
        // An object named AbortBtn is handled as CancelBtn, so it finds a button of that name
        // among the form's items.
        if (name == QLatin1String("AbortBtn"))
            name = QStringLiteral("CancelBtn");
        static const std::pair<const char*, TNVItemKind> Classes[] = {
            {"TNVLabel", TNVItemKind::Label}, {"TNVEdit", TNVItemKind::Edit},
            {"TNVCheckBox", TNVItemKind::CheckBox}, {"TNVImage", TNVItemKind::Image}};
        TNVItem* item = nullptr;
        // Buttons first look among the form's first three items for one of the same name. A stream
        // can then restyle that existing button; only an unmatched name adds a new button.
        if (cls == QLatin1String("TNVButton")) {
            for (int i = 0; i < 3 && !item; ++i)
                if (fForm.Item(i)->name == name)
                    item = fForm.Item(i);
            if (!item)
                item = &fForm.AddItem(TNVItemKind::Button, name);
        }
        for (const auto& [c, kind] : Classes)
            if (cls == QLatin1String(c))
                item = &fForm.AddItem(kind, name);
        // An object of any other class gets a null entry, so its properties go to the form. The
        // first such name becomes the form's name while the form has none.
        if (!item && fForm.Name().isEmpty())
            fForm.SetName(name);
        fStack.push_back(item);
    }
    void Property(const WideString& name, const WideString& value) override
    {
        // Properties that arrive outside any object are dropped.
        if (fStack.empty())
            return;
        if (TNVItem* item = fStack.back())
            ApplyItemProperty(*item, Q(name), Q(value));
        else
            ApplyFormProperty(fForm, Q(name), Q(value));
    }
    void EndObject() override
    {
        if (!fStack.empty())
            fStack.pop_back();
    }

private:
    TNVForm& fForm;
    std::vector<TNVItem*> fStack; // null: an object whose properties go to the form
};

// Function-local statics are built on first call, and that initialisation is thread-safe, so
// registration may happen before anything else touches the registry.
std::mutex& ActionsLock()
{
    static std::mutex lock;
    return lock;
}
// Keys are (unit, procedure), both lowercased; a name without a dot has an empty unit.
std::map<std::pair<QString, QString>, TNVActionHandler>& Actions()
{
    static std::map<std::pair<QString, QString>, TNVActionHandler> actions;
    return actions;
}

// Reads and writes a form's edits and check boxes for the settings' form cache.
class TCacheForm final : public IKXCacheForm {
public:
    // Holds only a reference, so the form must outlive the adapter.
    explicit TCacheForm(TNVForm& form) : fForm(form) {}
    bool ModalResultOk() const override { return fForm.ModalResult() == nvmOk; }
    int ItemCount() const override { return fForm.ItemCount(); }
    // Only edits and check boxes report their own kind. Buttons, labels and images all count as
    // Other for the cache.
    ItemKind Kind(int i) const override
    {
        switch (fForm.Item(i)->kind) {
        case TNVItemKind::Edit:
            return ItemKind::Edit;
        case TNVItemKind::CheckBox:
            return ItemKind::CheckBox;
        default:
            return ItemKind::Other;
        }
    }
    WideString ItemName(int i) const override { return fForm.Item(i)->name.toStdU16String(); }
    WideString EditText(int i) const override { return fForm.Text(*fForm.Item(i)).toStdU16String(); }
    void SetEditText(int i, const WideString& text) override { fForm.SetText(*fForm.Item(i), Q(text)); }
    bool Checked(int i) const override { return fForm.Item(i)->checked; }
    void SetChecked(int i, bool checked) override { fForm.SetChecked(*fForm.Item(i), checked); }
    bool ContinueEnabled() const override { return fForm.ContinueButton().enabled; }
    // Moves the focus to the continue button by naming it as the active control.
    void ActivateContinue() override { fForm.SetActiveControl(fForm.ContinueButton().name); }

private:
    TNVForm& fForm;
};

// Builds one adapter per assistant form, in form order, and passes their raw pointers to f. The
// adapters are destroyed when f returns, so f must not keep the pointers.
template <class F>
void WithCacheForms(TNVAssistant& assistant, F f)
{
    std::vector<std::unique_ptr<TCacheForm>> forms;
    std::vector<IKXCacheForm*> list;
    for (int i = 0; i < assistant.FormCount(); ++i) {
        forms.push_back(std::make_unique<TCacheForm>(*assistant.Form(i)));
        list.push_back(forms.back().get());
    }
    f(list);
}

} // namespace

// The form starts with an empty name and message, and TFormBuilder fills it from the stream. A
// read error is stored on the form, logged and shown. The partly built form is still returned and
// still gets nvaFormCreate, so callers always receive a form.
std::unique_ptr<TNVForm> MakeFormFromStream(std::span<const std::uint8_t> stream, const IKXException& exception)
{
    auto form = std::make_unique<TNVForm>(QString(), QString(), exception);
    TFormBuilder builder(*form);
    const WideString error = ReadFormStream(stream, builder);
    if (!error.empty()) {
        form->SetLoadError(Q(error));
        qWarning("Assistant form %s: %s", qPrintable(form->Name()), qPrintable(Q(error)));
        ShowLibraryMessage(WideStrToUtf8(error), "Krellix");
    }
    // Raised after the whole stream is applied, so the create handler sees every property.
    form->RaiseAction(nvaFormCreate);
    return form;
}

std::unique_ptr<TNVForm> LoadAssistantForm(const QString& name, const IKXException& exception)
{
    const std::vector<std::uint8_t> stream = FindFormResource(name.toStdU16String());
    // An absent or empty stored stream falls back to the default form for that name.
    if (stream.empty())
        return MakeDefaultForm(name, exception);
    return MakeFormFromStream(stream, exception);
}

void RegisterAssistantAction(const QString& unit, const QString& procedure, TNVActionHandler handler)
{
    std::lock_guard lock(ActionsLock());
    // Lowercasing makes lookups case-insensitive. A second registration of the same pair replaces
    // the first.
    Actions()[{unit.toLower(), procedure.toLower()}] = std::move(handler);
}

void UnregisterAssistantActions()
{
    std::lock_guard lock(ActionsLock());
    Actions().clear();
}

TNVActionHandler FindAssistantAction(const QString& onAction)
{
    // The two built-in names are checked before the registry, so registering those names has no
    // effect.
    if (onAction.compare(QLatin1String("Krellix.HandleContactForm"), Qt::CaseInsensitive) == 0)
        return ContactFormAction;
    if (onAction.compare(QLatin1String("Krellix.HandleScreenshotForm"), Qt::CaseInsensitive) == 0)
        return ScreenshotFormAction;
    if (onAction.isEmpty())
        return nullptr;
    // The name splits at the first dot, and any part after a second dot is dropped. For example,
    // "A.B.C" looks up ("a", "b"), and an undotted "Proc" looks up ("", "proc").
    const bool dotted = onAction.contains(QLatin1Char('.'));
    const QString unit = dotted ? onAction.section(QLatin1Char('.'), 0, 0) : QString();
    const QString procedure = dotted ? onAction.section(QLatin1Char('.'), 1, 1) : onAction;
    std::lock_guard lock(ActionsLock());
    const auto it = Actions().find({unit.toLower(), procedure.toLower()});
    return it == Actions().end() ? nullptr : it->second;
}

void FillFormCache(TNVAssistant& assistant, const IKXException& report)
{
    // Without a report nothing happens. Otherwise the report gets one adapter per form for the
    // duration of the call.
    if (report)
        WithCacheForms(assistant, [&](const std::vector<IKXCacheForm*>& forms) { report->FillFormCache(forms); });
}

void ReadFormCache(TNVAssistant& assistant, const IKXException& report)
{
    if (report)
        WithCacheForms(assistant, [&](const std::vector<IKXCacheForm*>& forms) { report->ReadFormCache(forms); });
}

} // namespace krl
