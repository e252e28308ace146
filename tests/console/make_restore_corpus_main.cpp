// Writes the archives the console restorer is checked on into one folder:
// NAME.zuv for every case, and NAME.expected with the restored bytes for each
// archive that must restore. Deterministic, so the Linux and the Windows
// builds write the same corpus and their transcripts can be compared.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "whole_file.h"
#include "zuv_encoder.h"

namespace {

namespace fs = std::filesystem;
using zuv::Bytes;
using zuv::test::Record;
using zuv::test::write_file_or_throw;

constexpr std::uint8_t pattern_count = 8;

class Corpus {
  public:
    explicit Corpus(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }

    void restorable(const std::string& name, const std::vector<Bytes>& chunks,
                    const std::vector<std::uint8_t>& patterns) {
        std::vector<Record> records;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            records.push_back(zuv::test::chunk(patterns[i % patterns.size()], chunks[i]));
        }
        const Bytes plain = zuv::test::concat(chunks);
        restorable_archive(
            name, zuv::test::build_archive(records, static_cast<std::uint32_t>(plain.size())),
            plain);
    }

    void restorable_archive(const std::string& name, const Bytes& archive, const Bytes& plain) {
        write_file_or_throw(file(name, ".zuv"), archive);
        write_file_or_throw(file(name, ".expected"), plain);
    }

    void broken(const std::string& name, const Bytes& archive) {
        write_file_or_throw(file(name, ".zuv"), archive);
    }

  private:
    // Names are UTF-8; on Windows a narrow string would be read in the ANSI
    // code page.
    fs::path file(const std::string& name, const std::string& extension) const {
        const std::string file_name = name + extension;
        return dir_ / std::u8string(file_name.begin(), file_name.end());
    }

    fs::path dir_;
};

Bytes sample(std::size_t size, std::uint32_t seed) {
    return zuv::test::code_like_bytes(size, seed);
}

void write_restorable_cases(Corpus& corpus) {
    for (std::uint8_t pattern = 0; pattern < pattern_count; ++pattern) {
        corpus.restorable("pattern" + std::to_string(pattern), {sample(20000, pattern + 1U)},
                          {pattern});
    }
    corpus.restorable("no_chunks", {}, {0});
    corpus.restorable("empty_chunks", {Bytes{}, Bytes{}, Bytes{}}, {0, 3, 4});
    std::vector<Bytes> many;
    for (std::uint32_t i = 0; i < 96; ++i) {
        many.push_back(sample(12000 + 977 * (i % 7), 100 + i));
    }
    corpus.restorable("all_patterns_many_chunks", many, {0, 1, 2, 3, 4, 5, 6, 7});
    corpus.restorable("long_runs", {Bytes(70000, 0x00), Bytes(70000, 0xFF), Bytes(3, 0x00)},
                      {2, 6, 2});
    // Fields cut short by the end of the file are read from what is there.
    const Bytes plain = sample(20000, 9);
    const Bytes archive = zuv::test::build_archive({zuv::test::chunk(0, plain)});
    corpus.restorable_archive("header_cut_in_size", Bytes(archive.begin(), archive.begin() + 5),
                              {});
    Record overlong = zuv::test::chunk(0, plain);
    overlong.comp_len = static_cast<std::uint32_t>(plain.size() + 1);
    corpus.restorable_archive("length_past_end", zuv::test::build_archive({overlong}), plain);
    // A name outside ASCII, to show that paths pass through as text.
    corpus.restorable("r\xC3\xA9sum\xC3\xA9_\xE6\x96\x87", {sample(5000, 77)}, {3});
}

void write_broken_cases(Corpus& corpus) {
    const Bytes plain = sample(20000, 9);
    const Bytes good = zuv::test::build_archive({zuv::test::chunk(0, plain)});

    corpus.broken("empty_file", {});
    Bytes bad_magic = good;
    bad_magic[2] = 'X';
    corpus.broken("bad_magic", bad_magic);
    corpus.broken("cut_record_header", Bytes(good.begin(), good.begin() + 7 + 6));
    corpus.broken("cut_payload", Bytes(good.begin(), good.end() - 1));

    for (std::uint8_t pattern = 0; pattern < pattern_count; ++pattern) {
        Record record = zuv::test::chunk(pattern, plain);
        record.hash[0] ^= 0x01U;
        corpus.broken("wrong_check_pattern" + std::to_string(pattern),
                      zuv::test::build_archive({record}));
    }
    for (const std::uint8_t unknown : {std::uint8_t{8}, std::uint8_t{255}}) {
        Record record = zuv::test::chunk(0, plain);
        record.pattern = unknown;
        corpus.broken("unknown_pattern" + std::to_string(unknown),
                      zuv::test::build_archive({record}));
    }

    // Payloads that are not what their pattern reads; the check value is the
    // right one for the bytes they claim to hold.
    for (const std::uint8_t pattern : std::initializer_list<std::uint8_t>{1, 2, 3, 4, 6, 7}) {
        Record record = zuv::test::chunk(pattern, plain);
        record.payload.resize(record.payload.size() / 2);
        corpus.broken("cut_stream_pattern" + std::to_string(pattern),
                      zuv::test::build_archive({record}));
        Record garbage = zuv::test::chunk(pattern, plain);
        garbage.payload = sample(300, 1000U + pattern);
        corpus.broken("garbage_pattern" + std::to_string(pattern),
                      zuv::test::build_archive({garbage}));
    }

    // Good chunks before a bad one: nothing of the good ones may be written.
    Record last = zuv::test::chunk(4, plain);
    last.hash[3] ^= 0x80U;
    corpus.broken("bad_after_good", zuv::test::build_archive({zuv::test::chunk(3, plain),
                                                              zuv::test::chunk(1, plain), last}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: zuv_make_restore_corpus FOLDER\n", stderr);
        return 2;
    }
    try {
        Corpus corpus{fs::path(argv[1])};
        write_restorable_cases(corpus);
        write_broken_cases(corpus);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zuv_make_restore_corpus: %s\n", e.what());
        return 1;
    }
    return 0;
}
