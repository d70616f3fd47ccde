/*
 * Encrypts and decrypts whole buffers in memory and draws random bytes, all through OpenSSL. Both
 * directions go through Run, which makes a fresh cipher context for each call, so no state passes
 * from one message to the next. Sizes the caller got wrong surface as std::invalid_argument, the
 * other failures as CryptoError.
 */
#include "platform/crypto/Aes256Cbc.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>
#include <string>

namespace platform::crypto {

namespace {

// Lets unique_ptr release the context on every way out of Run, also when Failed throws.
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

void CheckSizes(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  if (key.size() != AesKeyBytes)
    throw std::invalid_argument("the AES key is " + std::to_string(key.size()) + " bytes, not " +
                                std::to_string(AesKeyBytes));
  if (iv.size() != AesBlockBytes)
    throw std::invalid_argument("the AES vector is " + std::to_string(iv.size()) + " bytes, not " +
                                std::to_string(AesBlockBytes));
}

[[noreturn]] void Failed(const char* what) {
  ERR_clear_error();  // the library's queue would otherwise carry this into the next call
  throw CryptoError(what);
}

std::vector<std::uint8_t> Run(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                              std::span<const std::uint8_t> input) {
  CheckSizes(key, iv);
  // OpenSSL counts in int and the output can be one block longer than the input, so the limit
  // leaves 16 bytes of room below INT_MAX.
  if (input.size() > static_cast<std::size_t>(INT_MAX) - AesBlockBytes) Failed("text too long for the cipher");
  Context ctx(EVP_CIPHER_CTX_new());
  if (!ctx) Failed("no memory for the cipher");
  // PKCS#7 padding is the library's default for block ciphers.
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    Failed("cannot set up AES-256-CBC");
  // One spare block holds the padding: 20 bytes in become 32 out, 16 from the update and 16 from
  // the final call, and resize then cuts the 36 byte buffer.
  std::vector<std::uint8_t> out(input.size() + AesBlockBytes);
  int n = 0, last = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &n, input.data(), static_cast<int>(input.size())) != 1)
    Failed(encrypt ? "cannot encrypt" : "cannot decrypt");
  // Writes behind the n bytes already there. When decrypting, this is where the padding is
  // checked; success shows that the padding fits, not that the key was the right one.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &last) != 1)
    Failed(encrypt ? "cannot encrypt" : "the cipher text is not whole blocks of this key (bad padding)");
  out.resize(static_cast<std::size_t>(n + last));
  return out;
}

}  // namespace

std::vector<std::uint8_t> Aes256CbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> plain) {
  return Run(true, key, iv, plain);
}

std::vector<std::uint8_t> Aes256CbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> cipher) {
  // Run checks the sizes again, but doing it first here reports a bad key or vector before
  // anything about the cipher text.
  CheckSizes(key, iv);
  if (cipher.empty()) throw CryptoError("the cipher text is empty");
  if (cipher.size() % AesBlockBytes != 0)
    throw CryptoError("the cipher text is " + std::to_string(cipher.size()) + " bytes, not whole blocks of " +
                      std::to_string(AesBlockBytes));
  return Run(false, key, iv, cipher);
}

std::vector<std::uint8_t> RandomBytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) throw std::invalid_argument("too many random bytes asked for");
  std::vector<std::uint8_t> bytes(count);
  // Zero bytes is a valid request and gives an empty vector without calling the generator.
  if (count && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) Failed("the system gave no random bytes");
  return bytes;
}

}  // namespace platform::crypto
