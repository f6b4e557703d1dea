// MD5, RC4, SHA-3/SHAKE and the AES tables against published vectors.

#include "utility/Aes.h"
#include "utility/Md5.h"
#include "utility/QulException.h"
#include "utility/Rc4.h"
#include "utility/Sha3.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qul;
using utiltest::Hex;

namespace {

// Hashes the whole view in one call and renders all bytes of the returned digest as lowercase hex,
// so the expected strings below are 32 hex characters.
std::string Md5Hex(std::string_view s)
{
    const TMD5Digest d = MD5Buffer(s);
    return Hex(d.data(), d.size());
}

// The 200-byte buffer covers the largest request used here; for example, 256 bits gives 256 / 8 =
// 32 bytes, which is 64 hex characters. Only whole bytes are printed, and a bits value of 0 prints
// nothing.
std::string Sha3Hex(TSHA3Algo algo, std::string_view s, int bits = 0)
{
    std::vector<std::uint8_t> out(200);
    TSHA3Context::Full(algo, s.data(), s.size(), out.data(), bits);
    const int n = bits ? bits / 8 : 0;
    return Hex(out.data(), static_cast<std::size_t>(n));
}

} // namespace

TEST(Md5, Rfc1321TestSuite)
{
    // Seven input and digest pairs, from the empty string up to 80 digits, which spans more than
    // one 64-byte block.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(Md5Hex(text), digest) << text;
}

// Splitting the input across Update calls must give the same digest as one call.
TEST(Md5, IncrementalEqualsOneCallAroundTheBlockEdges)
{
    const std::string data = utiltest::RandomBytes(200, 5);
    // 55 bytes still fit in one padded 64-byte block (55 + 1 marker byte + 8 length bytes = 64),
    // 56 forces a second block, and 63, 64 and 65 straddle the block edge.
    for (std::size_t len : {55u, 56u, 63u, 64u, 65u, 100u, 200u}) {
        const TMD5Digest whole = MD5Buffer(data.data(), len);
        // Cuts at the first byte, the middle and the last byte put the split on each side of the
        // buffered partial block.
        for (std::size_t cut : {std::size_t{1}, len / 2, len - 1}) {
            TMD5Context ctx;
            ctx.Init();
            ctx.Update(data.data(), cut);
            // A zero-length Update between the two halves must leave the state unchanged.
            ctx.Update(data.data() + cut, 0);
            ctx.Update(data.data() + cut, len - cut);
            TMD5Digest parts;
            ctx.Final(parts);
            EXPECT_EQ(Hex(parts.data(), 16), Hex(whole.data(), 16)) << len << " cut " << cut;
        }
    }
}

TEST(Rc4, PublishedVectorsAndContinuation)
{
    struct Case {
        std::string key, plain, cipher;
    };
    const Case cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
                          {"Wiki", "pedia", "1021bf0420"},
                          {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}};
    for (const Case& c : cases) {
        TRC4 rc4;
        rc4.Init(c.key.data(), static_cast<std::ptrdiff_t>(c.key.size()));
        // The copy is taken right after Init, so it starts from the same key schedule and key
        // stream position as rc4.
        TRC4 copy = rc4;
        std::string out(c.plain.size(), '\0');
        rc4.Process(c.plain.data(), out.data(), out.size());
        EXPECT_EQ(Hex(out), c.cipher);
        // The same key stream in two calls, in place.
        std::string inPlace = c.plain;
        // Output aliases input here. The first 4 bytes go through EncryptBuffer and the rest
        // through Process, so the state carried between the two calls must continue the stream.
        // Each plaintext has at least 5 bytes.
        copy.EncryptBuffer(inPlace.data(), inPlace.data(), 4);
        copy.Process(inPlace.data() + 4, inPlace.data() + 4, inPlace.size() - 4);
        EXPECT_EQ(Hex(inPlace), c.cipher);
    }
}

// Drop must advance the key stream exactly as processing the same number of bytes does.
TEST(Rc4, DropSkipsKeyStream)
{
    TRC4 a, b;
    a.Init("Key", 3);
    b.Init("Key", 3);
    std::string skipped(5, '\0'), tail(4, '\0');
    a.Process("Plaintext", skipped.data(), 5);
    a.Process("text", tail.data(), 4);
    b.Drop(5);
    std::string direct(4, '\0');
    b.Process("text", direct.data(), 4);
    EXPECT_EQ(Hex(direct), Hex(tail));
    // "Plaintext" under "Key" encrypts to bbf316e8d9 followed by 40af0ad3, so after skipping 5
    // bytes the 4-byte tail must match the last 8 hex digits of the published cipher.
    EXPECT_EQ(Hex(tail), "40af0ad3");
}

TEST(Rc4, EmptyKeyRaises)
{
    TRC4 rc4;
    // Both a zero length and a negative length are rejected, and the message echoes the signed
    // value, for example "aKeyLen=-3".
    for (std::ptrdiff_t len : {0, -3}) {
        try {
            rc4.Init("k", len);
            FAIL() << "accepted key length " << len;
        } catch (const EQulCrypto& e) {
            EXPECT_EQ(std::string(e.what()), "TRC4.Init(invalid aKeyLen=" + std::to_string(len) + ")");
        }
    }
}

// InitSHA3 must equal this explicit construction: 2048 bits (256 bytes) of SHAKE128 output over
// the passphrase as the RC4 key, followed by discarding 3072 bytes of key stream.
TEST(Rc4, Sha3KeyingIsShake128AndDrop3072)
{
    std::uint8_t material[256];
    TSHA3Context::Full(TSHA3Algo::SHAKE_128, "pass", 4, material, 2048);
    TRC4 expected;
    expected.Init(material, 256);
    expected.Drop(3072);
    TRC4 rc4;
    rc4.InitSHA3("pass", 4);
    std::string a(16, '\0'), b(16, '\0');
    rc4.Process(std::string(16, 'x').data(), a.data(), 16);
    expected.Process(std::string(16, 'x').data(), b.data(), 16);
    EXPECT_EQ(Hex(a), Hex(b));
}

TEST(Sha3, PublishedVectors)
{
    // FIPS 202 examples; the rest computed with Python's hashlib.
    EXPECT_EQ(Sha3Hex(TSHA3Algo::SHA3_256, "", 256),
              "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a");
    EXPECT_EQ(Sha3Hex(TSHA3Algo::SHAKE_128, "", 256),
              "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26");
    EXPECT_EQ(Sha3Hex(TSHA3Algo::SHA3_256, "abc", 256),
              "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
    EXPECT_EQ(Sha3Hex(TSHA3Algo::SHA3_224, "", 224),
              "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7");
    EXPECT_EQ(Sha3Hex(TSHA3Algo::SHA3_384, "abc", 384),
              "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25");
    EXPECT_EQ(Sha3Hex(TSHA3Algo::SHA3_512, "abc", 512),
              "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0");
    EXPECT_EQ(Sha3Hex(TSHA3Algo::SHAKE_256, "abc", 256),
              "483366601360a8771c6863080cc4114d8db44530f8f1e1ee4f94ea37e78b5739");
    std::string bytes(200, '\0');
    for (int i = 0; i < 200; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    // 200 bytes cross the 136-byte block of SHA3-256.
    EXPECT_EQ(Sha3Hex(TSHA3Algo::SHA3_256, bytes, 256),
              "5f728f63bf5ee48c77f453c0490398fa645b8d4c4e56be9a41cfec344d6ca899");
}

// Two Updates totalling 8 bytes must match one Full call. Both calls omit the size, so 32 bytes
// are read from each buffer.
TEST(Sha3, DefaultSizeSplitInputAndContinuedOutput)
{
    std::uint8_t a[32], b[32];
    TSHA3Context ctx;
    ctx.Init(TSHA3Algo::SHA3_256);
    ctx.Update("abc", 3);
    ctx.Update("defgh", 5);
    ctx.Final(a);
    TSHA3Context::Full(TSHA3Algo::SHA3_256, "abcdefgh", 8, b);
    EXPECT_EQ(Hex(a, 32), Hex(b, 32));

    // Two continued SHAKE128 outputs are the first 400 bytes of one long output
    // (Python: shake_128(bytes(range(200)) * 2).hexdigest(200) starts with this).
    std::string input(400, '\0');
    for (int i = 0; i < 400; ++i)
        input[static_cast<std::size_t>(i)] = static_cast<char>(i % 200);
    std::uint8_t first[100], second[100];
    ctx.Init(TSHA3Algo::SHAKE_128);
    ctx.Update(input.data(), 400);
    // 800 bits is 100 bytes. The true flag leaves the context able to squeeze more, so the second
    // Final continues the same output stream instead of restarting it.
    ctx.Final(first, 800, true);
    ctx.Final(second, 800, true);
    EXPECT_EQ(Hex(first, 100) + Hex(second, 100),
              "692491dfff4f023bb0151a5d3a17073c240085b1bf1c300869760a4cff38f0e0188d1982c422761ee189946536ef8f9df745ae8bc160f3669b257ccad2482974896215366a4564bc49324cfee3c91e076ad638dc37aafdecc442205aa8a73f81fb82303ea944735f20741e8c87056d9a25e276b56adbc25ced2646cb172bdda6c6e53397bf5628dccd20a8c53389b67b35515797949a860a0b2bde8926e1e527c682fe2dd256eb8594a14b1fbb7be40fb7b468d6dcf587e6599c5be4a20d10a8e0d97d02bbfa8d30");
}

TEST(Sha3, MisuseRaisesTheTexts)
{
    TSHA3Context ctx;
    // The same invalid algorithm value is tried twice to show that EQulCrypto is caught as
    // EQulException as well.
    EXPECT_THROW(ctx.Init(static_cast<TSHA3Algo>(9)), EQulCrypto);
    EXPECT_THROW(ctx.Init(static_cast<TSHA3Algo>(9)), EQulException) << "the library's own class";
    ctx.Init(TSHA3Algo::SHAKE_128);
    // Absorb takes its length in bits. This call feeds 3 bits, leaving a partial byte, so any
    // later Absorb on this context is refused.
    ctx.Absorb("\x05", 3);
    try {
        ctx.Absorb("abc", 24);
        FAIL();
    } catch (const EQulCrypto& e) {
        EXPECT_STREQ(e.what(), "TSHA3Context.Absorb: only last may contain partial");
    }
    std::uint8_t out[8];
    // After a Final that keeps the context alive, absorbing more input is refused, while squeezing
    // remains allowed.
    ctx.Final(out, 64, true);
    try {
        ctx.Update("abc", 3);
        FAIL();
    } catch (const EQulCrypto& e) {
        EXPECT_STREQ(e.what(), "TSHA3Context.Absorb: too late for additional input");
    }
    try {
        // A request of 12 is refused, and the message carries the rejected count.
        ctx.Squeeze(out, 12);
        FAIL();
    } catch (const EQulCrypto& e) {
        EXPECT_STREQ(e.what(), "TSHA3Context.Squeeze(12?)");
    }
}

// A context wiped by Final, or never set up, refuses further use.
TEST(Sha3, AContextNotInitializedRaises)
{
    std::uint8_t out[64];
    struct Case {
        const char* name;
        void (*use)(TSHA3Context&, std::uint8_t*);
        const char* text;
    };
    const Case cases[] = {
        {"Final", [](TSHA3Context& c, std::uint8_t* o) { c.Final(o); }, "TSHA3Context.Final: not initialized"},
        {"Final noInit", [](TSHA3Context& c, std::uint8_t* o) { c.Final(o, 256, true); },
         "TSHA3Context.Final: not initialized"},
        {"Update", [](TSHA3Context& c, std::uint8_t*) { c.Update("abc", 3); }, "TSHA3Context.Absorb: not initialized"},
        {"Absorb", [](TSHA3Context& c, std::uint8_t*) { c.Absorb("abc", 20); }, "TSHA3Context.Absorb: not initialized"},
        {"Squeeze", [](TSHA3Context& c, std::uint8_t* o) { c.Squeeze(o, 64); }, "TSHA3Context.Squeeze: not initialized"},
    };
    for (const Case& c : cases) {
        // Each call is tried on a context wiped by an ordinary Final and on a freshly constructed
        // one, and both must give the same text.
        for (const bool finalized : {true, false}) {
            TSHA3Context ctx;
            if (finalized) {
                ctx.Init(TSHA3Algo::SHA3_256);
                ctx.Update("abc", 3);
                // Final without the true flag wipes the context, which is why the use that follows
                // must throw.
                ctx.Final(out);
            }
            try {
                c.use(ctx, out);
                ADD_FAILURE() << c.name << " " << finalized;
            } catch (const EQulCrypto& e) {
                EXPECT_STREQ(e.what(), c.text) << finalized;
            }
        }
    }
    TSHA3Context ctx;
    // A zero-length Update returns before any state check, so even an uninitialized context does
    // not throw.
    ctx.Update("abc", 0);  // nothing to add: nothing happens
    ctx.Init(TSHA3Algo::SHA3_256);
    ctx.Final(out);
    // Init after a wiping Final restores the context. Nothing is absorbed in this second round, so
    // the result must equal the published SHA3-256 digest of the empty string.
    ctx.Init(TSHA3Algo::SHA3_256);  // usable again after Init
    ctx.Final(out);
    EXPECT_EQ(Hex(out, 32), "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a");
}

TEST(Aes, TablesFromTheFieldArithmetic)
{
    const TAesTables& t = AesTables();
    // FIPS 197 S-box samples.
    const std::pair<int, int> sbox[] = {{0x00, 0x63}, {0x01, 0x7C}, {0x53, 0xED}, {0xFF, 0x16}};
    for (const auto& [x, s] : sbox)
        EXPECT_EQ(t.SBox[x], s) << x;
    // The inverse S-box must undo the S-box for all 256 inputs. ASSERT stops at the first mismatch
    // instead of reporting up to 256 of them.
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(t.InvSBox[t.SBox[x]], x);
    // Encryption word of 0x00 (reference table value C66363A5, byte-reversed).
    EXPECT_EQ(t.Te[0][0], 0xA56363C6u);
    // Te[1] holds Te[0] rotated left by 8 bits: 0xA56363C6 becomes 0x6363C6A5.
    EXPECT_EQ(t.Te[1][0], 0x6363C6A5u);
    // Decryption word of 0x00 (FIPS 197 reference table value 51F4A750, byte-reversed).
    EXPECT_EQ(t.Td[0][0], 0x50A7F451u);
}
