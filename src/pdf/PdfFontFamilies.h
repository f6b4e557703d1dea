#pragma once
// The installed font families a document chooses from and the faces it opens:
// the system's through fontconfig, or a fixed list for tests.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fonts {
class TFontFace;
}

namespace qpdf {

class IPdfFontFamilies {
public:
    virtual ~IPdfFontFamilies() = default;
    // Family names as UTF-8, in any order, duplicates allowed.
    virtual std::vector<std::string> InstalledFamilies() const = 0;
    // The installed family that stands for a missing one (Arial → Liberation Sans); empty when none.
    virtual std::string Alias(std::string_view name, const std::vector<std::string>& installed) const;
    // An installed family with a glyph for `ch`, for characters no chosen face has; empty when none.
    virtual std::string CoveringFamily(char32_t ch, const std::vector<std::string>& installed) const;
    // The face of an installed family nearest to the style; null when none.
    virtual std::shared_ptr<const fonts::TFontFace> OpenFace(std::string_view family, bool bold, bool italic) const;
};

// The TrueType families installed on this system.
class TPdfSystemFontFamilies : public IPdfFontFamilies {
public:
    std::vector<std::string> InstalledFamilies() const override;
};

// A fixed list; faces and aliases still come from the system.
class TPdfFixedFontFamilies : public IPdfFontFamilies {
public:
    explicit TPdfFixedFontFamilies(std::vector<std::string> names) : fNames(std::move(names)) {}
    std::vector<std::string> InstalledFamilies() const override { return fNames; }

private:
    std::vector<std::string> fNames;
};

} // namespace qpdf
