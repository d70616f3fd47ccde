/*
 * Checks AES-256 in CBC mode, random bytes and Base64 against published vectors, round trips and
 * inputs that must be refused. Hex, Text and Slice turn readable literals into byte vectors, and
 * the constants made with them are shared by the AES tests and never changed. The refusal tests
 * also fix the kind of error: std::invalid_argument for a key or vector of the wrong size,
 * CryptoError for cipher text that does not decrypt, FormatError for bad Base64.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/crypto/Aes256Cbc.h"
#include "platform/crypto/Base64.h"

namespace platform::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two digits at a time, so "fbff" gives 0xfb and 0xff. An odd last digit is dropped without
// a word, so literals need an even length.
Bytes Hex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Does not check its range: from + n must not pass the end of b. That is why the tests assert the
// size of a fresh cipher text before cutting it.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

// NIST SP 800-38A, F.2.5 and F.2.6: CBC-AES256, four blocks.
const Bytes NistKey = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes NistIv = Hex("000102030405060708090a0b0c0d0e0f");
const Bytes NistPlain = Hex(
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710");
const Bytes NistCipher = Hex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd6"
    "9cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461"
    "b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(Aes256Cbc, MatchesTheNistVectorsAndAddsOneWholePaddingBlock) {
  const Bytes cipher = Aes256CbcEncrypt(NistKey, NistIv, NistPlain);
  ASSERT_EQ(cipher.size(), 80u);  // 64 bytes of text are followed by a block of sixteen 0x10
  EXPECT_EQ(Slice(cipher, 0, 64), NistCipher);
  EXPECT_EQ(Aes256CbcDecrypt(NistKey, NistIv, cipher), NistPlain);

  // Each block's vector is the cipher block before it: the last three
  // blocks alone, chained from the first cipher block, give the same text.
  const Bytes tail = Aes256CbcEncrypt(NistKey, Slice(NistCipher, 0, 16), Slice(NistPlain, 16, 48));
  // tail is 64 bytes long, 48 of text and one padding block of its own, so only the first 48 can
  // be compared with the vector.
  EXPECT_EQ(Slice(tail, 0, 48), Slice(NistCipher, 16, 48));
}

TEST(Aes256Cbc, PadsEveryLengthTheWayPkcs7Says) {
  const Bytes key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const Bytes iv(16, 0xA5);
  // 0 to 33 covers the empty text and both sides of the block borders at 16 and 32.
  for (std::size_t n = 0; n <= 33; ++n) {
    SCOPED_TRACE("plaintext of " + std::to_string(n) + " bytes");
    Bytes plain(n);
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes cipher = Aes256CbcEncrypt(key, iv, plain);
    // Examples: n = 0 gives 16, n = 15 gives 1, n = 16 gives 16 again and n = 33 gives 15. A text
    // that fills its last block still gets a whole block more, so the padding can always be told
    // from the text.
    const std::size_t pad = 16 - n % 16;  // 1 to 16, never 0
    ASSERT_EQ(cipher.size(), n + pad);
    // Padding written out by hand encrypts to the same blocks.
    Bytes padded = plain;
    padded.insert(padded.end(), pad, static_cast<std::uint8_t>(pad));
    // The hand-padded text is already whole blocks, so encrypting it adds another 16 bytes; the
    // slice cuts them off before the comparison.
    EXPECT_EQ(Slice(Aes256CbcEncrypt(key, iv, padded), 0, cipher.size()), cipher);
    EXPECT_EQ(Aes256CbcDecrypt(key, iv, cipher), plain);
  }
}

TEST(Aes256Cbc, RefusesWrongSizesAndTextsThatAreNotThisKeysCipherText) {
  const Bytes cipher = Aes256CbcEncrypt(NistKey, NistIv, Text("Foka"));
  // 16 bytes would be a proper key for AES-128, but these functions take only 32.
  for (std::size_t n : {0u, 16u, 31u, 33u}) {
    SCOPED_TRACE(n);
    EXPECT_THROW(Aes256CbcEncrypt(Bytes(n, 1), NistIv, Text("x")), std::invalid_argument);
    EXPECT_THROW(Aes256CbcDecrypt(Bytes(n, 1), NistIv, cipher), std::invalid_argument);
  }
  for (std::size_t n : {0u, 15u, 17u, 32u}) {
    SCOPED_TRACE(n);
    EXPECT_THROW(Aes256CbcEncrypt(NistKey, Bytes(n, 1), Text("x")), std::invalid_argument);
  }

  struct Case {
    const char* what;
    Bytes key, cipher;
  };
  // The cipher text is a single block, so one flipped bit garbles all of its plain text and the
  // padding no longer fits. Garbled text can end in valid padding by chance, about once in 256, so
  // a change to the key, the text or the flipped bit may need another choice here. The same holds
  // for the other key below.
  Bytes lastByteFlipped = cipher;
  lastByteFlipped.back() ^= 0x01;
  Bytes otherKey = NistKey;
  otherKey[0] ^= 0x80;
  const std::vector<Case> cases = {
      {"empty", NistKey, {}},
      {"not whole blocks", NistKey, Slice(cipher, 0, 15)},
      {"a byte too many", NistKey, [&] { Bytes b = cipher; b.push_back(0); return b; }()},
      {"the last byte damaged", NistKey, lastByteFlipped},
      {"another key's", otherKey, cipher},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(Aes256CbcDecrypt(c.key, NistIv, c.cipher), CryptoError);
  }
  // A failure leaves nothing behind for the next call.
  EXPECT_EQ(Aes256CbcDecrypt(NistKey, NistIv, cipher), Text("Foka"));
}

TEST(RandomBytes, GivesFreshBytesEachTime) {
  EXPECT_TRUE(RandomBytes(0).empty());
  const Bytes a = RandomBytes(32), b = RandomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);  // equal by chance once in 2^256
  EXPECT_NE(a, Bytes(32, 0));
}

TEST(Base64, MatchesTheRfc4648VectorsBothWays) {
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(Base64Encode(plain), text);
    EXPECT_EQ(Base64Decode(text), Text(plain));
  }
  // Both ends of the alphabet, and bytes that are not text.
  EXPECT_EQ(Base64Encode(Hex("fbff")), "+/8=");
  // The bits 11111011 11111111 split into 62, 63 and, filled up with two zeros, 60: the characters
  // '+', '/' and '8'.
  EXPECT_EQ(Base64Decode("+/8="), Hex("fbff"));
  EXPECT_EQ(Base64Encode(Hex("00")), "AA==");
  // Some plain words are Base64 too: they decode, to bytes that mean nothing.
  EXPECT_EQ(Base64Decode("true"), Hex("b6bb9e"));
}

TEST(Base64, LongInputsSurviveTheWayThroughInPieces) {
  std::mt19937 random(20261225);  // any seed; the bytes only need to vary
  // 49152 is 3 * 16384, so it ends on a whole group, while its neighbours leave two bytes and one
  // byte over. They encode to 65536, 65536 and 65540 characters.
  for (std::size_t n : {49151u, 49152u, 49153u, 200000u}) {
    SCOPED_TRACE(n);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::string text = Base64Encode(bytes);
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\n\r "), std::string::npos);
    EXPECT_EQ(Base64Decode(text), bytes);
  }
}

TEST(Base64, RefusesEveryTextThatIsNotCanonicalBase64) {
  struct Case {
    const char* what;
    std::string text;
    std::string said;
  };
  // The order of the checks shows in the messages: a length that is not a multiple of 4 is
  // reported before a bad character, and characters count from 1. In "Zh==" the 'h' is 33, binary
  // 100001, whose low four bits belong to no byte and must be zero; 'g', which is 32, is the
  // canonical choice.
  const std::vector<Case> cases = {
      {"padding missing", "Zg", "2 characters, not a multiple of 4"},
      {"padding short", "Zg=", "not a multiple of 4"},
      {"three padding characters", "Z===", "padding before the end at character 2"},
      {"only padding", "====", "padding before the end at character 1"},
      {"padding in the middle", "Zg==Zg==", "padding before the end at character 3"},
      {"a line break", "Zm9v\nZm8=", "not a multiple of 4"},
      {"a space", "Zm 9v", "not a multiple of 4"},
      {"a space in a whole group", "Zm9 ", "outside the Base64 alphabet at character 4"},
      {"the URL-safe alphabet", "-_8=", "outside the Base64 alphabet at character 1"},
      {"a letter beyond ASCII", "Zm\xC3\xB3", "outside the Base64 alphabet at character 3"},
      {"a NUL byte", std::string("Zm9\0", 4), "outside the Base64 alphabet at character 4"},
      {"stray bits before two '='", "Zh==", "bits after the last byte at character 2"},
      {"stray bits before one '='", "Zm9=", "bits after the last byte at character 3"},
      {"a plain value stored by other code", "Labyrinth", "9 characters, not a multiple of 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Base64Decode(c.text);
      ADD_FAILURE() << "decoded";
    } catch (const FormatError& e) {
      // Only a fragment is compared, so the rest of the wording is free to change. An exception of
      // another type is not caught here and fails the test.
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace platform::crypto
