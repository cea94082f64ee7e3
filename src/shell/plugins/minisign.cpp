/*
 * Decodes Base64 key and signature files and checks Ed25519 signatures through OpenSSL. Decoding
 * happens twice: once for the whole file, then for the key or signature line found inside it. A
 * key from parse_minisign_key is handed to minisign_verify, which first checks the layout and key
 * id and then verifies two signatures with it.
 */
#include "shell/plugins/minisign.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace tavlin::shell {
namespace {

// Gives 0 to 63 for a character of the alphabet and -1 for any other, '=' included, so the caller
// has to deal with padding itself.
int b64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The views point into the text, so the decoded file must outlive them. A final newline adds no
// extra line, but empty lines inside are kept: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

bool ed25519_verify(const std::array<uint8_t, 32>& pk, std::string_view sig, std::string_view msg) {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pk.data(), pk.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!key || !ctx || sig.size() != 64) return false;
  // Ed25519 takes no separate digest, so the digest type is null and the message goes in whole
  // with a single call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
}

std::optional<std::string> blake2b512(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_blake2b512(), nullptr) != 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(md), len);
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding counts only in the last two places of the final group. Once one '=' is seen,
      // another character fails, so "QQ=A" is refused.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        v[j] = 0;
        ++pad;
      } else if (pad > 0 || (v[j] = b64_value(c)) < 0) {
        return std::nullopt;
      }
    }
    // Four 6-bit values make 24 bits, or three bytes. "QQ==" gives 0x410000, and its two pads
    // leave only the first byte, 0x41 or "A".
    const uint32_t n = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    out += char(n >> 16);
    if (pad < 2) out += char((n >> 8) & 0xff);
    if (pad < 1) out += char(n & 0xff);
  }
  return out;
}

Result<MinisignKey> parse_minisign_key(std::string_view encoded_file) {
  const auto file = base64_decode(encoded_file);
  if (!file) return AppError("the update public key is not Base64");
  const auto ls = lines(*file);
  if (ls.size() < 2 || ls[0].substr(0, 19) != "untrusted comment: ")
    return AppError("the update public key is not a minisign public key");
  const auto raw = base64_decode(ls[1]);
  // The key line holds 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the key, hence
  // the offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed")
    return AppError("the update public key is not an Ed25519 minisign key");
  MinisignKey key;
  for (size_t i = 0; i < 8; ++i) key.key_id[i] = uint8_t((*raw)[2 + i]);
  for (size_t i = 0; i < 32; ++i) key.public_key[i] = uint8_t((*raw)[10 + i]);
  return key;
}

Status minisign_verify(const MinisignKey& key, std::string_view data, std::string_view encoded_sig) {
  const auto file = base64_decode(encoded_sig);
  if (!file) return AppError("the update signature is not Base64");
  const auto ls = lines(*file);
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (ls.size() < 4 || ls[0].substr(0, 19) != "untrusted comment: " ||
      ls[2].substr(0, kTrusted.size()) != kTrusted)
    return AppError("the update signature is not a minisign signature");
  const auto sig = base64_decode(ls[1]);
  const auto global = base64_decode(ls[3]);
  // The signature line is 2 + 8 + 64 = 74 bytes, while the global signature is a bare 64. The
  // fixed slices below rely on these sizes.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return AppError("the update signature is malformed");
  const std::string_view alg = std::string_view(*sig).substr(0, 2);
  if (alg != "Ed" && alg != "ED") return AppError("the update signature uses an unknown algorithm");
  if (std::string_view(*sig).substr(2, 8) !=
      std::string_view(reinterpret_cast<const char*>(key.key_id.data()), 8))
    return AppError("the update was signed with another key");
  const std::string_view signature = std::string_view(*sig).substr(10, 64);

  std::optional<std::string> hashed;
  // For "ED" the signature covers the hash. For "Ed" hashed stays unset, and the check below takes
  // the data itself.
  if (alg == "ED" && !(hashed = blake2b512(data))) return AppError("cannot hash the update");
  if (!ed25519_verify(key.public_key, signature, hashed ? std::string_view(*hashed) : data))
    return AppError("the update's signature does not match");
  // The signed text is the 64 signature bytes followed by the trusted comment without its prefix,
  // which ties the comment to this one signature.
  std::string trusted(signature);
  trusted += ls[2].substr(kTrusted.size());
  if (!ed25519_verify(key.public_key, *global, trusted))
    return AppError("the update signature's trusted comment does not match");
  return ok_status();
}

}  // namespace tavlin::shell
