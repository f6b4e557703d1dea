/*
 * Checks the Blowfish buffer routine against fixed hex blocks in both directions, then the
 * byte-reversed block order, counter mode, padding removal after decryption, and Base64 encoding
 * and decoding, including invalid input.
 */
#include "crash/KrlCrypt.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace krl;

namespace {

// Reads two hex digits per byte, so "4e" gives 0x4e; an odd last digit is ignored.
std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Works in place with the reversal flag off and start 0, the plain block form the other tests
// compare against.
std::string StandardBlock(std::string block, const std::string& key, bool encrypt)
{
    BlowfishCryptBuffer(block.data(), block.size(), encrypt, false, 0, key);
    return block;
}

} // namespace

TEST(KrlCrypt, BlowfishPublishedVectors)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    };
    for (const Case& c : cases) {
        const std::string key = FromHex(c.key);
        EXPECT_EQ(StandardBlock(FromHex(c.plain), key, true), FromHex(c.cipher)) << c.key;
        EXPECT_EQ(StandardBlock(FromHex(c.cipher), key, false), FromHex(c.plain)) << c.key;
    }
}

TEST(KrlCrypt, LittleEndianOrderIsTheReversedBlock)
{
    const std::string key = "calidrex";
    std::string data = "12345678abcde"; // one block and a 5-byte tail
    const std::string original = data;
    BlowfishCryptBuffer(data.data(), data.size(), true, true, 0, key);
    // Skipping the 5-byte tail from the back leaves the first block reversed, "87654321";
    // encrypting it plainly and reversing again must give the first output block, while the tail
    // stays as it was.
    std::string reversed(original.rbegin() + 5, original.rend());
    reversed = StandardBlock(reversed, key, true);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(data.substr(0, 8), reversed);
    EXPECT_EQ(data.substr(8), original.substr(8));
    BlowfishDecryptStr(data, key);
    EXPECT_EQ(data, original);
}

TEST(KrlCrypt, CounterModeStartsAtStartPlusOne)
{
    const std::string key = "secret key";
    std::string zeros(16, '\0');
    // With start 1 and zero input the output is the key stream: each block is the plain encryption
    // of its counter block, one higher for the second.
    BlowfishCryptBuffer(zeros.data(), zeros.size(), true, false, 1, key);
    EXPECT_EQ(zeros.substr(0, 8), StandardBlock(FromHex("0100000000000001"), key, true));
    EXPECT_EQ(zeros.substr(8), StandardBlock(FromHex("0100000000000002"), key, true));
    std::string empty;
    // An empty key makes the call fail and return false.
    EXPECT_FALSE(BlowfishCryptBuffer(zeros.data(), zeros.size(), true, false, 0, empty));
}

TEST(KrlCrypt, DecryptUnpadRemovesOnlyAValidPadding)
{
    const std::string key = "k";
    struct Case {
        std::string plain;
        size_t kept;
    };
    // Eight 0x08 bytes form a whole padding block and go; a last 0x08 after 0x07 bytes is invalid,
    // so all 16 stay; a 0 byte and 0x09, beyond the block size, are kept; two 0x02 bytes go,
    // leaving 6.
    const Case cases[] = {{"abcdefgh" + std::string(8, '\x08'), 8},
                          {"abcdefgh" + std::string("\x07\x07\x07\x07\x07\x07\x07\x08", 8), 16},
                          {"abcdefg" + std::string(1, '\0'), 8},
                          {"abcdefg\x09", 8},
                          {"abcdef\x02\x02", 6}};
    for (const Case& c : cases) {
        std::string data = StandardBlock(c.plain.substr(0, 8), key, true);
        if (c.plain.size() > 8)
            data += StandardBlock(c.plain.substr(8), key, true);
        BlowfishDecryptUnpad(data, key, 0);
        EXPECT_EQ(data, c.plain.substr(0, c.kept));
    }
}

TEST(KrlCrypt, Base64Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64EncodeStr(plain), encoded);
        EXPECT_EQ(Base64DecodeStr(encoded), plain);
    }
    // A length that is not a multiple of four, or more than two '=', decodes to an empty string,
    // not a partial one.
    EXPECT_EQ(Base64DecodeStr("Zm9vYm"), "");
    EXPECT_EQ(Base64DecodeStr("Z==="), "");
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Every byte value from 0 to 255 must survive the round trip.
    EXPECT_EQ(Base64DecodeStr(Base64EncodeStr(all)), all);
}
