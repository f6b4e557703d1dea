// Operations on a text writer with echo, checked after every step against a
// std::string of what was written and a log of the lines each callback should
// have been given; the callbacks add and remove callbacks, write, end a line or
// throw during the call. A second mode writes and reads arrays through the JSON
// serializer registry while the registered writer and reader register and
// remove other types (the registry grows and shrinks under the array's loop).
// With FUZZ_TRACE set in the environment the operations are printed as they run.
#include "FuzzOperations.h"
#include "FuzzSupport.h"

#include "utility/DynArray.h"
#include "utility/JsonSerializers.h"
#include "utility/TextStreams.h"
#include "utility/TextWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

using namespace qul;

namespace {

// ---- the echo writer

constexpr int Callbacks = 3;

struct TEcho;

// What the real callbacks received, shared with EchoCode through gEcho. The model appends to
// expect in the order it predicts the calls.
struct TEchoState {
    TTextWriterWithEcho* writer = nullptr;
    std::vector<std::pair<int, std::string>> log;   // what the callbacks were given
    std::vector<std::pair<int, std::string>> expect; // what the model gave
    // What each callback id does when called, from 0 to 6.
    uint8_t action[Callbacks] = {};
    // How deep the echo calls are nested. Only a call at depth zero runs its action.
    int depth = 0;
};

// Set while RunEcho runs and cleared when it returns.
TEchoState* gEcho = nullptr;
// Fixed addresses, so Callback(id) gives an equal pair every time and EchoRemove can match it.
int gIds[Callbacks] = {0, 1, 2};

TTextWriterWithEcho::TOnTextWriterEcho Callback(int id);

// Logs every call before acting, as ModelEndOfLine records expect before acting. Nested calls only
// log.
bool EchoCode(void* object, TTextWriter& writer, TQulLogInfo, const std::string& line)
{
    const int id = *static_cast<int*>(object);
    TEchoState& e = *gEcho;
    if (&writer != e.writer)
        FuzzFail("an echo callback was given another writer");
    e.log.emplace_back(id, line);
    if (e.depth > 0)
        return true;
    ++e.depth;
    switch (e.action[id]) {
    case 1: e.writer->EchoRemove(Callback(id)); break;
    case 2: e.writer->EchoRemove(Callback((id + 1) % Callbacks)); break;
    case 3: e.writer->EchoAdd(Callback((id + 2) % Callbacks)); break;
    case 4: e.writer->AddString("w"); break;
    // Depth is lowered before throwing, so the throw leaves it balanced.
    case 5: --e.depth; throw std::runtime_error("echo refused");
    // Ends a line inside the callback, which calls the echoes again at depth one.
    case 6: e.writer->AddString("n"), e.writer->AddEndOfLine(); break;
    default: break;
    }
    --e.depth;
    return true;
}

TTextWriterWithEcho::TOnTextWriterEcho Callback(int id)
{
    return {&EchoCode, &gIds[id]};
}

// The model of the writer and its echo.
struct TEchoModel {
    // Everything the writer holds since the last CancelAll.
    std::string written;
    // The text since the last end of line, since the last CancelAll or since a callback was added.
    std::string line;  // collected for the next echo
    // Callback ids in the order they were added.
    std::vector<int> registered;
    bool crlf = false;
    int depth = 0;
};

void ModelWrite(TEchoModel& m, const std::string& s)
{
    m.written += s;
    m.line += s;
}

// Appends the line end. With no callbacks, the collected line is dropped. Otherwise trailing CR
// and LF are stripped, e.g. "x\r" followed by "\n" echoes "x".
void ModelEndOfLine(TEchoModel& m, TEchoState& e)
{
    ModelWrite(m, m.crlf ? "\r\n" : "\n");
    if (m.registered.empty()) {
        m.line.clear();
        return;
    }
    std::string line = m.line;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    m.line.clear();
    const std::vector<int> snapshot = m.registered;
    // Callbacks are called in reverse order of adding, from a snapshot. One removed during the
    // pass is skipped, and one added during it waits for the next line.
    for (size_t k = snapshot.size(); k-- > 0;) {
        const int id = snapshot[k];
        if (std::find(m.registered.begin(), m.registered.end(), id) == m.registered.end())
            continue;
        e.expect.emplace_back(id, line);
        if (m.depth > 0)
            continue;
        ++m.depth;
        switch (e.action[id]) {
        case 1: std::erase(m.registered, id); break;
        case 2: std::erase(m.registered, (id + 1) % Callbacks); break;
        case 3: {
            const int other = (id + 2) % Callbacks;
            if (std::find(m.registered.begin(), m.registered.end(), other) == m.registered.end()) {
                m.registered.push_back(other);
                // The model expects adding a new callback to start the collected line afresh.
                m.line.clear();
            }
            break;
        }
        case 4: ModelWrite(m, "w"); break;
        // The model expects a callback that throws to be removed, while the rest of the pass still
        // runs.
        case 5: std::erase(m.registered, id); break;
        case 6: ModelWrite(m, "n"), ModelEndOfLine(m, e); break;
        default: break;
        }
        --m.depth;
    }
}

void RunEcho(TFuzzOperations& ops)
{
    TRawByteStringStream stream;
    // A buffer just above MinBufferSize forces frequent flushes; 8192 rarely flushes.
    const int bufSize = ops.Bool() ? TTextWriter::MinBufferSize + int(ops.Range(0, 40)) : 8192;
    TTextWriterWithEcho w(&stream, bufSize);
    TEchoState e;
    e.writer = &w;
    gEcho = &e;
    TEchoModel m;
    for (int step = 0; step < 300 && !ops.Done(); ++step) {
        const std::string t = ops.Text(6);
        const unsigned op = ops.Operation(12);
        if (std::getenv("FUZZ_TRACE"))
            std::fprintf(stderr, "echo op %u [%s] pending %zu\n", op, t.c_str(), w.PendingBytes());
        switch (op) {
        case 0: w.AddString(t), ModelWrite(m, t); break;
        case 1: {
            // Multiplying by 100000 reaches about ±10^10, beyond the int32 range.
            const int64_t v = ops.Range(-100000, 100000) * (ops.Bool() ? 1 : 100000);
            w.Add(v);
            ModelWrite(m, std::to_string(v));
            break;
        }
        case 2: {
            const int count = int(ops.Count(4));
            w.AddStrings(t, count);
            for (int k = 0; k < count; ++k)
                ModelWrite(m, t);
            break;
        }
        case 3: w.AddEndOfLine(), ModelEndOfLine(m, e); break;
        // Flushing changes neither the text nor its length.
        case 4: w.FlushToStream(); break;
        case 5:
            w.CancelAll();
            m.written.clear();
            m.line.clear();
            break;
        case 6: { // a callback registered, with what it does when called
            const int id = int(ops.Range(0, Callbacks - 1));
            e.action[id] = uint8_t(ops.Range(0, 6));
            w.EchoAdd(Callback(id));
            // Adding an id already registered does not duplicate it in the model.
            if (std::find(m.registered.begin(), m.registered.end(), id) == m.registered.end()) {
                m.registered.push_back(id);
                m.line.clear();
            }
            break;
        }
        case 7: {
            const int id = int(ops.Range(0, Callbacks - 1));
            w.EchoRemove(Callback(id));
            std::erase(m.registered, id);
            break;
        }
        case 8: // the pending bytes: the last one taken back
            // Only unflushed bytes can be taken back. The last character leaves both the text and
            // the collected line.
            if (w.PendingBytes() > 0) {
                w.CancelLastChar();
                m.written.pop_back();
                if (!m.line.empty())
                    m.line.pop_back();
            }
            break;
        case 9:
            m.crlf = ops.Bool();
            w.SetEndOfLineCRLF(m.crlf);
            break;
        case 10: { // the text so far, read back
            const std::string text = w.Text();
            if (text != m.written)
                FuzzFail("the writer's text disagrees with what was written");
            // Text hands the string stream's text over: the writer is done.
            if (e.log != e.expect)
                FuzzFail("the echo callbacks were given other lines");
            // Returns at once, because the writer is finished after Text.
            gEcho = nullptr;
            return;
        }
        default:
            w.AddShort(t);
            // AddShort is modelled as keeping at most 255 bytes.
            ModelWrite(m, t.substr(0, 255));
        }
        if (e.log != e.expect && std::getenv("FUZZ_TRACE")) {
            for (const auto& [id, line] : e.log)
                std::fprintf(stderr, "  got %d [%s]\n", id, line.c_str());
            for (const auto& [id, line] : e.expect)
                std::fprintf(stderr, "  expected %d [%s]\n", id, line.c_str());
        }
        if (e.log != e.expect)
            FuzzFail("the echo callbacks were given other lines");
        // The length must include flushed bytes and pending bytes alike.
        if (w.TextLength() != int64_t(m.written.size()))
            FuzzFail("the writer's length disagrees with what was written");
    }
    gEcho = nullptr;
}

// ---- the JSON serializer registry

template <int N>
struct TDummy {};

// Expands to the type_index of 48 distinct empty types.
template <int... N>
std::vector<std::type_index> DummyTypes(std::integer_sequence<int, N...>)
{
    return {typeid(TDummy<N>)...};
}

const std::vector<std::type_index>& Dummies()
{
    static const std::vector<std::type_index> types = DummyTypes(std::make_integer_sequence<int, 48>{});
    return types;
}

// The action drawn for the current step. calls counts callback invocations within the step so that
// only the first one acts, and registered counts dummy registrations.
struct TRegistryState {
    uint8_t action = 0;
    int calls = 0;
    int registered = 0; // dummies registered so far
};
TRegistryState* gRegistry = nullptr;

// What a callback does on its first call: registers many types (the registry
// grows), removes them, or removes its own registration.
void RegistryAction()
{
    TRegistryState& r = *gRegistry;
    if (r.calls++ != 0)
        return;
    switch (r.action % 4) {
    case 0:
        // Forty registrations per action, cycling through the 48 types, so later rounds register
        // types again.
        for (int k = 0; k < 40; ++k, ++r.registered)
            RegisterCustomJSONSerializer(Dummies()[size_t(r.registered % 48)], "TFuzzDummy",
                                         [](char* p, void*, bool& valid, uint16_t) {
                                             valid = false;
                                             return p;
                                         },
                                         [](TTextWriter&, const void*) {});
        break;
    case 1:
        for (const std::type_index& t : Dummies())
            UnRegisterCustomJSONSerializer(t);
        break;
    case 2:
        // The array's own serializer is removed while its loop is running. RunRegistry registers
        // it again after the step.
        UnRegisterCustomJSONSerializer(typeid(std::vector<int32_t>));
        break;
    default:
        break;
    }
}

// The reader parses a decimal number with strtol and is valid when at least one character was
// used. It returns the end pointer so parsing continues after the number.
void RegisterInts()
{
    RegisterCustomJSONSerializer(
        typeid(std::vector<int32_t>), "TFuzzInts",
        [](char* p, void* value, bool& valid, uint16_t) {
            RegistryAction();
            char* end = nullptr;
            const long v = std::strtol(p, &end, 10);
            valid = end != p;
            *static_cast<int32_t*>(value) = int32_t(v);
            return end;
        },
        [](TTextWriter& w, const void* value) {
            RegistryAction();
            w.Add(int64_t(*static_cast<const int32_t*>(value)));
        });
}

void RunRegistry(TFuzzOperations& ops)
{
    TRegistryState state;
    gRegistry = &state;
    // Dummies left by an earlier input are removed, so each run starts from the same registry.
    for (const std::type_index& t : Dummies())
        UnRegisterCustomJSONSerializer(t);
    RegisterInts();
    std::vector<int32_t> model;
    for (int step = 0; step < 60 && !ops.Done(); ++step) {
        state.action = ops.Byte();
        state.calls = 0;
        // Action 2 removes the int serializer, so it must be registered again before the next
        // step.
        const bool removesItself = state.action % 4 == 2;
        switch (ops.Operation(4)) {
        case 0: {
            const int n = int(ops.Count(12));
            for (int k = 0; k < n; ++k)
                model.push_back(int32_t(ops.Range(-1000, 1000)));
            break;
        }
        case 1: { // written through the registered writer
            std::vector<int32_t> items = model;
            const std::string json = TDynArray<int32_t>(items).SaveToJSON();
            std::string expect = "[";
            for (size_t k = 0; k < model.size(); ++k)
                expect += (k ? "," : "") + std::to_string(model[k]);
            expect += "]";
            if (json != expect)
                FuzzFail("an array written through the registry differs");
            break;
        }
        case 2: { // read through the registered reader
            std::string json = "[";
            for (size_t k = 0; k < model.size(); ++k)
                json += (k ? "," : "") + std::to_string(model[k]);
            json += "]";
            std::vector<int32_t> items;
            if (!TDynArray<int32_t>(items).LoadFromJSON(json) || items != model)
                FuzzFail("an array read through the registry differs");
            break;
        }
        default:
            model.clear();
        }
        if (removesItself)
            RegisterInts();
    }
    // The int serializer is removed, so the registry does not carry it into the next input.
    UnRegisterCustomJSONSerializer(typeid(std::vector<int32_t>));
    gRegistry = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzOperations ops(data, size);
    // Three in four inputs go to the echo writer; the rest go to the registry.
    if (ops.Byte() % 4 != 0)
        RunEcho(ops);
    else
        RunRegistry(ops);
    return 0;
}
