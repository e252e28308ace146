// Fuzz target for the whole archive path, decode_archive on the input bytes.
// On every input:
// - the run restores a file or throws zuv::Error, nothing else (no other
//   exception, no sanitizer report, no leak);
// - on one input in sixteen, one decoding thread and two give the same log
//   lines, the same restored bytes and the same error;
// - on one restorable input in four, a device's two passes (one that checks,
//   one that writes what it checked) restore the same bytes, though the
//   writing pass runs with another window and so streams other chunks, as
//   a worker short of memory makes it do.
// The in-flight window and a cap on every chunk are drawn from the input, so
// runs stay small (inputs with a larger chunk are not run) while batches,
// streamed chunks and payloads left in the archive are all reached.
// The mutator rewrites most check values to match their decoded chunks, so
// runs get past the first record instead of stopping at "Chunk hash mismatch".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chunk_hash.h"
#include "fuzz_support.h"
#include "run/device_passes.h"
#include "run/memory_destination.h"
#include "run/record_reader.h"
#include "run/restore.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace zuv::fuzz {
namespace {

constexpr std::size_t HEADER_SIZE = 7;
constexpr std::size_t HASH_AT = 5;  // in a record
// Every chunk stays under this: a bomb is not run at all.
constexpr std::size_t CHUNK_CAP = std::size_t{64} << 10;

// The original-size field is only reported, so the fuzzer may spend it on
// choosing the run's window: 64 bytes to 64 KiB.
std::size_t window_of(ByteView archive, std::size_t shift = 0) {
    const std::size_t pick = archive.size() > 6 ? archive[6] : 0;
    return std::size_t{64} << ((pick + shift) % 11);
}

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
        outcome.restored = decode_archive(
            archive, log,
            {.threads = threads, .memory_limit = MEMORY_LIMIT, .window = window_of(archive)});
    } catch (const Error& e) {
        outcome.error = e.what();
    }
    return outcome;
}

// The bytes a device receives: a checking pass, then a writing pass with
// another window.
Bytes restore_in_two_passes(ByteView archive) {
    const InputFile input(archive);
    const LogSink quiet = [](std::string_view) {};
    CheckedOutput checked;
    CheckingPass learning(checked);
    restore_archive(input, learning, quiet,
                    {.threads = 1, .memory_limit = MEMORY_LIMIT, .window = window_of(archive)});
    learning.commit();
    Bytes written;
    MemoryDestination memory(written);
    WritingPass following(checked, memory);
    restore_archive(input, following, quiet,
                    {.threads = 1, .memory_limit = MEMORY_LIMIT, .window = window_of(archive, 5)});
    following.commit();
    return written;
}

// Calls `each` with every record whose decoder accepts its payload and the
// chunk it decodes to; false when a chunk is larger than CHUNK_CAP.
template <class Each>
bool for_each_chunk(ByteView archive, Each each) {
    const InputFile input(archive);
    RecordReader reader(input, HEADER_SIZE);
    while (!reader.at_end()) {
        RecordHeader record;
        reader.next(record);
        const ChunkDecoder decoder = PATTERN_DECODERS[record.pattern_id].decode;
        if (decoder == nullptr) {
            continue;
        }
        // An empty payload may begin past the end of the file.
        const ByteView payload =
            record.payload_size == 0
                ? ByteView()
                : archive.subspan(static_cast<std::size_t>(record.payload_offset),
                                  static_cast<std::size_t>(record.payload_size));
        const Decoded decoded = decode_chunk(decoder, payload, CHUNK_CAP);
        if (decoded.result == Decoded::Result::TooLarge) {
            return false;
        }
        if (decoded.result == Decoded::Result::Chunk) {
            each(record, decoded.chunk);
        }
    }
    return true;
}

// Gives every record whose payload decodes the check value of its chunk.
void fix_check_values(std::uint8_t* data, std::size_t size) {
    for_each_chunk(ByteView(data, size), [&](const RecordHeader& record, const Bytes& chunk) {
        if (record.hash_length == sizeof(ChunkHash)) {
            const ChunkHash check = chunk_hash_first4(chunk);
            std::copy(check.begin(), check.end(), data + record.offset + HASH_AT);
        }
    });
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
    using namespace zuv::fuzz;
    const zuv::ByteView archive(data, size);
    if (size >= HEADER_SIZE && !for_each_chunk(archive, [](const auto&, const auto&) {})) {
        return -1;  // a chunk past the cap: too slow to be worth running
    }
    const Outcome one = run(archive, 1);
    if (size % 16 == 0 && run(archive, 2) != one) {
        finding("one thread and two disagree on log, restored bytes or error");
    }
    if (size % 4 == 1 && one.error.empty()) {
        try {
            if (restore_in_two_passes(archive) != one.restored) {
                finding("a device's two passes restore other bytes than one run");
            }
        } catch (const zuv::Error& e) {
            const std::string what =
                std::string("a device's two passes fail a restorable archive: ") + e.what();
            finding(what.c_str());
        }
    }
    return 0;
}
