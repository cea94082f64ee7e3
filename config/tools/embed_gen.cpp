// Build tool: turns files into C++ sources that are compiled into the program.
//
//   tavlin_embed assets <export-dir> <ns::function> <out.cpp>
//     every file under <export-dir> becomes an entry of a perfect-hash asset
//     table (one Brotli stream per distinct content), returned by the function.
//   tavlin_embed texts <out.cpp> <namespace> <name>=<file> ...
//     each file becomes `std::string_view <name>()` in the namespace.
//
// Output is reproducible: files are taken in byte order of their keys and the
// hash-key search draws from a PRNG with a fixed seed.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/asset_table.h"

namespace fs = std::filesystem;
using tavlin::config::AssetEntry;
using tavlin::config::AssetTable;
using tavlin::config::Displacement;
using tavlin::config::KeyHash;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Leaves an unchanged output untouched, so the build sees nothing to recompile.
void write_file(const fs::path& p, const std::string& text) {
  std::error_code ec;
  if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) == text.size() && !ec && read_file(p) == text) return;
  const fs::path tmp = p.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

// A C++ string literal (possibly several adjacent ones) holding exactly `bytes`.
std::string cpp_literal(std::string_view bytes) {
  std::string out = "\"";
  size_t line = 0;
  for (unsigned char c : bytes) {
    if (line >= 120) {
      out += "\"\n    \"";
      line = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += char(c);
      ++line;
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
      line += 4;
    }
  }
  out += '"';
  return out;
}

void split_qualified(const std::string& q, std::string& ns, std::string& name) {
  const auto p = q.rfind("::");
  if (p == std::string::npos) throw std::runtime_error("function needs a namespace: " + q);
  ns = q.substr(0, p);
  name = q.substr(p + 2);
}

std::string brotli_compress(const std::string& data) {
  size_t cap = BrotliEncoderMaxCompressedSize(data.size());
  if (cap == 0) cap = data.size() + 1024;
  std::string out(cap, '\0');
  size_t size = cap;
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct Layout {
  uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  std::vector<size_t> slot_of;  // key index -> slot
};

// Hash and displace (CHD): buckets by g mod D, largest first; each bucket gets
// the first (d1, d2) that puts all its keys in free, distinct slots.
bool try_layout(const std::vector<std::string>& keys, uint64_t hash_key, Layout& out) {
  const uint32_t n = uint32_t(keys.size());
  const uint32_t d_count = (n + 4) / 5;
  std::vector<KeyHash> hashes;
  for (const auto& k : keys) hashes.push_back(tavlin::config::hash_asset_key(k, hash_key));
  std::vector<std::vector<size_t>> buckets(d_count);
  for (size_t i = 0; i < keys.size(); ++i) buckets[hashes[i].g % d_count].push_back(i);
  std::vector<size_t> order(d_count);
  for (size_t i = 0; i < d_count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

  std::vector<bool> used(n, false);
  out = Layout{hash_key, std::vector<Displacement>(d_count), std::vector<size_t>(n)};
  std::vector<uint32_t> slots;
  for (size_t b : order) {
    const auto& members = buckets[b];
    if (members.empty()) continue;
    bool placed = false;
    for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        const Displacement d{d1, d2};
        slots.clear();
        bool ok = true;
        for (size_t i : members) {
          const uint32_t s = tavlin::config::asset_slot(hashes[i], d, n);
          if (used[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
            ok = false;
            break;
          }
          slots.push_back(s);
        }
        if (!ok) continue;
        for (size_t j = 0; j < members.size(); ++j) {
          used[slots[j]] = true;
          out.slot_of[members[j]] = slots[j];
        }
        out.displacements[b] = d;
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

int run_assets(const fs::path& dir, const std::string& function, const fs::path& out_path) {
  std::string ns, name;
  split_qualified(function, ns, name);

  // key -> contents, in byte order of the keys
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) {
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
      if (!it->is_regular_file()) continue;
      const std::string rel = fs::relative(it->path(), dir).generic_string();
      files.emplace("/" + rel, read_file(it->path()));
    }
  }

  std::vector<std::string> keys;
  std::vector<size_t> blob_of;             // key index -> blob index
  std::vector<std::string> blobs;          // compressed, one per distinct content
  std::map<std::string, size_t> by_content;
  for (const auto& [key, data] : files) {
    auto [it, fresh] = by_content.emplace(data, blobs.size());
    if (fresh) blobs.push_back(brotli_compress(data));
    keys.push_back(key);
    blob_of.push_back(it->second);
  }

  Layout layout;
  if (!keys.empty()) {
    uint64_t rng = 0x7461766c696e2131ULL;  // fixed seed: reproducible tables
    bool found = false;
    for (int attempt = 0; attempt < 10000 && !found; ++attempt)
      found = try_layout(keys, splitmix64(rng), layout);
    if (!found) throw std::runtime_error("no perfect hash found for the asset keys");
  }

  // Check the table the way the program will read it.
  std::vector<AssetEntry> entries(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    entries[layout.slot_of[i]] = AssetEntry{keys[i], blobs[blob_of[i]]};
  const AssetTable check{layout.displacements, entries, layout.hash_key};
  for (const auto& [key, data] : files) {
    auto got = check.get(key);
    if (!got || *got != data) throw std::runtime_error("asset table self-check failed for " + key);
  }

  std::ostringstream cpp;
  cpp << "// Generated by tavlin_embed from the front end's export; do not edit.\n"
      << "#include \"config/asset_table.h\"\n\n";
  if (keys.empty()) {
    cpp << "namespace " << ns << " {\n::tavlin::config::AssetTable " << name
        << "() { return ::tavlin::config::AssetTable{}; }\n}\n";
  } else {
    cpp << "namespace {\n";
    for (size_t b = 0; b < blobs.size(); ++b)
      cpp << "constexpr char kBlob" << b << "[] =\n    " << cpp_literal(blobs[b]) << ";\n";
    std::vector<size_t> key_at(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) key_at[layout.slot_of[i]] = i;
    cpp << "constexpr tavlin::config::AssetEntry kEntries[] = {\n";
    for (size_t s = 0; s < keys.size(); ++s) {
      const size_t i = key_at[s];
      cpp << "    {std::string_view(" << cpp_literal(keys[i]) << ", " << keys[i].size()
          << "), std::string_view(kBlob" << blob_of[i] << ", " << blobs[blob_of[i]].size()
          << ")},\n";
    }
    cpp << "};\nconstexpr tavlin::config::Displacement kDisplacements[] = {\n";
    for (const auto& d : layout.displacements) cpp << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
    cpp << "};\n}  // namespace\n\nnamespace " << ns << " {\n::tavlin::config::AssetTable " << name
        << "() { return ::tavlin::config::AssetTable{kDisplacements, kEntries, 0x" << std::hex << layout.hash_key
        << std::dec << "ULL}; }\n}  // namespace " << ns << "\n";
  }
  write_file(out_path, cpp.str());
  return 0;
}

int run_texts(const fs::path& out_path, const std::string& ns, int argc, char** argv) {
  std::ostringstream cpp;
  cpp << "// Generated by tavlin_embed; do not edit.\n#include <string_view>\n\nnamespace " << ns
      << " {\n";
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos) throw std::runtime_error("expected name=file: " + arg);
    const std::string text = read_file(arg.substr(eq + 1));
    cpp << "std::string_view " << arg.substr(0, eq) << "() {\n  static constexpr char kText[] =\n    "
        << cpp_literal(text) << ";\n  return std::string_view(kText, " << text.size() << ");\n}\n";
  }
  cpp << "}  // namespace " << ns << "\n";
  write_file(out_path, cpp.str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "assets" && argc == 5) return run_assets(argv[2], argv[3], argv[4]);
    if (mode == "texts" && argc >= 4) return run_texts(argv[2], argv[3], argc - 4, argv + 4);
    std::cerr << "usage: tavlin_embed assets <dir> <ns::function> <out.cpp>\n"
                 "       tavlin_embed texts <out.cpp> <namespace> <name>=<file>...\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tavlin_embed: " << e.what() << "\n";
    return 1;
  }
}
