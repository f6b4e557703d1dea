/*
 * Turns raw symbol names into readable ones. ReadableSymbol is one template shared by the 8-bit
 * and UTF-16 entry points. It rewrites an "@Unit@Class@Routine$args" name in place and splits off
 * the unit, while DemangleSymbol passes a C++ name through the runtime demangler.
 */
#include "crash/KrlSymbols.h"

#include <cstdlib>
#include <cxxabi.h>

namespace krl {

namespace {

template <typename S> S Lit(const char* text) { return S(text, text + std::char_traits<char>::length(text)); }

// Space and every control code (values 0..32) count as blank, for both character widths.
template <typename C> bool IsBlankOrControl(C c) { return static_cast<unsigned>(c) <= 32; }

template <typename S> void TrimBlanks(S& s)
{
    size_t a = 0;
    while (a < s.size() && IsBlankOrControl(s[a]))
        ++a;
    size_t b = s.size();
    while (b > a && IsBlankOrControl(s[b - 1]))
        --b;
    s = s.substr(a, b - a);
}

// Positions below are 1-based, as in the description of the name form: at(i) is name[i - 1].
template <typename S> bool ReadableSymbol(S& name, S& unitName)
{
    using C = typename S::value_type;
    // "::" is folded to "." before the "@" test, so even names rejected below come back with dots.
    unitName.clear();
    for (size_t k = name.find(Lit<S>("::")); k != S::npos; k = name.find(Lit<S>("::"), k))
        name.replace(k, 2, Lit<S>("."));
    if (name.empty() || name[0] != C('@'))
        return false;
    // Positions outside 1..size read as 0, which lets the lookahead tests below run past the end
    // without a bounds check of their own.
    auto at = [&name](size_t i) { return i >= 1 && i <= name.size() ? name[i - 1] : C(0); };
    S tail;
    // For a name that starts "@%", tail keeps the text after the last "%@", dot-prefixed, so that
    // it survives when the argument part is cut off at the first "$".
    if (at(2) == C('%'))
        for (size_t i = name.size() - 1; i >= 3; --i)
            if (at(i) == C('%') && at(i + 1) == C('@')) {
                tail = Lit<S>(".") + name.substr(i + 1);
                break;
            }
    size_t start = 3;
    // A name starting "@_$" skips its leading "$...$" block: scanning starts just after the next
    // "$" only when an "@" follows it.
    if (name.size() > 6 && at(2) == C('_') && at(3) == C('$'))
        for (size_t i = 5; i <= name.size(); ++i)
            if (at(i) == C('$')) {
                if (at(i + 1) == C('@'))
                    start = i + 1;
                break;
            }
    bool stripped = false;
    bool destructor = false;
    // Tracing "@Unit@TClass@Routine$qqrv": the "@" at 6 becomes "." and unitName becomes "Unit";
    // the "@" at 13 becomes "."; the "$" at 21 cuts the name to "@Unit.TClass.Routine".
    for (size_t c = start; c <= name.size(); ++c) {
        if (at(c) == C('@')) {
            name[c - 1] = C('.');
            if (unitName.empty())
                unitName = name.substr(1, c - 2);
        } else if (at(c) == C('$')) {
            // A "d" two places after the "$", as in "$bdtr", marks a destructor, so
            // "@Unit@TClass@$bdtr" ends as "TClass.Destroy".
            destructor = c + 1 < name.size() && at(c + 2) == C('d');
            name = name.substr(0, c - 1) + tail;
            stripped = true;
            break;
        }
    }
    if (!unitName.empty()) {
        // Removing the unit prefix also drops the leading "@", so the single-character strip below
        // is turned off.
        if (name.size() > unitName.size() + 2) {
            name.erase(0, unitName.size() + 2);
            stripped = false;
        } else {
            unitName.clear();
        }
    }
    if (stripped && !name.empty())
        name.erase(0, 1);
    if (!name.empty() && name[0] == C('%'))
        name.erase(0, 1);
    if (!name.empty() && name[0] == C('.'))
        name[0] = C('@');
    if (!name.empty() && name.back() == C('.'))
        name += Lit<S>(destructor ? "Destroy" : "Create");
    TrimBlanks(name);
    if (!name.empty() && name.back() == C('.'))
        name += C('?');
    return true;
}

} // namespace

bool ReadableSymbolA(AnsiString& name, AnsiString& unitName) { return ReadableSymbol(name, unitName); }
bool ReadableSymbolW(WideString& name, WideString& unitName) { return ReadableSymbol(name, unitName); }

AnsiString DemangleSymbol(const AnsiString& name)
{
    int status = 0;
    // The demangler returns a malloc'ed buffer that must go back through free; any nonzero status
    // means the name was not a mangled C++ name, so it is returned as it is.
    char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !plain)
        return name;
    AnsiString result(plain);
    std::free(plain);
    return result;
}

} // namespace krl
