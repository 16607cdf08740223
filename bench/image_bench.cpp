// inspect_image_bytes of a 16 MiB PNG against a plain OpenSSL SHA-256 of the same buffer.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <vector>

#include "../tests/security/image_fixtures.h"
#include "security/image_policy.h"

namespace {

// Built once: a 4096x4096 fixture PNG is resized to 16 MiB, and every byte from offset 64 on is
// replaced by i*131 truncated to 8 bits, leaving the first 64 bytes as the fixture wrote them.
const std::vector<std::uint8_t>& sixteen_mib_png() {
  static const std::vector<std::uint8_t> bytes = [] {
    auto png = image_fixtures::png(4096, 4096);
    png.resize(16 * 1024 * 1024);
    for (std::size_t i = 64; i < png.size(); ++i) png[i] = static_cast<std::uint8_t>(i * 131);
    return png;
  }();
  return bytes;
}

void BM_InspectImageBytes(benchmark::State& state) {
  const auto& bytes = sixteen_mib_png();
  for (auto _ : state) {
    auto image = security::image_policy::inspect_image_bytes(bytes);
    benchmark::DoNotOptimize(image);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_OpenSslSha256(benchmark::State& state) {
  const auto& bytes = sixteen_mib_png();
  // EVP_MAX_MD_SIZE is large enough for any digest, and length receives the size SHA-256 actually
  // wrote.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

// Both benchmarks run at least one second and report per-iteration times in milliseconds.
BENCHMARK(BM_OpenSslSha256)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InspectImageBytes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
