/*
 * Checks the encrypted layer over the preference store: a setter turns its value into text,
 * encrypts it and stores the result as Base64, and a getter goes the same way back. Key and IV
 * come from whichever AES::Settings object was created last and is still alive, so a test swaps
 * keys by declaring another one in its own scope. The fixture installs a random pair and boots a
 * runtime over a memory disk that survives restarts. Setters report bad input by throwing, while
 * getters return the default unless the stored text is not Base64 at all. The last test calls the
 * cipher directly, without the fixture.
 */
#include "game/progress/SecurePrefs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/progress/AES.h"
#include "platform/crypto/Aes256Cbc.h"
#include "platform/crypto/Base64.h"

namespace kelvorn {
namespace {

using platform::crypto::Base64Decode;
using platform::crypto::Base64Encode;
using platform::crypto::FormatError;
using utils::crypto::AES;
using utils::crypto::ArgumentMissingError;
using Bytes = std::vector<std::uint8_t>;

// Reads two digits per byte, so "6bc1" gives 0x6b and 0xc1. A single digit left at the end is
// ignored.
Bytes Hex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// NIST SP 800-38A F.2.5: a published key, for answers checked by others.
const Bytes NistKey = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes NistIv = Hex("000102030405060708090a0b0c0d0e0f");

// A fresh random key for each test: nothing here depends on its value.
struct Key {
  // 32 bytes is the key length of AES-256 and 16 bytes its block size, which CBC also needs for
  // the IV. The settings take both as Base64, hence the two text forms.
  Bytes key = platform::crypto::RandomBytes(32), iv = platform::crypto::RandomBytes(16);
  std::string KeyStr() const { return Base64Encode(key); }
  std::string IvStr() const { return Base64Encode(iv); }
};

// Member order matters: the settings are built from k, and the runtime, declared last, is
// destroyed first, while the settings and the disk still exist.
struct SecurePrefsTest : ::testing::Test {
  Key k;
  std::unique_ptr<AES::Settings> settings = std::make_unique<AES::Settings>(k.KeyStr(), k.IvStr());
  std::shared_ptr<engine::PrefMap> disk = std::make_shared<engine::PrefMap>();
  // Owned by the store inside the runtime and replaced on each Boot; kept only to read its save
  // count.
  engine::MemoryPrefsBackend* backend = nullptr;
  std::unique_ptr<engine::Runtime> rt;

  void SetUp() override { Boot(); }
  void Boot() {
    // Closes the old runtime first. The assignment below would otherwise build the new one while
    // the old one was still alive.
    rt.reset();
    rt = std::make_unique<engine::Runtime>();
    auto b = std::make_unique<engine::MemoryPrefsBackend>(disk);
    // Taken before the move, after which b is empty.
    backend = b.get();
    rt->SetPrefs(std::make_unique<engine::PreferenceStore>(std::move(b)));
  }
  engine::PreferenceStore& prefs() { return rt->prefs(); }
  // Gives the entry as it lies in the store, still encrypted. "<absent>" cannot be mistaken for
  // one, as angle brackets do not occur in Base64.
  std::string Stored(const std::string& key) { return prefs().GetString(key, "<absent>"); }
  // Undoes the encoding without going through the getters, so a test sees the exact text a setter
  // wrote.
  std::string Plain(const std::string& key) {
    return AES::DecryptStringFromBytes(Base64Decode(prefs().GetString(key)));
  }
};

// Passing a default opposite to the expected answer shows that the answer came from the stored
// entry. A text that decrypts well but is not "1" reads as false even when the default is true.
TEST_F(SecurePrefsTest, BoolsRoundTripAndOnlyTheTextOneReadsTrue) {
  SecurePrefs::SetBool("music", true);
  SecurePrefs::SetBool("vibrate", false);
  EXPECT_TRUE(SecurePrefs::GetBool("music"));
  EXPECT_FALSE(SecurePrefs::GetBool("vibrate", true));
  EXPECT_EQ(Plain("music"), "1");
  EXPECT_EQ(Plain("vibrate"), "0");

  // The plain text is compared with "1" alone.
  SecurePrefs::SetString("word", "true");
  SecurePrefs::SetString("one", "1");
  SecurePrefs::SetString("two", "2");
  EXPECT_FALSE(SecurePrefs::GetBool("word", true));
  EXPECT_TRUE(SecurePrefs::GetBool("one"));
  EXPECT_FALSE(SecurePrefs::GetBool("two", true));
  // Only a failed decryption gives the default.
  EXPECT_TRUE(SecurePrefs::GetBool("absent", true));
  EXPECT_FALSE(SecurePrefs::GetBool("absent"));
}

TEST_F(SecurePrefsTest, IntsRoundTripAndTextThatIsNotADecimalGivesTheDefault) {
  for (std::int32_t v : {-5, 0, 42, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(v);
    SecurePrefs::SetInt("counter", v);
    // The default 7 is none of the values tried, so falling back to it would show.
    EXPECT_EQ(SecurePrefs::GetInt("counter", 7), v);
    EXPECT_EQ(Plain("counter"), std::to_string(v));
  }
  struct Case {
    const char* text;
    const char* why;
  } notNumbers[] = {
      {"abc", "letters"},
      {"12abc", "a number followed by letters"},
      {" 5", "a leading space"},
      {"5 ", "a trailing space"},
      {"2147483648", "one past the largest int"},
      {"-2147483649", "one past the smallest"},
      {"4.5", "a fraction"},
  };
  // The whole text has to be a decimal within 32 bits: "12abc" is not cut down to 12, and
  // 2147483648 does not wrap round to a negative number.
  for (const Case& c : notNumbers) {
    SCOPED_TRACE(c.why);
    SecurePrefs::SetString("counter", c.text);
    EXPECT_EQ(SecurePrefs::GetInt("counter", 7), 7);
    EXPECT_EQ(SecurePrefs::GetInt("counter"), 0);
  }
  EXPECT_EQ(SecurePrefs::GetInt("absent", -1), -1);
}

// The lengths exercise the padding: 1000 bytes fill 63 blocks, or 1008 bytes, and a text of
// exactly 16 bytes grows to 32.
TEST_F(SecurePrefsTest, StringsRoundTripInBothLanguages) {
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"UserId", "ala@example.com"},
      {"AccessToken", std::string(1000, 'x')},          // many blocks
      {"name", "Zażółć gęślą jaźń"},                    // Polish letters are UTF-8 bytes
      {"sixteen", "exactly16bytes!!"},                  // a whole block, padded with another
      {"spaces", "  a  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SecurePrefs::SetString(c.key, c.value);
    EXPECT_EQ(SecurePrefs::GetString(c.key), c.value);
  }
  // A byte-order mark at the start of a decrypted text is dropped.
  SecurePrefs::SetString("marked", "\xEF\xBB\xBFhello");
  EXPECT_EQ(SecurePrefs::GetString("marked"), "hello");
  // With no default given, a missing entry is told apart from a text by an empty optional.
  EXPECT_EQ(SecurePrefs::GetString("absent"), std::nullopt);
  EXPECT_EQ(SecurePrefs::GetString("absent", "dflt"), "dflt");
}

// Pins the stored format, which existing entries depend on. Key and IV both come from the
// settings, so the entry is decided by the plain text alone and its name plays no part in it.
TEST_F(SecurePrefsTest, AnEntryIsBase64OfTheCipherTextAndEqualTextsStoreEqually) {
  SecurePrefs::SetString(std::string(SecurePrefsKey::ACCESS_TOKEN), "same");
  SecurePrefs::SetString(std::string(SecurePrefsKey::REFRESH_TOKEN), "same");
  SecurePrefs::SetString("other", "different");
  const std::string a = Stored("AccessToken"), b = Stored("RefreshToken");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, Stored("other"));
  EXPECT_EQ(a.find("same"), std::string::npos);
  const Bytes plain = {'s', 'a', 'm', 'e'};
  // Rebuilds the entry from the cipher and Base64 functions directly, so a changed mode, padding
  // or encoding would show here even if reading and writing still agreed.
  EXPECT_EQ(a, Base64Encode(platform::crypto::Aes256CbcEncrypt(k.key, k.iv, plain)));
  EXPECT_EQ(prefs().Get("AccessToken")->index(), 2u);  // a string value

  // A known answer under a published key: one block, Base64 of 16 bytes.
  AES::Settings nist(Base64Encode(NistKey), Base64Encode(NistIv));
  SecurePrefs::SetInt("n", 1);
  EXPECT_EQ(Stored("n"), Base64Encode(platform::crypto::Aes256CbcEncrypt(NistKey, NistIv, Bytes{'1'})));
  // Base64 writes four characters for every three bytes begun: 16 bytes make six groups, so 24
  // characters.
  EXPECT_EQ(Stored("n").size(), 24u);
}

// The arguments are checked before anything is stored, the key ahead of the value, so a refused
// call leaves an older entry as it was.
TEST_F(SecurePrefsTest, SettersRefuseAnEmptyKeyOrStringAndStoreNothing) {
  SecurePrefs::SetString("kept", "old");
  const std::string kept = Stored("kept");
  // Compares the full message, since that is what tells a bad key from a bad value. A call that
  // does not throw is recorded as a failure and the remaining cases still run.
  const auto expectError = [&](const char* what, const std::function<void()>& call, const std::string& message) {
    SCOPED_TRACE(what);
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  };
  const std::string keyError = "\"key\" parameter cannot be null or empty.";
  const std::string valueError = "\"value\" parameter cannot be null or empty.";
  expectError("string, empty key", [] { SecurePrefs::SetString("", "v"); }, keyError);
  expectError("string, absent key", [] { SecurePrefs::SetString(std::nullopt, "v"); }, keyError);
  expectError("string, both empty: the key first", [] { SecurePrefs::SetString("", ""); }, keyError);
  expectError("string, empty value", [] { SecurePrefs::SetString("kept", ""); }, valueError);
  expectError("string, absent value", [] { SecurePrefs::SetString("kept", std::nullopt); }, valueError);
  expectError("int, empty key", [] { SecurePrefs::SetInt("", 1); }, keyError);
  expectError("int, absent key", [] { SecurePrefs::SetInt(std::nullopt, 1); }, keyError);
  expectError("bool, empty key", [] { SecurePrefs::SetBool("", true); }, keyError);
  expectError("bool, absent key", [] { SecurePrefs::SetBool(std::nullopt, true); }, keyError);
  // One surviving name proves that none of the refused calls left an entry behind.
  EXPECT_EQ(prefs().Keys(), std::vector<std::string>{"kept"});
  EXPECT_EQ(Stored("kept"), kept);

  // Any int or bool is a non-empty text.
  SecurePrefs::SetInt("zero", 0);
  SecurePrefs::SetBool("no", false);
  EXPECT_EQ(SecurePrefs::GetInt("zero", 9), 0);
  EXPECT_FALSE(SecurePrefs::GetBool("no", true));
}

// Separates two kinds of unreadable entry. Text that cannot be decoded as Base64 throws from each
// getter, whatever default was passed; text that decodes but does not decrypt gives the default.
TEST_F(SecurePrefsTest, TextThatIsNotBase64IsAFormatErrorAndAForeignCipherTextTheDefault) {
  prefs().SetString("plainMark", "Labyrinth");      // a plain value written by other code
  prefs().SetString("plainTime", "1750000000000");  // 13 characters
  // Both texts use only letters and digits that Base64 knows; their lengths of 9 and 13 rule them
  // out, each being one more than a multiple of four.
  for (const char* key : {"plainMark", "plainTime"}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(SecurePrefs::GetString(key, "d"), FormatError);
    EXPECT_THROW(SecurePrefs::GetInt(key, 3), FormatError);
    EXPECT_THROW(SecurePrefs::GetBool(key, true), FormatError);
  }

  // Fixed keys, not random ones: a wrong key's text has a right padding by
  // chance once in about 256 keys, and this must fail the same way each run.
  AES::Settings writer(Base64Encode(NistKey), Base64Encode(NistIv));
  SecurePrefs::SetString("theirs", "written under another key");
  const std::string theirs = Stored("theirs");
  Bytes otherKey = NistKey;
  // Flipping one bit is enough to make a different key: the first byte goes from 0x60 to 0xe0.
  otherKey[0] ^= 0x80;
  // From here on this key is the current one. The two scopes end in reverse order, which brings
  // the fixture's settings back.
  AES::Settings reader(Base64Encode(otherKey), Base64Encode(NistIv));
  // "true" happens to be valid Base64 for three bytes, so it passes the decoding and fails only at
  // the cipher, which needs multiples of 16.
  struct Case {
    const char* what;
    std::string stored;
  } foreign[] = {
      {"another key's cipher text", theirs},
      {"Base64, but not whole blocks", "true"},
      {"one block of zeros", Base64Encode(Bytes(16, 0))},
      {"empty", ""},
  };
  for (const Case& c : foreign) {
    SCOPED_TRACE(c.what);
    prefs().SetString("k", c.stored);
    EXPECT_EQ(SecurePrefs::GetString("k", "d"), "d");
    EXPECT_EQ(SecurePrefs::GetInt("k", 3), 3);
    EXPECT_TRUE(SecurePrefs::GetBool("k", true));
  }
  prefs().SetInt("number", 5);  // an int entry reads as the empty text
  EXPECT_EQ(SecurePrefs::GetInt("number", 3), 3);
}

// The fixture's key is still alive but hidden by the empty settings. A setter must throw, as it
// has nothing to encrypt with, whereas a getter treats the missing key like any other failed
// decryption, even for an entry that was readable a moment before.
TEST_F(SecurePrefsTest, WithoutAKeySetUpSettersFailAndGettersGiveDefaults) {
  SecurePrefs::SetString("before", "v");
  AES::Settings none(std::nullopt, std::nullopt);
  try {
    SecurePrefs::SetString("s", "v");
    ADD_FAILURE() << "stored without a key";
  } catch (const ArgumentMissingError& e) {
    EXPECT_EQ(e.ParamName(), "Key");
  }
  EXPECT_THROW(SecurePrefs::SetInt("i", 1), ArgumentMissingError);
  EXPECT_THROW(SecurePrefs::SetBool("b", true), ArgumentMissingError);
  // The error came before the store was touched, so no entry was made.
  EXPECT_FALSE(SecurePrefs::HasKey("s"));
  EXPECT_EQ(SecurePrefs::GetString("before", "d"), "d");
  EXPECT_EQ(SecurePrefs::GetInt("before", 4), 4);
}

// Setters and DeleteKey change only the store in memory; the disk follows when Save is called.
// Three entries therefore cost a single save, and a deletion needs a save of its own to last.
TEST_F(SecurePrefsTest, SettersLeaveSavingToSaveAndEntriesOutliveARestart) {
  SecurePrefs::SetString(std::string(SecurePrefsKey::USER_ID), "u-17");
  SecurePrefs::SetInt("level", -5);
  SecurePrefs::SetBool("sound", true);
  EXPECT_EQ(backend->SaveCount(), 0);
  EXPECT_TRUE(disk->empty());
  SecurePrefs::Save();
  EXPECT_EQ(backend->SaveCount(), 1);

  Boot();  // the app closed and opened again, same key
  // Names are stored as given and only values are encrypted, so an entry can be looked up without
  // the key.
  EXPECT_TRUE(SecurePrefs::HasKey("UserId"));
  EXPECT_EQ(SecurePrefs::GetString("UserId"), "u-17");
  EXPECT_EQ(SecurePrefs::GetInt("level"), -5);
  EXPECT_TRUE(SecurePrefs::GetBool("sound"));
  SecurePrefs::DeleteKey("UserId");
  EXPECT_FALSE(SecurePrefs::HasKey("UserId"));
  EXPECT_EQ(SecurePrefs::GetString("UserId"), std::nullopt);
  SecurePrefs::Save();
  EXPECT_EQ(disk->count("UserId"), 0u);
}

// Runs without the fixture, so no settings are installed at the start and the last check can
// expect the key to be missing again.
TEST(AES, EncryptsUnderTheInstalledKeyAndNamesWhatIsMissing) {
  // Returns the name of the argument reported as missing. Any other exception passes through and
  // fails the test.
  const auto param = [](const std::function<void()>& call) -> std::string {
    try {
      call();
    } catch (const ArgumentMissingError& e) {
      return e.ParamName();
    }
    return "<no error>";
  };
  {
    AES::Settings nist(Base64Encode(NistKey), Base64Encode(NistIv));
    // F.2.5's first block, the text given as a string of bytes.
    const Bytes block = Hex("6bc1bee22e409f96e93d7e117393172a");
    const Bytes cipher = AES::EncryptStringToBytes(std::string(block.begin(), block.end()));
    // The text fills one block, and the padding then adds a whole second one. Only the first 16
    // bytes can be compared with the published answer.
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
    EXPECT_EQ(AES::DecryptStringFromBytes(cipher), std::string(block.begin(), block.end()));
    EXPECT_EQ(param([] { AES::EncryptStringToBytes(std::nullopt); }), "plainText");
    EXPECT_EQ(param([] { AES::EncryptStringToBytes(""); }), "plainText");
    EXPECT_EQ(param([] { AES::DecryptStringFromBytes(std::nullopt); }), "cipherText");
    EXPECT_EQ(param([] { AES::DecryptStringFromBytes(Bytes{}); }), "cipherText");
    // 15 bytes are present but not a whole block, so this is a cipher error and not a missing
    // argument.
    EXPECT_THROW(AES::DecryptStringFromBytes(Bytes(15, 1)), platform::crypto::CryptoError);
  }
  {
    AES::Settings noKey(std::nullopt, Base64Encode(NistIv));
    // The order is fixed: the text, then the key. With both missing, the text is the one reported.
    EXPECT_EQ(param([] { AES::EncryptStringToBytes(""); }), "plainText");  // the text is checked first
    EXPECT_EQ(param([] { AES::EncryptStringToBytes("x"); }), "Key");
    EXPECT_EQ(param([] { AES::DecryptStringFromBytes(Bytes(16, 0)); }), "Key");
  }
  {
    AES::Settings noIv(Base64Encode(NistKey), "");
    EXPECT_EQ(param([] { AES::EncryptStringToBytes("x"); }), "IV");
  }
  {
    // Sixteen bytes would do for AES-128, but here a key of the wrong length is refused, not
    // stretched.
    AES::Settings shortKey(Base64Encode(Bytes(16, 1)), Base64Encode(NistIv));
    EXPECT_THROW(AES::EncryptStringToBytes("x"), std::invalid_argument);
    // Creating the settings is not expected to throw; a text that cannot be decoded shows up at
    // the first use.
    AES::Settings notBase64("not base64!", Base64Encode(NistIv));
    EXPECT_THROW(AES::EncryptStringToBytes("x"), FormatError);
  }
  // Every scope put the previous settings back: none are left.
  EXPECT_EQ(param([] { AES::EncryptStringToBytes("x"); }), "Key");
}

}  // namespace
}  // namespace kelvorn
