#pragma once
// Assistant forms stored as binary form streams: the signature "TPF0", then one
// object (class name, object name, its properties, a 0 byte, its children, a
// 0 byte). The reader hands every object and property to a visitor as it goes,
// every value turned into text, and never reads past the end of the stream.

#include "crash/KrlStrings.h"

#include <cstdint>
#include <span>
#include <vector>

namespace krl {

class IFormStreamVisitor {
public:
    virtual ~IFormStreamVisitor() = default;
    virtual void BeginObject(const WideString& className, const WideString& objectName) = 0;
    virtual void Property(const WideString& name, const WideString& value) = 0;
    virtual void EndObject() = 0;
};

// Reads the stream; what was read before a fault stays with the visitor.
// Returns an empty text when the stream was whole (or is no form stream at
// all, which gives no object), else the message that tells what was wrong.
WideString ReadFormStream(std::span<const std::uint8_t> stream, IFormStreamVisitor& visitor);

// The name a stored form goes by: "TKX" and the form name in capitals (a-z and
// the umlauts of Windows-1252 raised), "ContactForm" -> "TKXCONTACTFORM".
WideString FormResourceName(const WideString& formName);

// Stored forms of the program, by resource name; a form without one is built
// in code.
void RegisterFormResource(const WideString& formName, std::vector<std::uint8_t> stream);
void UnregisterFormResource(const WideString& formName);
std::vector<std::uint8_t> FindFormResource(const WideString& formName);

} // namespace krl
