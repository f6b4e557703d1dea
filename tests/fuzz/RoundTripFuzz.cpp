// Operations that build described records and byte strings from the input and
// send them through the library's forms and codecs, each checked to come back
// the same: records in their binary form and as JSON (also an array of them),
// the LZ codec with its triggers, Base64 through the writer, hexadecimal and
// variable-length integers and texts; sizes of 0, 1 and the limits. A record
// holding a document is copied and the document changed through the copy.
// With FUZZ_TRACE set in the environment a failing Base64 round trip is printed.
#include "FuzzOperations.h"
#include "FuzzRecordType.h"
#include "FuzzSupport.h"

#include "utility/Compression.h"
#include "utility/DocVariant.h"
#include "utility/DynArray.h"
#include "utility/HexBase64.h"
#include "utility/LzCodec.h"
#include "utility/RecordJson.h"
#include "utility/RecordType.h"
#include "utility/TextStreams.h"
#include "utility/TextWriter.h"
#include "utility/Utf8.h"
#include "utility/Variant.h"
#include "utility/VarInt.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzrecord {
// Found by argument lookup: arrays of these records take the described layout.
inline const qul::TRecordType& QulRecordType(const TRecord*) { return RecordType(); }
} // namespace fuzzrecord

using namespace qul;
using fuzzrecord::TPart;
using fuzzrecord::TRecord;

namespace {

std::string Bytes(TFuzzOperations& ops)
{
    const int64_t n = ops.Count(300);
    std::string s;
    const bool repeat = ops.Bool(); // runs, so that the codec finds matches
    const uint8_t first = ops.Byte();
    for (int64_t i = 0; i < n && (repeat || !ops.Done()); ++i)
        s.push_back(char(repeat ? first + (i % 7 == 0 ? 1 : 0) : ops.Byte()));
    return s;
}

std::string Utf8Text(TFuzzOperations& ops)
{
    std::string s = ops.Text(6);
    return IsValidUTF8Buffer(s) ? s : "x";
}

void Fill(TFuzzOperations& ops, TRecord& r)
{
    switch (ops.Byte() % 3) {
    case 0: r.A = INT32_MIN; break;
    case 1: r.A = INT32_MAX; break;
    default: r.A = int32_t(ops.Range(-100, 100));
    }
    r.B = Utf8Text(ops);
    r.W = std::u16string(size_t(ops.Range(0, 3)), char16_t(0x41 + ops.Byte() % 26));
    r.D = double(ops.Range(0, 50000));
    r.Id.D1 = uint32_t(ops.Range(0, 0xffff));
    r.Blob = Bytes(ops);
    r.Raw = ops.Bool() ? "[1,2]" : "";
    r.P.X = int32_t(ops.Range(-9, 9));
    r.P.Label = Utf8Text(ops);
    r.L.assign(size_t(ops.Range(0, 8)), int32_t(ops.Range(-3, 3)));
    for (int k = int(ops.Range(0, 3)); k > 0; --k)
        r.Parts.push_back({int32_t(ops.Range(-5, 5)), Utf8Text(ops)});
    r.V = ops.Bool() ? TVariant::Int64(ops.Range(-7, 7)) : TVariant::UTF8(Utf8Text(ops));
}

void Step(TFuzzOperations& ops, std::vector<TRecord>& records)
{
    const auto& type = fuzzrecord::RecordType();
    switch (ops.Operation(9)) {
    case 0: { // a record built and added
        TRecord r;
        Fill(ops, r);
        records.push_back(r);
        break;
    }
    case 1: { // binary form of a record, read into a fresh one and into a used one
        if (records.empty())
            break;
        const TRecord& r = records[size_t(ops.Range(0, int64_t(records.size()) - 1))];
        const std::string bytes = RecordSave(&r, type);
        TRecord fresh, used;
        Fill(ops, used);
        if (!RecordLoad(&fresh, bytes, type) || !RecordEquals(&fresh, &r, type))
            FuzzFail("a record's binary form did not read back");
        if (!RecordLoad(&used, bytes, type) || !RecordEquals(&used, &r, type))
            FuzzFail("a record's binary form read over another record differs");
        // Cut short: refused, never read past the end.
        if (!bytes.empty()) {
            TRecord cut;
            RecordLoad(&cut, std::string_view(bytes).substr(0, size_t(ops.Range(0, int64_t(bytes.size()) - 1))), type);
        }
        break;
    }
    case 2: { // JSON of a record
        if (records.empty())
            break;
        const TRecord& r = records[size_t(ops.Range(0, int64_t(records.size()) - 1))];
        const std::string json = RecordSaveJSON(&r, type, ops.Bool() ? soWriteHumanReadable : 0);
        TRecord back;
        if (!RecordLoadJSON(&back, json, type) || RecordSaveJSON(&back, type) != RecordSaveJSON(&r, type))
            FuzzFail("a record's JSON did not read back the same");
        break;
    }
    case 3: { // the records as an array, binary and JSON
        std::vector<TRecord> copy = records, back, back2;
        TDynArray<TRecord> a(copy);
        if (!TDynArray<TRecord>(back).LoadFromBinary(a.SaveTo()) || back.size() != records.size())
            FuzzFail("an array of records did not read back");
        for (size_t i = 0; i < back.size(); ++i)
            if (!RecordEquals(&back[i], &records[i], type))
                FuzzFail("an array of records read back another record");
        const std::string json = a.SaveToJSON();
        if (!TDynArray<TRecord>(back2).LoadFromJSON(json) || TDynArray<TRecord>(back2).SaveToJSON() != json)
            FuzzFail("an array of records did not read back from JSON");
        break;
    }
    case 4: { // the LZ codec with a trigger of 0, 1, small or the limit
        const std::string plain = Bytes(ops);
        const size_t triggers[] = {0, 1, size_t(ops.Range(0, 300)), SIZE_MAX};
        const size_t trigger = triggers[ops.Byte() % 4];
        TAlgoCompress& lz = AlgoQulLZ();
        const std::string comp = lz.Compress(plain, trigger);
        std::string back;
        if (!lz.TryDecompress(comp, back) || back != plain)
            FuzzFail("the LZ codec did not give the bytes back");
        if (lz.Decompress(comp) != plain)
            FuzzFail("the LZ codec's Decompress differs");
        std::string raw(QulLZCompressBound(plain.size()), '\0');
        const size_t n = QulLZCompress(plain.data(), plain.size(), raw.data());
        std::string out(plain.size(), '\0');
        if (n == 0 || QulLZDecompress(raw.data(), n, out.data(), out.size()) != std::ptrdiff_t(plain.size()) ||
            out != plain)
            FuzzFail("the LZ block did not give the bytes back");
        break;
    }
    case 5: { // Base64 through the writer, with and without the magic
        const std::string bytes = Bytes(ops);
        const bool magic = ops.Bool();
        TRawByteStringStream stream;
        TTextWriter w(&stream, TTextWriter::MinBufferSize + int(ops.Range(0, 64)));
        w.WrBase64(bytes.data(), bytes.size(), magic);
        std::string text = w.Text();
        if (magic) { // a string holding the magic and the bytes; null for none
            if (bytes.empty()) {
                if (text != "null")
                    FuzzFail("no bytes with the magic are not null");
                break;
            }
            if (text.size() < 2 || text.front() != '"' || text.back() != '"')
                FuzzFail("Base64 with the magic is not written as a string");
            text = text.substr(1, text.size() - 2);
        }
        std::string back;
        const bool decoded = magic ? Base64MagicToBin(text, back) : Base64ToBin(text, back);
        if ((!decoded || back != bytes) && std::getenv("FUZZ_TRACE"))
            std::fprintf(stderr, "%zu bytes, magic %d, decoded %d (%zu bytes): %s\n", bytes.size(), magic, decoded,
                         back.size(), text.c_str());
        // An empty text reads as nothing (false, as the reader answers for it).
        if ((!decoded && !bytes.empty()) || back != bytes)
            FuzzFail("Base64 did not give the bytes back");
        break;
    }
    case 6: { // hexadecimal
        const std::string bytes = Bytes(ops);
        std::string hex(bytes.size() * 2 + 1, '\0');
        BinToHex(bytes.data(), bytes.size(), hex.data());
        std::string back(bytes.size(), '\0');
        if (!HexToBin(hex.c_str(), back.data(), int(bytes.size())) || back != bytes)
            FuzzFail("hexadecimal did not give the bytes back");
        break;
    }
    case 8: { // a record holding a document copied, the document then changed through the copy
        TRecord r;
        Fill(ops, r);
        const bool fast = ops.Bool();
        if (!ParseJSONToVariant(R"({"a":[1,2],"b":"x"})", r.V, fast ? JSON_OPTIONS_FAST : 0))
            FuzzFail("a document did not read");
        TRecord copy = r;
        // What the original holds afterwards: a fast document's copy shares its
        // arrays, so a value replaced in place shows (a nested document changed
        // included); a change of its own length never does.
        std::string expect = R"({"a":[1,2],"b":"x"})";
        TDocVariantData& doc = *copy.V.DocPtr();
        switch (ops.Byte() % 5) {
        case 0: doc.Delete(0); break;
        case 1: doc.AddValue("c", TVariant::Integer(3)); break;
        case 2:
            doc.SetValues(1, TVariant::UTF8("y"));
            if (fast)
                expect = R"({"a":[1,2],"b":"y"})";
            break;
        case 3:
            doc.VValue[0].DocPtr()->SetValues(0, TVariant::Integer(9));
            if (fast)
                expect = R"({"a":[9,2],"b":"x"})";
            break;
        default: // the nested document is a value of the shared array: changed in place
            doc.VValue[0].DocPtr()->AddItem(TVariant::Integer(4));
            if (fast)
                expect = R"({"a":[1,2,4],"b":"x"})";
        }
        if (VariantToJSONText(r.V) != expect)
            FuzzFail("a change through a copy of a record reached the original otherwise than its document shares");
        break;
    }
    default: { // variable-length integers and texts, cut anywhere
        const uint32_t values[] = {0, 1, 127, 128, UINT32_MAX, uint32_t(ops.Range(0, UINT32_MAX))};
        const uint32_t v = values[ops.Byte() % 6];
        const std::string s = Bytes(ops);
        std::string out;
        AppendVarUInt32(v, out);
        if (out.size() != size_t(VarUInt32Length(v)))
            FuzzFail("VarUInt32Length differs from what is written");
        AppendVarString(s, out);
        const auto* p = reinterpret_cast<const uint8_t*>(out.data());
        const uint8_t* end = p + out.size();
        uint32_t got = 0;
        std::string text;
        if (!ReadVarUInt32Safe(p, end, got) || got != v || !ReadVarString(p, end, text) || text != s || p != end)
            FuzzFail("variable-length values did not read back");
        const size_t cut = size_t(ops.Range(0, int64_t(out.size())));
        p = reinterpret_cast<const uint8_t*>(out.data());
        end = p + cut;
        if (ReadVarUInt32Safe(p, end, got) && ReadVarString(p, end, text) && cut < out.size())
            FuzzFail("a cut variable-length text read as whole");
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzOperations ops(data, size);
    std::vector<TRecord> records;
    for (int step = 0; step < 40 && !ops.Done(); ++step)
        Step(ops, records);
    return 0;
}
