// Fuzz target for the whole archive path, decode_archive on the input bytes.
// On every input:
// - the run restores a file or throws zuv::Error, nothing else (no other
//   exception, no sanitizer report, no leak), and restored data past the
//   memory limit ends in zuv::Error;
// - one decoding thread and two give the same log lines, the same restored
//   bytes and the same error.
// The mutator rewrites most check values to match their decoded chunks, so
// runs get past the first record instead of stopping at "Chunk hash mismatch".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "restored_bytes.h"
#include "zuv/chunk_hash.h"
#include "zuv/pattern_decoders.h"
#include "zuv/record_cutter.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace zuv::fuzz {
namespace {

constexpr std::size_t HEADER_SIZE = 7;

struct Outcome {
    std::vector<std::string> log;
    Bytes restored;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

Outcome run(ByteView archive, unsigned threads) {
    Outcome outcome;
    const LogSink log = [&](std::string_view line) { outcome.log.emplace_back(line); };
    try {
        outcome.restored = test::joined(
            decode_archive(archive, log, {.memory_limit = MEMORY_LIMIT, .threads = threads}));
    } catch (const Error& e) {
        outcome.error = e.what();
    }
    return outcome;
}

// Gives every record whose payload decodes the check value of its chunk,
// walking the records as the archive loop cuts them.
void fix_check_values(std::uint8_t* data, std::size_t size) {
    const ByteView archive(data, size);
    RecordCutter cutter(archive);
    cutter.take(HEADER_SIZE);
    while (!cutter.at_end()) {
        const ChunkRecord record = cutter.take_record();
        const ChunkDecoder decoder = PATTERN_DECODERS[record.pattern_id];
        if (decoder == nullptr || record.hash_stored.size() != sizeof(ChunkHash)) {
            continue;
        }
        if (const std::optional<OutputBuffer> out = decode_chunk(decoder, record.comp_data)) {
            const ChunkHash check = chunk_hash_first4(chunk_of(*out));
            std::copy(check.begin(), check.end(), data + (record.hash_stored.data() - data));
        }
    }
}

}  // namespace
}  // namespace zuv::fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, max_size);
    // Leave a few mutants alone so that wrong check values stay covered.
    if (seed % 8 != 0) {
        zuv::fuzz::fix_check_values(data, size);
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zuv::ByteView archive(data, size);
    if (zuv::fuzz::run(archive, 1) != zuv::fuzz::run(archive, 2)) {
        zuv::fuzz::finding("one thread and two disagree on log, restored bytes or error");
    }
    return 0;
}
