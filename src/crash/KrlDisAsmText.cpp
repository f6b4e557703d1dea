#include "crash/KrlDisAsm.h"
namespace krl {
std::string MnemonicText(const TDecoderState&, const std::uint8_t*) { return {}; }
}
