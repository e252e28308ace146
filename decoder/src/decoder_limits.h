// The decoder's tuning limits, budgets and thresholds, each with why it is
// what it is. Sizes the archive's format fixes (header sizes, pattern ids,
// the largest dictionary) stay with the code that reads them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zuv {

// ---- Memory of a run

// The slots and threads of a whole run, whatever its cores: with the
// process's own memory, the restore of any archive then holds at most
// 64 MiB. At most half the run's memory limit, the rest left to large
// chunks' LZMA dictionaries.
inline constexpr std::size_t RUN_BUDGET = std::size_t{52} << 20;
// Should the machine's memory not be known, a size every supported desktop
// has; a run's memory limit is half of it.
inline constexpr std::uint64_t MEMORY_IF_UNKNOWN = std::uint64_t{8} << 30;

// ---- Windows and batches

// Decoded bytes one batch of records may hold; a chunk that outgrows it is
// large, decoded on the committing thread instead. The most a run's slots
// take: within their budget they get smaller ones (slot_plan.h).
inline constexpr std::size_t DEFAULT_WINDOW = std::size_t{4} << 20;
// The largest window a run takes; a larger one asked for is cut to it. A
// batch's offsets are 32-bit (record_job.h).
inline constexpr std::size_t MAX_WINDOW = std::size_t{1} << 30;
// Windows shrink below this, or below the window the archive's payloads need
// where that is more (window_scan.h), only once the threads are cut to one:
// a chunk of a MiB, the size archives commonly cut, then fits a window on
// any thread.
inline constexpr std::size_t WINDOW_FLOOR = std::size_t{1} << 20;
// The least window of a budget too small for anything else.
inline constexpr std::size_t LEAST_WINDOW = std::size_t{64} << 10;
// Two slots for each thread: the batch it decodes, and the one it decoded,
// waiting for its commit.
inline constexpr std::size_t SLOTS_PER_THREAD = 2;
// Archive bytes a batch is cut to, as a share of the window: enough that a
// batch of small records costs one hand-out and one write, few enough that
// threads share the work evenly.
inline constexpr std::size_t BATCH_SHARE = 8;
// Payloads above this share of the window are left in the archive until
// they are needed.
inline constexpr std::size_t LEFT_IN_ARCHIVE_SHARE = 2;
// At most this many records in a batch, however small they are.
inline constexpr std::size_t BATCH_RECORDS = 4096;
// The first batches are cut smaller, each twice the one before, up to the
// share: the first write waits for the first batch alone, and the other
// threads wait for its cut.
inline constexpr std::size_t RAMP_STEPS = 3;
// The record headers read before the slots are planned, for the window the
// archive's payloads need (window_scan.h): archives are commonly cut into
// chunks of one size, and a few headers tell it at the cost of a read or a
// few small ones.
inline constexpr int SCANNED_RECORDS = 64;
// The decoded bytes a payload byte of a pattern not met yet is expected to
// give (chunk_ratios.h): as well compressed as code gets.
inline constexpr std::uint32_t UNMET_PATTERN_RATIO = 8;

// ---- Reading the archive

// Archive bytes read in one call, by the record reader and by a payload left
// in the archive: large enough that small records cost a read per thousands
// of them and a read costs little beside decoding it, small enough to stay
// in cache and that a payload of any size takes little memory.
inline constexpr std::size_t ARCHIVE_READ = std::size_t{1} << 20;
// After a payload at least this large only HEADER_PEEK bytes are read ahead
// of the next header: records are usually alike, and a payload left in the
// archive would make the bytes read ahead of it a waste.
inline constexpr std::size_t PEEK_AFTER_PAYLOAD = ARCHIVE_READ / 2;
inline constexpr std::size_t HEADER_PEEK = std::size_t{4} << 10;
// A pipe or a device is read whole at open, into pieces of this size: one
// buffer grown as it fills would copy what it holds at every step, seconds
// at gigabytes during which a cancel waits, with twice the memory taken
// meanwhile. A piece's pages are touched only as bytes arrive.
inline constexpr std::size_t STREAMED_INPUT_PIECE = std::size_t{16} << 20;

// ---- Decoding

// A decode buffer's first allocation; later ones double, up to the window.
inline constexpr std::size_t FIRST_CAPACITY = std::size_t{64} << 10;
// The room a decoder asks of its buffer at once: at least the least step,
// that a call moves enough bytes, at most the most, that a short chunk
// does not reserve far beyond its end.
inline constexpr std::size_t LEAST_OUTPUT_STEP = std::size_t{64} << 10;
inline constexpr std::size_t MOST_OUTPUT_STEP = std::size_t{16} << 20;
// An LZMA stream's first step, guessed from its payload, is at most this;
// steps then double up to the most, as a stream's size is not known ahead.
inline constexpr std::uint64_t LZMA_MOST_FIRST_STEP = std::uint64_t{64} << 20;
inline constexpr std::size_t LZMA_MOST_STEP = std::size_t{256} << 20;
// An LZMA decoder that uses more than this is freed when its stream ends:
// the memory limit no longer counts it then. Smaller ones (the common
// dictionaries of a few MiB) are kept for the next stream.
inline constexpr std::uint64_t KEPT_BETWEEN_STREAMS = std::uint64_t{16} << 20;

// ---- Checking and writing

// A large chunk is handed on in pieces of at most this many bytes: small
// enough that a piece is still in cache when it is hashed and written, large
// enough that handing it to the hashing thread costs little beside it.
inline constexpr std::size_t LARGE_CHUNK_PIECE = std::size_t{1} << 20;
// A piece at least this large is hashed on a thread of its own; below it,
// waking a thread would cost more than hashing it where it is.
inline constexpr std::size_t HASH_IN_BACKGROUND = std::size_t{256} << 10;
// A device's checking pass keeps the SHA-256 digest of each block of this
// many bytes, which its writing pass holds back until the digest matches:
// small enough to hold back one, large enough that the digests are a small
// share of the output (32 bytes a MiB).
inline constexpr std::uint64_t CHECKED_BLOCK = std::uint64_t{1} << 20;
// Bytes written after which a flush is asked for: enough that the disk
// writes in large pieces, few enough that the last flush is short.
inline constexpr std::uint64_t FLUSH_STEP = std::uint64_t{4} << 20;
// The longest a flush may be expected to take, at the slowest pace yet.
inline constexpr std::chrono::milliseconds LONGEST_FLUSH{250};
// A replaced file at least this large is released in the background:
// freeing its blocks costs more than starting the process that does it.
inline constexpr std::uint64_t RELEASE_IN_BACKGROUND = std::uint64_t{16} << 20;
// Fresh temporary names tried before a folder that refuses them all is
// reported: names clash one time in 2^64, so clash after clash means
// something else is wrong.
inline constexpr int TEMPORARY_NAME_ATTEMPTS = 16;

// ---- Waiting

// How long a wait on a pipe (for its writer, or for room in it) lasts
// before the cancel flag is read again.
inline constexpr int CANCEL_POLL_MS = 50;
// How long an output pipe waits for a reader to open it, and how often it
// looks.
inline constexpr auto READER_WAIT = std::chrono::seconds(5);
inline constexpr auto READER_POLL = std::chrono::milliseconds(20);
// How long a held output is waited for in all on Windows, and the pause
// between tries.
inline constexpr std::chrono::milliseconds REPLACE_PATIENCE{1000};
inline constexpr std::chrono::milliseconds REPLACE_PAUSE{50};

}  // namespace zuv
