#pragma once
// The settings object of one module: typed getters and setters per key over the
// module's block in the settings store, falling back to the main settings (and,
// for the main settings only, to the built-in defaults).

#include "crash/KrlFields.h"
#include "crash/KrlSettingsKeys.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace krl {

// An assistant as its definition names it: title and form names in order.
struct TKXAssistantDef {
    WideString name;
    WideString title;
    std::vector<WideString> forms;
};

// What the form cache needs of an assistant's forms.
class IKXCacheForm {
public:
    enum class ItemKind { Edit, CheckBox, Other };
    virtual ~IKXCacheForm() = default;
    virtual bool ModalResultOk() const = 0;
    virtual int ItemCount() const = 0;
    virtual ItemKind Kind(int item) const = 0;
    virtual WideString ItemName(int item) const = 0;
    virtual WideString EditText(int item) const = 0;
    virtual void SetEditText(int item, const WideString& text) = 0;
    virtual bool Checked(int item) const = 0;
    virtual void SetChecked(int item, bool checked) = 0;
    virtual bool ContinueEnabled() const = 0;
    virtual void ActivateContinue() = 0;
};

class TIKXSettings;
using IKXModuleSettings = std::shared_ptr<TIKXSettings>;

#define KRL_T_Bool bool
#define KRL_T_Int std::int32_t
#define KRL_T_Dw std::uint32_t
#define KRL_T_Str WideString
#define KRL_T_Str8 AnsiString
#define KRL_T_Button TKXButton
#define KRL_T_Show TKXShowSetting
#define KRL_T_Dup TKXDupDef

class TIKXSettings : public std::enable_shared_from_this<TIKXSettings> {
public:
    // init: acquire the module's block now (the report object binds itself later).
    TIKXSettings(KrlModule module, bool init);
    virtual ~TIKXSettings();
    TIKXSettings(const TIKXSettings&) = delete;
    TIKXSettings& operator=(const TIKXSettings&) = delete;

    KrlModule Module() const { return fModule; }
    bool IsValid() const { return fValid; }
    WideString VersionVar() const { return fVersionVar; }

    // The property of that name: the block's (appended with createTyp when
    // write is set), else the built-in default when allowed. A copy.
    virtual std::optional<TKXProperty> FindProp(const AnsiString& name, bool allowDefault,
                                                bool write, TPropertyType createTyp);
    bool GetPropBool(const AnsiString& name);
    std::int32_t GetPropInt(const AnsiString& name);
    std::uint32_t GetPropDw(const AnsiString& name) { return std::uint32_t(GetPropInt(name)); }
    WideString GetPropStr(const AnsiString& name);
    bool SetPropBool(const AnsiString& name, bool value);
    bool SetPropInt(const AnsiString& name, std::int32_t value);
    bool SetPropDw(const AnsiString& name, std::uint32_t value)
    {
        return SetPropInt(name, std::int32_t(value));
    }
    bool SetPropStr(const AnsiString& name, const WideString& value);

#define KRL_ACCESS_RW(key, acc, kind) \
    KRL_T_##kind Get##acc() { return Read_##kind(#key); } \
    void Set##acc(KRL_T_##kind value) { Write_##kind(#key, value); }
#define KRL_ACCESS_RO(key, acc, kind) \
    KRL_T_##kind acc() { return Read_##kind(#key); }
#define KRL_ACCESS_NONE(key, acc, kind)
#define KRL_ACCESSOR(key, acc, kind, access, program, builtin) KRL_ACCESS_##access(key, acc, kind)
    KRL_SETTINGS_KEYS(KRL_ACCESSOR)
#undef KRL_ACCESSOR
#undef KRL_ACCESS_NONE
#undef KRL_ACCESS_RO
#undef KRL_ACCESS_RW

    bool LinkInSettings() { return !GetPropBool("NoSettings"); }
    bool LinkInMapFile() { return GetPropStr("MinDebugInfo").empty(); }
    bool CrashOnOverrun() { return GetPropBool("CrashOnBuffer") && !GetPropBool("CrashOnUnderrun"); }
    bool CrashOnUnderrun() { return GetPropBool("CrashOnBuffer") && GetPropBool("CrashOnUnderrun"); }

    bool GetPluginEnabled(const WideString& plugin);
    void SetPluginEnabled(const WideString& plugin, bool value);
    // The lists of the AddAttachs and AddFields keys, made on first use and
    // the same list afterwards; a change of a list is written back into its
    // key, and a new value of the key refills the list.
    IKXAttachments GetAdditionalAttachments();
    IKXFields GetAdditionalFields();
    // The lists' own write-back: the key's new text, the list left as it is.
    bool StoreListKey(const AnsiString& name, const WideString& value);
    // The definition of the assistant of that name (ignoring case), or none.
    std::optional<TKXAssistantDef> GetAssistant(const WideString& name);
    // The form cache: what the user typed into the edits (trimmed; an empty
    // one is not kept) and the check boxes' states of forms closed with OK,
    // by item name ignoring case. Reading it back puts the Continue button in
    // front when every edit and check box of a form was restored.
    void FillFormCache(const std::vector<IKXCacheForm*>& forms);
    void ReadFormCache(const std::vector<IKXCacheForm*>& forms);
    void Reload();

protected:
    // Whether reports of this object take a screenshot (the report object overrides).
    virtual bool TakesScreenShot() { return GetScreenShotDepth() != 0; }
    // What FrozenMsg's report placeholders become: a plain settings object
    // keeps them as they are, for a later expansion; the report object gives
    // its own values.
    virtual void FrozenMsgValues(WideString& exceptClass, WideString& exceptMsg,
                                 WideString& errorDetails);
    void Bind(KrlModule module);
    // The lists made by this object lose their link to it.
    void DetachLists();

    bool fValid = false;
    KrlModule fModule = 0;
    TKXSettingsModule* fSettings = nullptr;
    WideString fVersionVar;

private:
    bool Read_Bool(const char* key) { return GetPropBool(key); }
    std::int32_t Read_Int(const char* key) { return GetPropInt(key); }
    std::uint32_t Read_Dw(const char* key) { return GetPropDw(key); }
    WideString Read_Str(const char* key) { return GetPropStr(key); }
    AnsiString Read_Str8(const char* key) { return WideToAnsi(GetPropStr(key)); }
    TKXButton Read_Button(const char* key) { return TKXButton(GetPropDw(key)); }
    TKXShowSetting Read_Show(const char* key) { return TKXShowSetting(GetPropDw(key)); }
    TKXDupDef Read_Dup(const char* key) { return TKXDupDef(GetPropDw(key)); }
    void Write_Bool(const char* key, bool v) { SetPropBool(key, v); }
    void Write_Int(const char* key, std::int32_t v) { SetPropInt(key, v); }
    void Write_Dw(const char* key, std::uint32_t v) { SetPropDw(key, v); }
    void Write_Str(const char* key, const WideString& v) { SetPropStr(key, v); }
    void Write_Str8(const char* key, const AnsiString& v) { SetPropStr(key, AnsiToWide(v)); }
    void Write_Button(const char* key, TKXButton v) { SetPropDw(key, std::uint32_t(v)); }
    void Write_Show(const char* key, TKXShowSetting v) { SetPropDw(key, std::uint32_t(v)); }
    void Write_Dup(const char* key, TKXDupDef v) { SetPropDw(key, std::uint32_t(v)); }

    // The main settings when this object is another module's, else null.
    IKXModuleSettings FallbackSettings() const;
    // The stored text, before FrozenMsg's expansion.
    WideString StoredPropStr(const AnsiString& name);
    bool SetProp(const AnsiString& name, TPropertyType typ, const TKXProperty& value);

    std::mutex fListsLock;
    IKXAttachments fAddAttachs;
    IKXFields fAddFields;
    IKXFields fFormCache;
};

// The program's version text, handed over by the program before the library
// starts: the VersionVar text of the executable's settings (the "version"
// field of its reports, %appversion%). Empty until set.
void SetProgramVersionVar(const WideString& text);
WideString ProgramVersionVar();

// The main settings (the library's own module), set at start-up and cleared at shutdown.
IKXModuleSettings MainSettings();
void SetMainSettings(IKXModuleSettings settings);

IKXModuleSettings SettingsOfModule(KrlModule module);
IKXModuleSettings SettingsOfAddress(const void* address);
// The settings of the module whose code calls it.
IKXModuleSettings SettingsOfCaller();
IKXModuleSettings FindFallbackSettings();

} // namespace krl
