#pragma once
// Minisign signatures (Ed25519), as used to sign update packages: the public
// key and signature files arrive as Base64 of the whole file text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace tavlin::shell {

// Strict Base64 (RFC 4648, with padding); nothing for any other text.
std::optional<std::string> base64_decode(std::string_view text);

struct MinisignKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> public_key{};
};

// From the Base64 of a public-key file ("untrusted comment: ..." and the key line).
Result<MinisignKey> parse_minisign_key(std::string_view encoded_file);

// Checks a signature file (Base64 of its text) over the data: the key id must
// match, the signature over the data (or its BLAKE2b-512 hash for "ED") and the
// global signature over the trusted comment must both verify.
Status minisign_verify(const MinisignKey& key, std::string_view data, std::string_view encoded_sig);

}  // namespace tavlin::shell
