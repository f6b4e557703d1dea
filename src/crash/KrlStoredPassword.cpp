/*
 * Scrambling turns the password into UTF-8, then pads and enciphers it with the account as key,
 * then again with the server name, and Base64-encodes the result. Revealing decodes and peels the
 * layers in the opposite order, server first. An empty account or server skips its layer. Each
 * layer's counter start is read from its shared atomic at the time of the call. Reveal wipes the
 * account key and the decoded buffer before returning.
 */
#include "crash/KrlStoredPassword.h"

#include "crash/KrlCrypt.h"

namespace krl {

std::atomic<std::uint64_t> PasswordServerCounter{0x4B524C5345525652ull};
std::atomic<std::uint64_t> PasswordAccountCounter{0x4B524C4143434E54ull};

namespace {

// Counter mode enciphers and deciphers alike; the tail shorter than a block is
// covered because the data is always padded to whole blocks.
void PadAndCipher(std::string& data, const std::string& key, std::uint64_t start)
{
    // Always adds 1 to 8 bytes, each holding the pad length: 13 bytes get three bytes of 3, and 16
    // bytes get a full block of 8s.
    const std::size_t pad = 8 - data.size() % 8;
    data.append(pad, char(pad));
    BlowfishCryptBuffer(data.data(), data.size(), true, false, start, key);
}

} // namespace

WideString RevealStoredPassword(const WideString& stored, const WideString& account, const AnsiString& server)
{
    if (stored.empty())
        return {};
    std::string data = Base64DecodeStr(WideToAnsi(stored));
    if (!server.empty())
        BlowfishDecryptUnpad(data, server, PasswordServerCounter.load());
    if (!account.empty()) {
        std::string key = WideStrToUtf8(account);
        BlowfishDecryptUnpad(data, key, PasswordAccountCounter.load());
        WipeText(key);
    }
    WideString clear = Utf8ToWideStr(data);
    WipeText(data);
    return clear;
}

WideString ScrambleStoredPassword(const WideString& password, const WideString& account, const AnsiString& server)
{
    if (password.empty())
        return {};
    std::string data = WideStrToUtf8(password);
    if (!account.empty())
        PadAndCipher(data, WideStrToUtf8(account), PasswordAccountCounter.load());
    if (!server.empty())
        PadAndCipher(data, server, PasswordServerCounter.load());
    const std::string stored = Base64EncodeStr(data);
    WipeText(data);
    return AnsiToWide(stored);
}

void WipeText(WideString& text)
{
    // Writing through a volatile pointer stops the compiler from dropping stores to memory that is
    // released right after.
    volatile char16_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void WipeText(std::string& text)
{
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

} // namespace krl
