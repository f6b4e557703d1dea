// The settings store against a plain model: values of every type written,
// read, listed and deleted in keys and sub-keys, a value and a key of the same
// name side by side, names in other letter case; and the crash library's
// chain of shared settings blocks, acquired, released, unlinked and reloaded.
// The settings file lives in a temporary folder of this program's own.

#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "crash/KrlSettingsStore.h"
#include "crash/KrlTools.h"
#include "platform/RegistryIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// The three kinds of value the model tracks. An Integer keeps its number as decimal text, so
// ReadString and ReadInteger can both be checked against the same field.
enum class EType { String, Integer, Binary };

// One value in the model. Only the field that matches the type is filled: text for String and
// Integer, bytes for Binary.
struct TValue {
    // Put keeps this spelling when a later write differs only in letter case. For example, writing
    // "ab" after "aB" still lists "aB".
    QString name; // as first written
    EType type = EType::String;
    QString text;
    QByteArray bytes;
};

// A key: its values and sub-keys by lower-case name.
struct TKey {
    // The spelling that ReadSections is expected to list. Find respells it when the key held
    // nothing.
    QString name;
    // Keyed by the lower-case name, so "Sub" and "sub" land on one entry.
    std::map<QString, TValue> values;
    std::map<QString, std::unique_ptr<TKey>> keys;

    // True when neither this key nor any sub-key holds a value. A key made only of empty sub-keys
    // counts as empty, and Compare and CompareKey expect the file not to list such keys.
    bool Empty() const
    {
        if (!values.empty())
            return false;
        return std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.second->Empty(); });
    }
};

// Either separator splits, and empty parts are dropped. So "a\\\\b", "a//b/" and "/a/b" all give
// {"a","b"}, and "" gives no levels, which means the root key.
QStringList Levels(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Drives TRegistryIni and the krl registry calls with operations chosen by the input, mirrors each
// change in a TKey tree, and compares the file with that tree.
class TSettingsCheck {
public:
    explicit TSettingsCheck(const QString& root) : RootPath(root) {}

    // The section and name are drawn before the operation, so every step, the read-only ones
    // included, ends with a comparison for that pair. A fresh TRegistryIni each step reads the
    // file as the previous step left it.
    void Step(TFuzzOperations& in)
    {
        const QString section = Section(in);
        const QString ident = Name(in);
        TRegistryIni ini(RootPath);
        // Operations 6 to 9 fall to the default and only read.
        switch (in.Operation(10)) {
        case 0: {
            const QString text = QString::fromStdString(in.Text(6));
            Expect(ini.WriteString(section, ident, text), "WriteString");
            Put(section, ident, {ident, EType::String, text, {}});
            break;
        }
        case 1: {
            // The full int32 range is used. The model stores QString::number(n), which is what
            // ReadString is expected to return for an integer.
            const int n = int(in.Range(INT32_MIN, INT32_MAX));
            Expect(ini.WriteInteger(section, ident, n), "WriteInteger");
            Put(section, ident, {ident, EType::Integer, QString::number(n), {}});
            break;
        }
        case 2: {
            const QByteArray bytes = QByteArray::fromStdString(in.Text(9));
            Expect(ini.WriteBinary(section, ident, bytes), "WriteBinary");
            Put(section, ident, {ident, EType::Binary, {}, bytes});
            break;
        }
        case 3: {
            // Looked up without creating, so deleting in a key the model lacks does not add that
            // key. DeleteValue must report success even when no such value exists.
            TKey* key = Find(section, false);
            const bool ok = ini.DeleteValue(section, ident);
            Expect(ok, "DeleteValue");
            if (key)
                key->values.erase(ident.toLower());
            break;
        }
        case 4: {
            // a value of the key's name beside it stays
            Expect(ini.EraseSection(section), "EraseSection");
            // The key node stays but loses its values and sub-keys, so it now counts as Empty. A
            // value with the key's name lives in the parent's map and is untouched.
            if (TKey* key = Find(section, false)) {
                key->values.clear();
                key->keys.clear();
            }
            break;
        }
        case 5: {
            // the crash library's own calls: a key path, a value name, a text
            const QString path = RootPath + QLatin1Char('\\') + section;
            const std::u16string name = ident.toStdU16String();
            const std::u16string text = QString::fromStdString(in.Text(4)).toStdU16String();
            if (in.Bool()) {
                Expect(krl::WriteRegistryString(krl::TRegistryRoot::rrCurrentUser, path.toStdU16String(), name, text),
                       "WriteRegistryString");
                Put(section, ident, {ident, EType::String, QString::fromStdU16String(text), {}});
            } else {
                TKey* key = Find(section, false);
                const bool exists = key && key->values.count(ident.toLower());
                // The library must report a deletion exactly when the model held the value under
                // its lower-case name.
                if (krl::DeleteRegistryValue(krl::TRegistryRoot::rrCurrentUser, path.toStdU16String(), name) != exists)
                    FuzzFail("DeleteRegistryValue: the answer");
                if (exists)
                    key->values.erase(ident.toLower());
            }
            break;
        }
        default:
            break; // reads only
        }
        // Every operation is followed by a check of the touched value, its key and that key's
        // subtree.
        Compare(ini, section, ident);
    }

    // The file agrees with the model, in every key the model has.
    void CompareAll()
    {
        TRegistryIni ini(RootPath);
        CompareKey(ini, QString(), Root);
    }

private:
    // Case pairs ("a"/"A", "Sub"/"sub") make names collide. The other entries carry space, comma,
    // '@', '%', '=', '#' and ';', characters an ini file may treat specially.
    static QString Name(TFuzzOperations& in)
    {
        static const char* const names[] = {"a", "A", "b", "ab", "aB", "Sub", "sub", "x y", "c,d", "@e", "%f", "g=h", "#i", ";j"};
        return QString::fromLatin1(names[in.Range(0, std::size(names) - 1)]);
    }

    // Zero to two levels; zero gives "", the root key. The join uses either separator, so both
    // spellings of one path occur, e.g. "Sub\\a" and "Sub/a".
    static QString Section(TFuzzOperations& in)
    {
        QStringList levels;
        const int n = int(in.Range(0, 2));
        for (int i = 0; i < n; ++i)
            levels << Name(in);
        return levels.join(in.Bool() ? QLatin1Char('\\') : QLatin1Char('/'));
    }

    static void Expect(bool ok, const char* what)
    {
        if (!ok)
            FuzzFail(what);
    }

    // Walks the model one level at a time by lower-case name. operator[] inserts an empty slot, so
    // when not creating, that slot is erased again before returning nullptr, leaving the tree
    // unchanged.
    TKey* Find(const QString& section, bool create)
    {
        TKey* key = &Root;
        for (const QString& level : Levels(section)) {
            auto& child = key->keys[level.toLower()];
            if (!child) {
                if (!create) {
                    key->keys.erase(level.toLower());
                    return nullptr;
                }
                child = std::make_unique<TKey>();
                child->name = level;
            } else if (create && child->Empty()) {
                child->name = level; // a key that held nothing is spelt anew
            }
            key = child.get();
        }
        return key;
    }

    // When the lower-case name already exists, the first-written spelling is carried over. The
    // type and content are replaced.
    void Put(const QString& section, const QString& ident, TValue v)
    {
        TKey* key = Find(section, true);
        auto it = key->values.find(ident.toLower());
        if (it != key->values.end())
            v.name = it->second.name;
        key->values[ident.toLower()] = std::move(v);
    }

    // Checks one value and its key through TRegistryIni and through the krl reader. A missing or
    // binary value must read as the defaults given.
    void Compare(TRegistryIni& ini, const QString& section, const QString& ident)
    {
        const TKey* key = Find(section, false);
        const TValue* v = nullptr;
        if (key) {
            const auto it = key->values.find(ident.toLower());
            if (it != key->values.end())
                v = &it->second;
        }
        if (ini.ValueExists(section, ident) != (v != nullptr))
            FuzzFail("ValueExists");
        // The root section is not checked. Other sections must exist exactly when the model key
        // holds something.
        if (ini.SectionExists(section) != (key && !key->Empty()) && !section.isEmpty())
            FuzzFail("SectionExists");
        const QString def = QStringLiteral("<none>");
        const QString text = ini.ReadString(section, ident, def);
        if (text != (v && v->type != EType::Binary ? v->text : def))
            FuzzFail("ReadString");
        // ReadInteger is checked only for integer values, so the default 7 is never expected.
        if (v && v->type == EType::Integer && ini.ReadInteger(section, ident, 7) != v->text.toInt())
            FuzzFail("ReadInteger");
        // An empty array is expected for a missing value or a value that is not binary.
        if (ini.ReadBinary(section, ident) != (v && v->type == EType::Binary ? v->bytes : QByteArray()))
            FuzzFail("ReadBinary");
        const std::u16string viaLibrary = krl::ReadRegistryString(
            krl::TRegistryRoot::rrCurrentUser, (RootPath + QLatin1Char('\\') + section).toStdU16String(),
            ident.toStdU16String());
        // Through the library, a missing or binary value reads as an empty string.
        if (QString::fromStdU16String(viaLibrary) != (v && v->type != EType::Binary ? v->text : QString()))
            FuzzFail("ReadRegistryString");
        if (key)
            CompareKey(ini, section, *key);
    }

    // Compares one key's value names with ReadSection and its non-empty sub-key names with
    // ReadSections, then recurses. Both lists are sorted because the model orders by lower-case
    // name and the file's order is not relied on.
    void CompareKey(TRegistryIni& ini, const QString& section, const TKey& key)
    {
        QStringList values;
        for (const auto& [lower, v] : key.values)
            values << v.name;
        QStringList read = ini.ReadSection(section);
        values.sort();
        read.sort();
        if (values != read)
            FuzzFail("ReadSection: the value names");
        QStringList keys;
        for (const auto& [lower, k] : key.keys)
            if (!k->Empty())
                keys << k->name;
        // A TRegistryIni rooted at the section's own path lists that key's sub-keys. For the root
        // section the path ends in a bare "/".
        QStringList sections = TRegistryIni(RootPath + QLatin1Char('/') + section).ReadSections();
        keys.sort();
        sections.sort();
        if (keys != sections)
            FuzzFail("ReadSections: the key names");
        for (const auto& [lower, k] : key.keys)
            if (!k->Empty())
                CompareKey(ini, section.isEmpty() ? k->name : section + QLatin1Char('/') + k->name, *k);
    }

    // The root key, either "Software\\Fz" or "Software/Fz/Deep".
    QString RootPath;
    // The model of the key at RootPath. Its own name field is not used.
    TKey Root;
};

// ---- the chain of settings blocks ----

struct TChainModel {
    // Modules with a non-empty resource registered. Only presence matters; the value is always
    // true.
    std::map<krl::KrlModule, bool> resources;
    // One successful acquire. The same block appears once for each time it was acquired.
    struct THeld {
        krl::TKXSettingsModule* block;
        krl::KrlModule module;
    };
    // Acquisitions not yet released.
    std::vector<THeld> held;
    // The block each module has in the library's chain, for as long as the model expects it
    // linked.
    std::map<krl::KrlModule, krl::TKXSettingsModule*> chain;
    // the properties of every block held, as the holders see them
    std::map<krl::TKXSettingsModule*, std::vector<krl::TKXProperty>> props;
};

// Equal only if the sizes match and every property matches its counterpart at the same index,
// field by field.
bool SameProps(const std::vector<krl::TKXProperty>& a, const std::vector<krl::TKXProperty>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].typ != b[i].typ || a[i].vBool != b[i].vBool || a[i].vInt != b[i].vInt ||
            a[i].vStr != b[i].vStr)
            return false;
    return true;
}

// Properties of a held block: appended, looked up, their texts written and read.
void PropsStep(TFuzzOperations& in, TChainModel& m, const std::vector<std::uint8_t>& resource)
{
    if (m.held.empty())
        return;
    // A random held block is chosen. Blocks held twice are more likely to be picked.
    const TChainModel::THeld h = m.held[std::size_t(in.Range(0, std::int64_t(m.held.size()) - 1))];
    krl::TKXSettingsModule& b = *h.block;
    auto& model = m.props[h.block];
    // The names include a case variant and an empty name. Matching is exact, so "AutoSave" and
    // "autosave" are different properties.
    static const char* const names[] = {"AutoSave", "autosave", "BugRepFile", "Zz", ""};
    const krl::AnsiString name = names[in.Range(0, 4)];
    const krl::WideString text = QString::fromStdString(in.Text(3)).toStdU16String();
    // The first property with exactly this name, which WritePropText and ReadPropText are expected
    // to act on.
    const auto first = std::find_if(model.begin(), model.end(), [&](const krl::TKXProperty& p) { return p.name == name; });
    switch (in.Operation(4)) {
    case 0: {
        const int cap = b.propCap;
        // Appends even when the name already exists. The model does the same, so the new index
        // must be the last one.
        const int i = krl::AppendProp(b.propCap, b.props, name, krl::TPropertyType::ptString, false, 0, text);
        model.push_back({name, krl::TPropertyType::ptString, false, 0, text});
        if (i != int(model.size()) - 1)
            FuzzFail("props: the index of an appended one");
        // The room grows by exactly one PropCapacityStep when the new count passes the old room.
        // For example, room 8 and a ninth property give 8 + PropCapacityStep.
        if (b.propCap != (int(model.size()) > cap ? cap + krl::PropCapacityStep : cap))
            FuzzFail("props: the room grew otherwise than by a step");
        break;
    }
    case 1:
        // Only the first match changes. With no match, nothing changes.
        krl::WritePropText(b, name, text);
        if (first != model.end())
            first->vStr = text;
        break;
    case 2:
        if (krl::ReadPropText(b, name) != (first != model.end() ? first->vStr : krl::WideString()))
            FuzzFail("props: ReadPropText");
        break;
    default: {
        // After a reload, the model is rebuilt from the registered resource. If the module has
        // none, it is rebuilt from an empty span; the fresh cap is discarded.
        krl::ReloadModuleSettings(h.module, h.block);
        int cap = 0;
        // without its resource the block is emptied
        krl::ParseSettingsResource(m.resources.count(h.module) ? std::span<const std::uint8_t>(resource)
                                                               : std::span<const std::uint8_t>(),
                                   cap, model);
        break;
    }
    }
    // Looked up again, because an append or a reload can change which property matches first.
    const auto now = std::find_if(model.begin(), model.end(), [&](const krl::TKXProperty& p) { return p.name == name; });
    if (krl::IndexOfProp(b.props, name) != (now != model.end() ? int(now - model.begin()) : -1))
        FuzzFail("props: IndexOfProp");
    // The number of properties must also never exceed the room.
    if (!SameProps(b.props, model) || int(b.props.size()) > b.propCap)
        FuzzFail("props: other properties than the model");
}

// The number of settings modules the library had before any step, taken once with the executable's
// resource. Every count check is relative to it.
int Baseline = 0;

// One operation on one of the module ids 0x1000 to 0x1002. Afterwards, the library's module count
// must equal the model's chain plus Baseline.
void ChainStep(TFuzzOperations& in, TChainModel& m, const std::vector<std::uint8_t>& resource)
{
    const krl::KrlModule module = krl::KrlModule(0x1000 + in.Range(0, 2));
    switch (in.Operation(6)) {
    case 5:
        PropsStep(in, m, resource);
        break;
    case 0:
        // Registering an empty resource is not recorded, so acquiring that module must then give
        // no block.
        krl::RegisterSettingsResource(module, resource);
        if (!resource.empty())
            m.resources[module] = true;
        break;
    case 1:
        // Blocks already in the chain stay there; only later acquires are affected.
        krl::UnregisterSettingsResource(module);
        m.resources.erase(module);
        break;
    case 2: {
        krl::TKXSettingsModule* b = krl::AcquireModuleSettings(module);
        // Without a registered resource, no block may be handed out. With one, a module already in
        // the chain must return its existing block.
        if (!m.resources.count(module)) {
            if (b)
                FuzzFail("chain: a block without a resource");
            break;
        }
        if (!b)
            FuzzFail("chain: no block");
        const auto it = m.chain.find(module);
        if (it != m.chain.end() && it->second != b)
            FuzzFail("chain: a second block of one module");
        if (it == m.chain.end())
            m.props[b] = b->props; // a new block holds its resource's properties
        m.chain[module] = b;
        m.held.push_back({b, module});
        if (int(b->props.size()) > b->propCap)
            FuzzFail("chain: more properties than room");
        break;
    }
    case 3: {
        if (m.held.empty())
            break;
        const std::size_t i = std::size_t(in.Range(0, std::int64_t(m.held.size()) - 1));
        krl::TKXSettingsModule* b = m.held[i].block;
        // The entry is removed first, so that last tells whether any other acquisition still holds
        // the same block. Only then are its properties and chain entry dropped.
        m.held.erase(m.held.begin() + std::ptrdiff_t(i));
        const bool last = std::none_of(m.held.begin(), m.held.end(), [&](const auto& h) { return h.block == b; });
        krl::ReleaseModuleSettings(b);
        if (last)
            m.props.erase(b);
        if (last)
            for (auto it = m.chain.begin(); it != m.chain.end(); ++it)
                if (it->second == b) {
                    m.chain.erase(it);
                    break;
                }
        break;
    }
    case 4: {
        // The model never keeps a chain entry that nobody holds, and this checks that. After
        // unlinking, the module leaves the chain, but its held entries remain to be released.
        krl::UnlinkSettingsModule(module);
        const auto it = m.chain.find(module);
        if (it != m.chain.end()) {
            const bool heldStill = std::any_of(m.held.begin(), m.held.end(), [&](const auto& h) { return h.block == it->second; });
            if (!heldStill)
                FuzzFail("chain: a block nobody holds stayed");
            m.chain.erase(it);
        }
        break;
    }
    }
    if (krl::SettingsModuleCount() != int(m.chain.size()) + Baseline)
        FuzzFail("chain: count");
}

} // namespace

// The first flag chooses between the block chain and the settings store checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // in memory when the system offers it: every write is synced to disk
    static QTemporaryDir folder((QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                     : QDir::tempPath()) +
                                QStringLiteral("/calidrex-settings-fuzz-XXXXXX"));
    // Runs once: it fails when there is no temporary folder and silences the library's messages
    // with an empty sink.
    static const bool ready = [] {
        if (!folder.isValid())
            FuzzFail("no temporary folder");
        krl::SetLibraryMessageSink([](const krl::AnsiString&, const krl::AnsiString&) {});
        return true;
    }();
    (void)ready;
    // a fresh settings folder for every input
    static int run = 0;
    // Removes the previous input's folder, then points XDG_CONFIG_HOME at a new numbered one. The
    // first call removes "0", which does not exist, and uses "1"; the next removes "1" and uses
    // "2".
    QDir(folder.filePath(QString::number(run))).removeRecursively();
    ++run;
    setenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QString::number(run))).constData(), 1);
    // The settings file's location must follow XDG_CONFIG_HOME, or the store would write outside
    // the temporary folder.
    if (!TRegistryIni::FileName().startsWith(folder.path()))
        FuzzFail("the settings file is not in the temporary folder");
    // The executable's resource is copied once, and Baseline is taken at the same moment, before
    // any step.
    static const std::vector<std::uint8_t> resource = [] {
        const auto r = krl::FindSettingsResource(krl::ExecutableModule());
        Baseline = krl::SettingsModuleCount();
        return std::vector<std::uint8_t>(r.begin(), r.end());
    }();

    TFuzzOperations in(data, size);
    const bool chain = in.Bool();
    if (chain) {
        TChainModel m;
        for (int steps = 0; !in.Done() && steps < 200; ++steps)
            ChainStep(in, m, resource);
        // Releases every open acquisition and unlinks and unregisters all three modules, so
        // nothing from this input carries into the next.
        for (const auto& h : m.held)
            krl::ReleaseModuleSettings(h.block);
        for (krl::KrlModule module = 0x1000; module < 0x1003; ++module) {
            krl::UnlinkSettingsModule(module);
            krl::UnregisterSettingsResource(module);
        }
        return 0;
    }
    // Chooses the backslash or the slash spelling of the root, with one or two levels beneath
    // "Software".
    TSettingsCheck check(in.Bool() ? QStringLiteral("Software\\Fz") : QStringLiteral("Software/Fz/Deep"));
    for (int steps = 0; !in.Done() && steps < 40; ++steps)
        check.Step(in);
    // A full comparison at the end covers keys the last steps did not touch.
    check.CompareAll();
    return 0;
}
