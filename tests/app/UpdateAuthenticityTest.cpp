// Digests and the detached signature of the update information, made the way the
// maker's tool makes them.
#include <gtest/gtest.h>

#include "app/update/UpdateAuthenticity.h"
#include "UpdateSigner.h"

namespace {

// Checks the digest functions against known SHA-256 values and the signature check against keys
// made for the run. The fixture SignatureTest creates two key pairs, one for the maker and one for
// a stranger, and its tests share them. The refusals start from one valid signature and change a
// single input, so each has one cause.
TEST(UpdateAuthenticity, Sha256OfKnownTexts) {
  EXPECT_EQ(HexText(Sha256("")), L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(HexText(Sha256("abc")), L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(SameDigest(L"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", Sha256("abc")));
  EXPECT_FALSE(SameDigest(L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ae", Sha256("abc")));
  EXPECT_FALSE(SameDigest(L"ba7816bf", Sha256("abc")));
  // An empty digest matches nothing, not even another empty one, so a missing value cannot count
  // as a match.
  EXPECT_FALSE(SameDigest(L"", ""));
}

class SignatureTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(GenerateSigningKey(Maker));
    ASSERT_TRUE(GenerateSigningKey(Stranger));
    MakerPublic = PublicKeyText(Maker);
    ASSERT_FALSE(MakerPublic.empty());
  }
  // The keys are static, so they are closed here and not left to the end of the process.
  static void TearDownTestSuite() {
    Maker.Close();
    Stranger.Close();
  }
  static NWindows::CCngKey Maker, Stranger;
  static std::wstring MakerPublic;
};
NWindows::CCngKey SignatureTest::Maker, SignatureTest::Stranger;
std::wstring SignatureTest::MakerPublic;

TEST_F(SignatureTest, OnlyTheMakersSignatureOfTheSameBytesVerifies) {
  const std::string Info = "<updateinfo><update url=\"a\"/></updateinfo>";
  std::string Signature, Foreign;
  ASSERT_TRUE(SignData(Maker, Info, Signature));
  ASSERT_TRUE(SignData(Stranger, Info, Foreign));
  EXPECT_TRUE(VerifySignature(MakerPublic, Info, Signature));

  std::string Changed = Info;
  // Index 20 is the "u" of "url", so the length stays the same and only the content differs.
  Changed[20] = 'b';
  EXPECT_FALSE(VerifySignature(MakerPublic, Changed, Signature));
  std::string Flipped = Signature;
  Flipped[10] ^= 1;
  EXPECT_FALSE(VerifySignature(MakerPublic, Info, Flipped));
  EXPECT_FALSE(VerifySignature(MakerPublic, Info, Foreign));
  EXPECT_FALSE(VerifySignature(MakerPublic, Info, ""));
  // The cut changes something only because a signature is longer than 100 bytes.
  EXPECT_FALSE(VerifySignature(MakerPublic, Info, Signature.substr(0, 100)));
  EXPECT_FALSE(VerifySignature(L"", Info, Signature));
  EXPECT_FALSE(VerifySignature(L"bm8ga2V5", Info, Signature));  // Base64 of something that is no key
  EXPECT_FALSE(VerifySignature(L"not base64 at all!", Info, Signature));
}

TEST_F(SignatureTest, PrivateKeyBlobSignsAgainAfterImport) {
  std::string Blob, Signature;
  ASSERT_TRUE(ExportPrivateKey(Maker, Blob));
  NWindows::CCngKey Imported;
  ASSERT_TRUE(ImportPrivateKey(Blob, Imported));
  ASSERT_TRUE(SignData(Imported, "data", Signature));
  // Checking against the original public key shows that the imported key is the same one, not just
  // a usable one.
  EXPECT_TRUE(VerifySignature(MakerPublic, "data", Signature));
}

}  // namespace
