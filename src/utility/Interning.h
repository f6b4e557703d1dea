#pragma once
// One shared copy of each distinct UTF-8 text, in slots with a lock each so that
// threads interning texts of different slots do not wait for each other.

#include "utility/Persistent.h"
#include "utility/Variant.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qul {

using TSharedText = std::shared_ptr<const std::string>;

class TRawUTF8Interning : public TQulPersistent {
public:
    // hashTables: 1, 2, 4, ... 512; anything else throws EQulException.
    explicit TRawUTF8Interning(int hashTables = 4);
    std::string_view ClassName() const override { return "TRawUTF8Interning"; }

    // The pool's copy of the text (nullptr for an empty text).
    TSharedText Unique(std::string_view text);
    // Variants holding the pool's copy of a text (an empty text gives an empty
    // UTF-8 text variant).
    void UniqueVariant(TVariant& result, std::string_view text);
    void UniqueVariantString(TVariant& result, std::u16string_view text);
    // A number when the text is one (a double only when allowed), else the text.
    void UniqueVariant(TVariant& result, const char* text, int textLen, bool allowVarDouble);
    // Interns the text of a UTF-8 text variant in place; other variants stay.
    void UniqueVariant(TVariant& result);
    // Removes the texts held by at most maxRefCount holders (the pool counts as one).
    int Clean(long maxRefCount = 1);
    void Clear();
    int Count() const;

private:
    struct Slot {
        mutable std::mutex Safe;
        std::unordered_map<std::string_view, TSharedText> Values;
    };
    std::vector<std::unique_ptr<Slot>> fPool;
    size_t fPoolLast;
};

} // namespace qul
