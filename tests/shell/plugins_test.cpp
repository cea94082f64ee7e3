/*
 * Checks the shell code that turns outside text into decisions: minisign keys and signatures,
 * updater settings and manifests, dialog filters, page messages and URLs. The functions are called
 * directly, with neither a window nor a network. TestSigner makes real Ed25519 keys and builds the
 * key and signature texts that the parser and verifier then read.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

#include "config/app_context.h"
#include "shell/invoke.h"
#include "shell/plugins/dialog_plugin.h"
#include "shell/plugins/minisign.h"
#include "shell/plugins/updater_plugin.h"
#include "shell/gtk/web_view.h"

using namespace tavlin;

namespace {

std::string b64(const std::string& bytes) {
  // Room for four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock
  // writes. Five bytes give 4 * 2 + 1 = 9, and the returned length of 8 drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
  out.resize(size_t(n));
  return out;
}

// A throw-away minisign key pair made with OpenSSL.
struct TestSigner {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{nullptr, EVP_PKEY_free};
  // The same eight bytes in every signer, so two signers differ in their keys but not in their id.
  std::string key_id = "\x01\x02\x03\x04\x05\x06\x07\x08";
  TestSigner() {
    EVP_PKEY* k = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY_keygen_init(ctx.get());
    EVP_PKEY_keygen(ctx.get(), &k);
    key.reset(k);
  }
  std::string sign_raw(const std::string& msg) const {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing and signs in one call, giving 64
    // bytes.
    EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get());
    size_t len = 64;
    std::string sig(64, '\0');
    EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
    return sig;
  }
  std::string public_file() const {
    std::string pk(32, '\0');
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pk.data()), &len);
    // Two layers of base64: the inner one covers "Ed", the 8-byte id and the 32-byte key, 42 bytes
    // in all, and the outer one covers the whole text. The comment line shows the id with its
    // bytes reversed, 08 first.
    return b64("untrusted comment: minisign public key: 0807060504030201\n" + b64("Ed" + key_id + pk) + "\n");
  }
  std::string signature_file(const std::string& data, const std::string& trusted = "timestamp:1") const {
    const std::string sig = sign_raw(data);
    // Covers the signature followed by the trusted comment without its label, which ties that
    // comment to this signature.
    const std::string global = sign_raw(sig + trusted);
    return b64("untrusted comment: signature\n" + b64("Ed" + key_id + sig) + "\ntrusted comment: " +
               trusted + "\n" + b64(global) + "\n");
  }
};

TEST(Minisign, VerifiesOnlyTheSignedBytesWithTheRightKey) {
  TestSigner signer, other;
  const auto key = shell::parse_minisign_key(signer.public_file());
  ASSERT_TRUE(key);
  const std::string data = "package bytes";
  const std::string sig = signer.signature_file(data);
  EXPECT_TRUE(shell::minisign_verify(*key, data, sig));
  EXPECT_FALSE(shell::minisign_verify(*key, data + "!", sig));
  // Twenty characters are five complete base64 groups, so this decodes to 15 bytes and fails as a
  // cut-off file, not as bad base64.
  EXPECT_FALSE(shell::minisign_verify(*key, data, other.signature_file(data).substr(0, 20)));
  // Same key id, other key: the signature does not verify.
  EXPECT_FALSE(shell::minisign_verify(*key, data, other.signature_file(data)));
  // A changed trusted comment breaks the global signature.
  std::string file = *shell::base64_decode(sig);
  // The replacement leaves both signatures as they were, so the comment is the only thing that is
  // wrong.
  file.replace(file.find("timestamp:1"), 11, "timestamp:2");
  EXPECT_FALSE(shell::minisign_verify(*key, data, b64(file)));
  EXPECT_FALSE(shell::minisign_verify(*key, data, "not base64!"));
}

TEST(Minisign, Base64IsStrict) {
  EXPECT_EQ(shell::base64_decode("TWFu"), "Man");
  EXPECT_EQ(shell::base64_decode("TWE="), "Ma");
  EXPECT_EQ(shell::base64_decode("TQ=="), "M");
  EXPECT_EQ(shell::base64_decode(""), "");
  // In turn: a length that is no multiple of four, padding inside a group, three padding
  // characters, data after the padding, a space and a trailing newline.
  for (const char* bad : {"TWF", "TW=u", "T===", "TQ==TQ==", "TW u", "TWFu\n"})
    EXPECT_FALSE(shell::base64_decode(bad)) << bad;
}

TEST(Updater, SettingsFromTheConfiguration) {
  const config::AppContext ctx = config::build_app_context(config::AssetTable{});
  const auto s = shell::parse_updater_settings(ctx.configuration.plugin("updater"));
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->endpoints.size(), 2u);
  EXPECT_EQ(s->install_mode, "passive");

  JsonValue plain = *ctx.configuration.plugin("updater");
  plain["endpoints"] = {"http://updates.tavlin.invalid/tavlin/latest.json"};
  EXPECT_FALSE(shell::parse_updater_settings(&plain));
  plain["endpoints"] = JsonValue::array();
  EXPECT_FALSE(shell::parse_updater_settings(&plain));
  // Starts from a new copy because plain has lost its endpoints, so the key alone can cause the
  // failure.
  JsonValue badkey = *ctx.configuration.plugin("updater");
  badkey["pubkey"] = "AAAA";
  EXPECT_FALSE(shell::parse_updater_settings(&badkey));
  EXPECT_FALSE(shell::parse_updater_settings(nullptr));
}

TEST(Updater, ManifestOffersOnlyNewerVersions) {
  const config::SemVer current{1, 0, 23, {}, {}};
  const std::string manifest = R"({"version": "v1.0.24", "notes": "fixes", "pub_date": "2025-01-01T00:00:00Z",
    "platforms": {"linux-x86_64": {"url": "https://u.invalid/t.tar.gz", "signature": "c2ln"}}})";
  // The result has two levels: a failure means the manifest could not be used, while success with
  // an empty optional means there is nothing newer.
  auto r = shell::read_update_manifest(manifest, current, "linux-x86_64");
  ASSERT_TRUE(r);
  ASSERT_TRUE(*r);
  EXPECT_EQ((*r)->version, "1.0.24");
  EXPECT_EQ((*r)->body, "fixes");
  EXPECT_EQ((*r)->url, "https://u.invalid/t.tar.gz");
  // No platforms are listed, yet this succeeds: without a newer version the target is not needed.
  auto same = shell::read_update_manifest(R"({"version": "1.0.23"})", current, "linux-x86_64");
  ASSERT_TRUE(same);
  EXPECT_FALSE(*same);
  EXPECT_FALSE(shell::read_update_manifest(manifest, current, "linux-riscv64"));
  EXPECT_FALSE(shell::read_update_manifest("[]", current, "linux-x86_64"));
  EXPECT_FALSE(shell::read_update_manifest(R"({"version": "next"})", current, "linux-x86_64"));
}

// Each letter becomes a class of both cases, and digits stay as they are. A lone star passes
// through unchanged. An opening bracket is wrapped as [[] so that it matches itself and does not
// start a class.
TEST(Dialog, ExtensionFiltersIgnoreCase) {
  EXPECT_EQ(shell::extension_glob("tvl"), "*.[tT][vV][lL]");
  EXPECT_EQ(shell::extension_glob("XLSX"), "*.[xX][lL][sS][xX]");
  EXPECT_EQ(shell::extension_glob("*"), "*");
  EXPECT_EQ(shell::extension_glob("7z"), "*.7[zZ]");
  EXPECT_EQ(shell::extension_glob("a[b"), "*.[aA][[][bB]");
}

TEST(Ipc, MessagesCarryTheTokenOfTheOwnPage) {
  auto m = shell::read_ipc_message(R"({"cmd": "call_backend", "args": {"fdata": "{}"}, "token": "t1"})", "t1");
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->token_ok);
  EXPECT_EQ(m->invocation.command, "call_backend");
  EXPECT_EQ(m->invocation.args["fdata"], "{}");
  // A wrong token does not make the message unreadable: it is parsed and marked, and the caller
  // has to look at token_ok. Missing args become an empty object.
  auto other = shell::read_ipc_message(R"({"cmd": "x", "token": "t2"})", "t1");
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->token_ok);
  EXPECT_TRUE(other->invocation.args.is_object());
  EXPECT_FALSE(shell::read_ipc_message(R"({"cmd": "x"})", "")->token_ok);
  for (const char* bad : {"", "[]", R"({"args": {}})", R"({"cmd": 1})", R"({"cmd": "x", "args": [1]})"})
    EXPECT_FALSE(shell::read_ipc_message(bad, "t1")) << bad;
}

TEST(WebView, OwnOriginAndDroppedPaths) {
  for (const char* own : {"tavlin://localhost", "tavlin://localhost/", "tavlin://localhost/manual?x"})
    EXPECT_TRUE(shell::is_own_origin(own)) << own;
  // The host must match in full, so localhostx is foreign although it begins with localhost, and
  // so is the right host under another scheme.
  for (const char* other : {"tavlin://localhostx/", "https://localhost/", "file:///", "tavlin://other/", ""})
    EXPECT_FALSE(shell::is_own_origin(other)) << other;
  EXPECT_EQ(shell::dropped_paths({"file:///tmp/a%20b.csv", "https://example.com/x", "file:///r/x.TVL"}),
            (std::vector<std::string>{"/tmp/a b.csv", "/r/x.TVL"}));
}

}  // namespace
