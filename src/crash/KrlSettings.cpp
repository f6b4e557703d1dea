/*
 * Wraps the settings block of one loaded module: typed properties are read and written under the
 * block's lock, and a module that lacks a property reads it from the main settings, with built-in
 * defaults used only when there is no such fallback. The "AddFields" and "AddAttachs" keys are
 * parsed into field and attachment lists that are created on first request, cached, and refilled
 * in place whenever their key is set. Form values can be cached from dialogs closed with OK and
 * written back into later forms. The free functions pick the settings for a module, the caller or
 * an address, falling back to the first loaded module with linked-in settings.
 */
#include "crash/KrlSettings.h"

#include "crash/KrlExceptInfo.h"
#include "crash/KrlFields.h"
#include "crash/KrlMemCheck.h"
#include "crash/KrlSettingsStore.h"
#include "platform/ScopeGuards.h"

#include <link.h>

#include <mutex>

namespace krl {
namespace {

std::mutex& MainLock()
{
    // Function-local statics are created on first use, so the lock and slot exist before any
    // caller reaches them.
    static std::mutex m;
    return m;
}

IKXModuleSettings& MainSlot()
{
    static IKXModuleSettings main;
    return main;
}

std::vector<WideString> Parts(const WideString& text, char delimiter)
{
    std::vector<WideString> parts;
    const int n = CountPartsW(text, delimiter);
    for (int i = 1; i <= n; ++i)
        parts.push_back(NthPartW(text, i, delimiter));
    return parts;
}

// Modules of the process in load order, by the address of their first segment.
std::vector<KrlModule> LoadedKrlModules()
{
    std::vector<KrlModule> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // Only the first PT_LOAD segment of each module is recorded; returning 0 keeps
            // dl_iterate_phdr walking to the next module.
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    // The address is rounded down to a 4096-byte boundary; for example 0x7f001234
                    // becomes 0x7f001000.
                    static_cast<std::vector<KrlModule>*>(data)->push_back(
                        KrlModule(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr) & ~KrlModule(0xFFF));
                    break;
                }
            return 0;
        },
        &modules);
    return modules;
}

IKXModuleSettings MakeSettings(KrlModule module)
{
    return std::make_shared<TIKXSettings>(module, true);
}

// The fields of an AddFields text: per "|" item its name before the first
// "=" and its content after it (a further "=" and what follows are dropped).
void FillFields(TIKXFields& list, const WideString& text)
{
    for (const WideString& item : Parts(text, '|'))
        list.SetContent(UnescapeListValue(NthPartW(item, 1, '=')), UnescapeListValue(NthPartW(item, 2, '=')));
}

// The entries of an AddAttachs text: per "|" item file, send-as name, zip
// name and field name, separated by ">".
void FillAttachments(TIKXAttachments& list, const WideString& text)
{
    for (const WideString& item : Parts(text, '|'))
        list.Add(UnescapeListValue(NthPartW(item, 1, '>')), UnescapeListValue(NthPartW(item, 2, '>')),
                 UnescapeListValue(NthPartW(item, 3, '>')), UnescapeListValue(NthPartW(item, 4, '>')));
}

} // namespace

TIKXSettings::TIKXSettings(KrlModule module, bool init)
{
    // With init false the object is not bound, and SetProp then refuses every write.
    ExcludeFromLeakCheck(this);
    if (init)
        Bind(module);
}

TIKXSettings::~TIKXSettings()
{
    // The lists may outlive these settings, so their links back to this object are cleared before
    // the block is released.
    DetachLists();
    ReleaseModuleSettings(fSettings);
}

void TIKXSettings::DetachLists()
{
    std::lock_guard lock(fListsLock);
    if (fAddFields)
        fAddFields->ClearMesParent();
    if (fAddAttachs)
        fAddAttachs->ClearParent();
}

void TIKXSettings::Bind(KrlModule module)
{
    fSettings = AcquireModuleSettings(module);
    fValid = fSettings != nullptr;
    // fModule is taken only when the module's settings were found; fVersionVar is set for the
    // executable in either case.
    if (fValid)
        fModule = module;
    // The version text that VersionVar points to in a module is the one the
    // program handed over, for the executable.
    if (module == ExecutableModule())
        fVersionVar = ProgramVersionVar();
}

IKXModuleSettings TIKXSettings::FallbackSettings() const
{
    IKXModuleSettings main = MainSettings();
    // No fallback is returned when the main settings are these module's own, so a getter never
    // falls back to itself.
    return main && main->Module() != fModule ? main : nullptr;
}

std::optional<TKXProperty> TIKXSettings::FindProp(const AnsiString& name, bool allowDefault,
                                                  bool write, TPropertyType createTyp)
{
    if (fSettings) {
        // A write lookup creates the missing property under the exclusive lock with the type
        // given; a read only takes the shared lock and creates nothing.
        if (write) {
            std::unique_lock lock(fSettings->lock);
            int i = IndexOfProp(fSettings->props, name);
            if (i < 0)
                i = AppendProp(fSettings->propCap, fSettings->props, name, createTyp, false, 0,
                               WideString());
            return fSettings->props[size_t(i)];
        }
        std::shared_lock lock(fSettings->lock);
        const int i = IndexOfProp(fSettings->props, name);
        if (i >= 0)
            return fSettings->props[size_t(i)];
    }
    if (allowDefault)
        if (const TKXProperty* p = FindBuiltinDefault(name))
            return *p;
    return std::nullopt;
}

bool TIKXSettings::GetPropBool(const AnsiString& name)
{
    const IKXModuleSettings main = FallbackSettings();
    // Built-in defaults are used only without main settings; otherwise a missing property is read
    // from the main settings, which may then apply the defaults.
    if (const auto p = FindProp(name, !main, false, TPropertyType::ptBoolean))
        return p->vBool;
    return main ? main->GetPropBool(name) : false;
}

std::int32_t TIKXSettings::GetPropInt(const AnsiString& name)
{
    const IKXModuleSettings main = FallbackSettings();
    if (const auto p = FindProp(name, !main, false, TPropertyType::ptInteger))
        return p->vInt;
    return main ? main->GetPropInt(name) : 0;
}

WideString TIKXSettings::StoredPropStr(const AnsiString& name)
{
    const IKXModuleSettings main = FallbackSettings();
    if (const auto p = FindProp(name, !main, false, TPropertyType::ptString))
        return p->vStr;
    return main ? main->StoredPropStr(name) : WideString();
}

WideString TIKXSettings::GetPropStr(const AnsiString& name)
{
    WideString text = StoredPropStr(name);
    // The three texts are passed as their own placeholders, so unless FrozenMsgValues fills them
    // in, they and "%bugReport%" stay as placeholders in the expanded text.
    if (name == "FrozenMsg") {
        WideString exceptClass = u"%exceptClass%";
        WideString exceptMsg = u"%exceptMsg%";
        WideString errorDetails = u"%errorDetails%";
        FrozenMsgValues(exceptClass, exceptMsg, errorDetails);
        ExpandReportVariables(fModule, text, exceptClass, exceptMsg, u"%bugReport%", errorDetails);
    }
    return text;
}

// Does nothing here, leaving each of the three texts as the placeholder it was given.
void TIKXSettings::FrozenMsgValues(WideString&, WideString&, WideString&) {}

bool TIKXSettings::SetProp(const AnsiString& name, TPropertyType typ, const TKXProperty& value)
{
    if (!fValid || !fSettings)
        return false;
    std::unique_lock lock(fSettings->lock);
    int i = IndexOfProp(fSettings->props, name);
    // A missing property is created with the requested type, so only an existing property of
    // another type makes the write fail.
    if (i < 0)
        i = AppendProp(fSettings->propCap, fSettings->props, name, typ, false, 0, WideString());
    TKXProperty& p = fSettings->props[size_t(i)];
    if (p.typ != typ)
        return false;
    p.vBool = value.vBool;
    p.vInt = value.vInt;
    p.vStr = value.vStr;
    return true;
}

bool TIKXSettings::SetPropBool(const AnsiString& name, bool value)
{
    TKXProperty v;
    v.vBool = value;
    return SetProp(name, TPropertyType::ptBoolean, v);
}

bool TIKXSettings::SetPropInt(const AnsiString& name, std::int32_t value)
{
    TKXProperty v;
    v.vInt = value;
    return SetProp(name, TPropertyType::ptInteger, v);
}

bool TIKXSettings::StoreListKey(const AnsiString& name, const WideString& value)
{
    TKXProperty v;
    v.vStr = value;
    return SetProp(name, TPropertyType::ptString, v);
}

bool TIKXSettings::SetPropStr(const AnsiString& name, const WideString& value)
{
    if (!StoreListKey(name, value))
        return false;
    // A list made from the key follows its new text (keeping its identity).
    const bool fields = name == "AddFields", attachments = name == "AddAttachs";
    // A list already made from the key is emptied and refilled in place, so holders of it see the
    // new entries; its parent link is cleared for the refill and set again afterwards.
    if (fields || attachments) {
        std::lock_guard lock(fListsLock);
        if (fields && fAddFields) {
            TLockedWhile locked(*fAddFields);
            fAddFields->ClearMesParent();
            while (fAddFields->GetItemCount() > 0)
                fAddFields->Delete(0);
            FillFields(*fAddFields, value);
            fAddFields->SetMesParent(this);
        }
        if (attachments && fAddAttachs) {
            TLockedWhile locked(*fAddAttachs);
            fAddAttachs->ClearParent();
            fAddAttachs->Clear();
            FillAttachments(*fAddAttachs, value);
            fAddAttachs->SetParent(this);
        }
    }
    return true;
}

bool TIKXSettings::GetPluginEnabled(const WideString& plugin)
{
    return IsListItemNoCaseW(GetPropStr("Plugins"), plugin, '|');
}

void TIKXSettings::SetPluginEnabled(const WideString& plugin, bool value)
{
    // Returning when the plugin is already in the wanted state keeps an enabled plugin from being
    // added twice.
    if (GetPluginEnabled(plugin) == value)
        return;
    WideString list = GetPropStr("Plugins");
    if (value) {
        list = list.empty() ? plugin : list + u'|' + plugin;
    } else {
        // Example: removing "B" from "A|B|C" gives "|A|B|C|", then "|A|C|", then "A|C"; removing
        // the only plugin "A" leaves "|", which becomes empty.
        list = u'|' + list + u'|';
        ReplaceAllNoCaseW(list, u'|' + plugin + u'|', u"|", true);
        list = list.size() >= 2 ? list.substr(1, list.size() - 2) : WideString();
    }
    SetPropStr("Plugins", list);
}

IKXAttachments TIKXSettings::GetAdditionalAttachments()
{
    std::lock_guard lock(fListsLock);
    // The list is made from the AddAttachs key on the first call only; later changes reach it
    // through SetPropStr.
    if (!fAddAttachs) {
        fAddAttachs = CreateAttachmentList();
        FillAttachments(*fAddAttachs, GetPropStr("AddAttachs"));
        fAddAttachs->SetParent(this);
    }
    return fAddAttachs;
}

IKXFields TIKXSettings::GetAdditionalFields()
{
    std::lock_guard lock(fListsLock);
    if (!fAddFields) {
        fAddFields = CreateFieldList();
        fAddFields->AcceptData();
        FillFields(*fAddFields, GetPropStr("AddFields"));
        fAddFields->SetMesParent(this);
    }
    return fAddFields;
}

std::optional<TKXAssistantDef> TIKXSettings::GetAssistant(const WideString& name)
{
    WideString text;
    // Assistant keys are scanned from "Assistant1" upwards; the first empty one ends the scan, so
    // a gap in the numbering hides every later assistant.
    for (int n = 1;; ++n) {
        text = GetPropStr("Assistant" + std::to_string(n));
        if (text.empty())
            return std::nullopt;
        if (EqualsNoCaseW(NthPartW(text, 1, '|'), name))
            break;
    }
    // Without screenshots the "ScrShotForm" entry is removed; for example
    // "Main|Title|A|ScrShotForm" becomes "|Main|Title|A|" before the list is tidied.
    if (!TakesScreenShot() && IsListItemNoCaseW(text, u"ScrShotForm", '|')) {
        text = u'|' + text + u'|';
        ReplaceAllNoCaseW(text, u"|ScrShotForm|", u"|", true);
        TidyDelimitedList(text, '|');
    }
    const std::vector<WideString> parts = Parts(text, '|');
    TKXAssistantDef def;
    // The first part is the name, the second the title and every later part a form.
    def.name = parts.empty() ? WideString() : parts[0];
    def.title = parts.size() > 1 ? parts[1] : WideString();
    for (size_t i = 2; i < parts.size(); ++i)
        def.forms.push_back(parts[i]);
    return def;
}

void TIKXSettings::FillFormCache(const std::vector<IKXCacheForm*>& forms)
{
    std::lock_guard lock(fListsLock);
    if (!fFormCache) {
        fFormCache = CreateFieldList();
        fFormCache->AcceptData();
    }
    for (IKXCacheForm* form : forms) {
        // Only forms closed with OK are cached; edits are stored as their text and checkboxes as
        // "+" or "-", keyed by item name, so a later form overwrites an item of the same name.
        if (!form || !form->ModalResultOk())
            continue;
        for (int i = 0; i < form->ItemCount(); ++i) {
            if (form->Kind(i) == IKXCacheForm::ItemKind::Edit)
                fFormCache->SetContent(form->ItemName(i), form->EditText(i));
            else if (form->Kind(i) == IKXCacheForm::ItemKind::CheckBox)
                fFormCache->SetContent(form->ItemName(i), form->Checked(i) ? u"+" : u"-");
        }
    }
}

void TIKXSettings::ReadFormCache(const std::vector<IKXCacheForm*>& forms)
{
    std::lock_guard lock(fListsLock);
    // Nothing is restored before FillFormCache has run once.
    if (!fFormCache)
        return;
    for (IKXCacheForm* form : forms) {
        if (!form)
            continue;
        bool restored = false;
        bool missing = false;
        for (int i = 0; i < form->ItemCount(); ++i) {
            const auto kind = form->Kind(i);
            if (kind == IKXCacheForm::ItemKind::Other)
                continue;
            const WideString name = form->ItemName(i);
            if (fFormCache->FindItem(name) < 0) {
                missing = true;
                continue;
            }
            const WideString value = fFormCache->GetContent(name);
            if (kind == IKXCacheForm::ItemKind::Edit)
                form->SetEditText(i, value);
            else
                form->SetChecked(i, value == u"+");
            restored = true;
        }
        // Continue is activated only when at least one item was restored and no editable item of
        // the form lacked a cached value.
        if (restored && !missing && form->ContinueEnabled())
            form->ActivateContinue();
    }
}

void TIKXSettings::Reload() { ReloadModuleSettings(fModule, fSettings); }

namespace {
// The text is guarded by this lock for every read and write, so it can be set while other threads
// read it.
std::mutex VersionVarLock;
WideString& VersionVarText()
{
    static WideString text;
    return text;
}
} // namespace

void SetProgramVersionVar(const WideString& text)
{
    std::lock_guard lock(VersionVarLock);
    VersionVarText() = text;
}

WideString ProgramVersionVar()
{
    std::lock_guard lock(VersionVarLock);
    return VersionVarText();
}

IKXModuleSettings MainSettings()
{
    std::lock_guard lock(MainLock());
    return MainSlot();
}

void SetMainSettings(IKXModuleSettings settings)
{
    std::lock_guard lock(MainLock());
    MainSlot() = std::move(settings);
}

IKXModuleSettings SettingsOfModule(KrlModule module)
{
    // Module 0 stands for the executable.
    if (module == 0)
        module = ExecutableModule();
    IKXModuleSettings r = MakeSettings(module);
    // The library is linked statically, never from a package of its own.
    if (!r->IsValid() || r->LinkInSettings())
        return r;
    // Valid settings that are not linked in are replaced by the fallback only when the fallback is
    // valid and linked in.
    IKXModuleSettings f = FindFallbackSettings();
    return f && f->IsValid() && f->LinkInSettings() ? f : r;
}

IKXModuleSettings FindFallbackSettings()
{
    IKXModuleSettings r;
    // The library's own settings are the first candidate; the walk then takes the first module in
    // load order with a settings resource, and replaces it with the first that has linked-in
    // settings.
    if (!FindSettingsResource(LibraryModule()).empty())
        r = MakeSettings(LibraryModule());
    // One walk over the loaded modules that ends at the first linked-in settings.
    for (KrlModule m : LoadedKrlModules()) {
        // Checked before each module, so the walk stops as soon as linked-in settings have been
        // found.
        if (r && r->LinkInSettings())
            break;
        if (m == LibraryModule() || FindSettingsResource(m).empty())
            continue;
        IKXModuleSettings s = MakeSettings(m);
        if (!r || s->LinkInSettings())
            r = s;
    }
    return r;
}

// noinline keeps the return address that of the code calling this function, not of its caller's
// caller.
__attribute__((noinline)) IKXModuleSettings SettingsOfCaller()
{
    return SettingsOfAddress(__builtin_extract_return_addr(__builtin_return_address(0)));
}

IKXModuleSettings SettingsOfAddress(const void* address)
{
    IKXModuleSettings r;
    const KrlModule m = ModuleOfAddress(address);
    if (m != 0 && m != LibraryModule() && !FindSettingsResource(m).empty())
        r = MakeSettings(m);
    // A module without its own settings takes the fallback as it is; valid settings that are not
    // linked in are replaced only by a valid linked-in fallback, and invalid settings are kept.
    if (!r || (r->IsValid() && !r->LinkInSettings())) {
        IKXModuleSettings f = FindFallbackSettings();
        if (!r)
            r = f;
        else if (f && f->IsValid() && f->LinkInSettings())
            r = f;
    }
    // When neither the module nor the fallback gave settings, the library's settings are returned,
    // so the result is never empty.
    return r ? r : MakeSettings(LibraryModule());
}

} // namespace krl
