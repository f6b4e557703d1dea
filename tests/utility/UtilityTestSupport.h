/*
 * Test helpers for byte data. Hex writes each byte as two lowercase hex digits, high nibble first,
 * and Bytes reads such text back, skipping spaces. RandomBytes gives the same bytes for the same
 * seed through mt19937. TempFolder makes a fresh directory with mkdtemp when it is constructed;
 * File writes bytes into a named file there and returns its path, and the destructor deletes the
 * directory with its contents.
 */
#pragma once
// Small helpers of the utility tests: hex text of bytes, bytes of hex text,
// deterministic buffers and temporary files.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace utiltest {

inline std::string Hex(const void* data, std::size_t len)
{
    static const char digits[] = "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string s;
    for (std::size_t i = 0; i < len; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string Hex(std::string_view s) { return Hex(s.data(), s.size()); }

inline std::string Bytes(std::string_view hex)
{
    std::string out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // A space sets i back one, so the loop's += 2 moves past the space alone: "ab cd" reads "ab"
    // at 0 and "cd" at 3, and a final odd digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            --i;
            continue;
        }
        out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    }
    return out;
}

inline std::string RandomBytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

// A file in a fresh folder of the test's own, removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/calidrex-util-XXXXXX";
        fPath = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    std::string File(const std::string& name, std::string_view bytes) const
    {
        const std::string path = fPath + "/" + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

} // namespace utiltest
