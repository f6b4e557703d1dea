#pragma once
// The installed font families a document chooses from. The font code supplies
// the real list; tests use a fixed one.

#include <string>
#include <vector>

namespace qpdf {

class IPdfFontFamilies {
public:
    virtual ~IPdfFontFamilies() = default;
    // Family names as UTF-8, in any order, duplicates allowed.
    virtual std::vector<std::string> InstalledFamilies() const = 0;
};

// A fixed list.
class TPdfFixedFontFamilies : public IPdfFontFamilies {
public:
    explicit TPdfFixedFontFamilies(std::vector<std::string> names) : fNames(std::move(names)) {}
    std::vector<std::string> InstalledFamilies() const override { return fNames; }

private:
    std::vector<std::string> fNames;
};

} // namespace qpdf
