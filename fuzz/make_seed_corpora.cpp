// Writes the seed corpus of every fuzz target, built with the test-side
// encoder: valid payloads of each family and valid archives of every pattern,
// plus truncations of them, so fuzzing starts from deep inside each format.
// Usage: make_seed_corpora <output dir>; one subdirectory per target.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "whole_file.h"
#include "zuv_encoder.h"

namespace zuv::fuzz {
namespace {

namespace fs = std::filesystem;
using test::build_archive;
using test::chunk;
using test::code_like_bytes;
using test::concat;

class CorpusWriter {
  public:
    CorpusWriter(const fs::path& root, const std::string& target) : dir_(root / target) {
        fs::create_directories(dir_);
    }

    // The seed itself and, when `with_cuts`, its cuts at a few places.
    void add(const std::string& name, const Bytes& seed, bool with_cuts = true) {
        write(name, seed);
        if (with_cuts && seed.size() > 2) {
            write(name + ".cut1", Bytes(seed.begin(), seed.begin() + 1));
            write(name + ".half", Bytes(seed.begin(), seed.begin() + seed.size() / 2));
            write(name + ".less1", Bytes(seed.begin(), seed.end() - 1));
        }
    }

  private:
    void write(const std::string& name, const Bytes& bytes) {
        test::write_file_or_throw(dir_ / name, bytes);
    }

    fs::path dir_;
};

// Small plain inputs with the byte mixes each code is built for.
std::vector<std::pair<std::string, Bytes>> plains() {
    return {
        {"empty", Bytes{}},
        {"code", code_like_bytes(600, 1)},
        {"code-large", code_like_bytes(5000, 2)},
        {"zeros", Bytes(3000, 0x00)},
        {"ffs", Bytes(700, 0xFF)},
        {"text", test::bytes_of("ZUV restores this line.\n")},
    };
}

void write_archives(const fs::path& root) {
    CorpusWriter out(root, "archive");
    const Bytes small = code_like_bytes(300, 3);
    std::vector<test::Record> every_pattern;
    for (std::uint8_t pattern = 0; pattern <= 7; ++pattern) {
        every_pattern.push_back(chunk(pattern, small));
        out.add("pattern" + std::to_string(pattern), build_archive({chunk(pattern, small)}, 300));
    }
    out.add("all-patterns", build_archive(every_pattern, 2400));
    out.add("magic-only", test::bytes_of("ZUV"), false);
    out.add("header-only", build_archive({}, 0), false);
    test::Record claims_more = chunk(0, small);
    claims_more.comp_len = 0xFFFFFFFF;
    out.add("claims-more", build_archive({chunk(2, small), claims_more}), false);
    test::Record unknown = chunk(0, small);
    unknown.pattern = 9;
    out.add("unknown-pattern", build_archive({chunk(1, small), unknown}), false);
}

void write_payloads(const fs::path& root) {
    CorpusWriter zlib(root, "zlib");
    CorpusWriter zlib_equivalence(root, "zlib_equivalence");
    CorpusWriter lzma(root, "lzma");
    CorpusWriter prefix_code(root, "prefix_code");
    CorpusWriter run_length(root, "run_length");
    for (const auto& [name, plain] : plains()) {
        for (const int level : {0, 1, 9}) {
            const std::string level_name = name + "-level" + std::to_string(level);
            const Bytes stream = test::zlib_compress(plain, level);
            zlib.add(level_name, stream);
            // The equivalence target's first byte (mod 3): 0 for a whole
            // stream, 1 and 2 for the deflate data alone (header and Adler-32
            // cut off), checksummed by stock zlib's or the fast inflater's
            // output.
            zlib_equivalence.add(level_name + "-stream", concat({Bytes{0x00}, stream}));
            const Bytes deflate(stream.begin() + 2, stream.end() - 4);
            zlib_equivalence.add(level_name + "-deflate", concat({Bytes{0x01}, deflate}));
            zlib_equivalence.add(level_name + "-deflate-fast", concat({Bytes{0x02}, deflate}));
        }
        for (const std::uint32_t check : {0U, 1U, 4U, 10U}) {  // none, CRC32, CRC64, SHA-256
            lzma.add(name + "-xz-check" + std::to_string(check), test::xz_compress(plain, check));
        }
        lzma.add(name + "-lzma", test::lzma_alone_compress(plain));
        prefix_code.add(name, test::prefix_code_compress(plain));
        // The first byte picks the code: even for 0x00 runs, odd for 0xFF runs.
        run_length.add(name + "-zero",
                       concat({Bytes{0x00}, test::run_length_compress(plain, 0x00)}));
        run_length.add(name + "-ff", concat({Bytes{0x01}, test::run_length_compress(plain, 0xFF)}));
    }
    const Bytes text = test::bytes_of("two streams");
    zlib.add("two-streams", concat({test::zlib_compress(text), test::zlib_compress(text)}), false);
    // 2000 bytes of 0xFF in a fixed-code block with one bit flipped, which
    // turns a length code into symbol 287: stock zlib refuses it.
    const Bytes flipped = {0x68, 0x05, 0xFB, 0x3F, 0x0A, 0x46, 0xC1, 0x38, 0x18, 0x05,
                           0xA3, 0x60, 0x14, 0x8C, 0x82, 0x21, 0x0F, 0x00, 0xAF, 0xAD,
                           0xC8, 0x9A, 0x4F, 0xEC, 0x4A, 0x9F, 0x6D, 0xE4, 0xD0, 0x04,
                           0x09, 0xE7, 0x1F, 0x8A, 0x14, 0xE5, 0xEA, 0xF9};
    zlib.add("fixed-symbol-287", flipped, false);
    zlib_equivalence.add("fixed-symbol-287", concat({Bytes{0x00}, flipped}), false);
    lzma.add("lzma-then-xz", concat({test::lzma_alone_compress(text), test::xz_compress(text)}),
             false);
    lzma.add("xz-then-junk", concat({test::xz_compress(text), test::bytes_of("junk")}), false);
}

}  // namespace
}  // namespace zuv::fuzz

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
        return 2;
    }
    zuv::fuzz::write_archives(argv[1]);
    zuv::fuzz::write_payloads(argv[1]);
    return 0;
}
