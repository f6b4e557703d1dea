#pragma once
// JSON objects of described records (RecordType.h): members by name in layout
// order, nested records as objects, arrays as JSON arrays.

#include "utility/RecordType.h"
#include "utility/TextWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qul {

enum TJSONCustomParserSerializationOption : uint8_t {
    soReadIgnoreUnknownFields = 1 << 0,
    soWriteHumanReadable = 1 << 1,
    soCustomVariantCopiedByReference = 1 << 2,
    soWriteIgnoreDefault = 1 << 3,
};
using TJSONCustomParserSerializationOptions = uint8_t;

// Writes the record as an object (null for no record).
void RecordWriteJSON(TTextWriter& w, const void* record, const TRecordType& type,
                     TJSONCustomParserSerializationOptions options = 0);
std::string RecordSaveJSON(const void* record, const TRecordType& type,
                           TJSONCustomParserSerializationOptions options = 0);

// Reads one object, or null (record unchanged), at p in a writable zero-terminated
// text that is decoded in place. Returns the position after the object and the
// separator after it (reported in endOfObject), or nullptr when malformed: the
// record may then be partly filled.
char* RecordReadJSON(char* p, void* record, const TRecordType& type, TJSONCustomParserSerializationOptions options,
                     char* endOfObject = nullptr);
// The whole text is one object; read from a private copy.
bool RecordLoadJSON(void* record, std::string_view json, const TRecordType& type,
                    TJSONCustomParserSerializationOptions options = 0);

} // namespace qul
