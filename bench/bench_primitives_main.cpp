// Times, on one thread, the work a plain restorer built from the stock
// primitives does for an archive: per chunk, stock zlib inflate or liblzma
// decode (or the project's own decoder for the codes no library has), plus
// SHA-256 of the result. Prints the best of three runs in seconds.
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "zuv/chunk_hash.h"
#include "zuv/file_io.h"
#include "zuv/pattern_decoders.h"
#include "zuv/record_cutter.h"

namespace zuv {
namespace {

// Decoder states are reused across chunks, so the baseline times decoding
// alone, not allocation.
ByteView stock_inflate(ByteView comp, Bytes& out) {
    static z_stream strm = [] {
        z_stream s{};
        inflateInit(&s);
        return s;
    }();
    inflateReset(&strm);
    strm.next_in = const_cast<Bytef*>(comp.data());
    strm.avail_in = static_cast<uInt>(comp.size());
    strm.next_out = out.data();
    strm.avail_out = static_cast<uInt>(out.size());
    const int ret = inflate(&strm, Z_FINISH);
    const std::size_t size = strm.total_out;
    if (ret != Z_STREAM_END) {
        throw std::runtime_error("stock zlib failed");
    }
    return ByteView(out).first(size);
}

ByteView stock_lzma(ByteView comp, Bytes& out) {
    static lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_auto_decoder(&strm, UINT64_MAX, 0) != LZMA_OK) {
        throw std::runtime_error("stock liblzma failed to start");
    }
    strm.next_in = comp.data();
    strm.avail_in = comp.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    const std::size_t size = strm.total_out;
    if (ret != LZMA_STREAM_END) {
        throw std::runtime_error("stock liblzma failed");
    }
    return ByteView(out).first(size);
}

double one_pass(ByteView archive) {
    const auto start = std::chrono::steady_clock::now();
    Bytes scratch(std::size_t{64} << 20);
    OutputBuffer own;
    RecordCutter cutter(archive);
    cutter.take(7);
    while (!cutter.at_end()) {
        const ChunkRecord record = cutter.take_record();
        ByteView chunk;
        switch (record.pattern_id) {
            case 0:
            case 5:
                chunk = record.comp_data;
                break;
            case 3:
            case 7:
                chunk = stock_inflate(record.comp_data, scratch);
                break;
            case 4:
                chunk = stock_lzma(record.comp_data, scratch);
                break;
            default:
                own.shrink_to(0);
                PATTERN_DECODERS[record.pattern_id](record.comp_data, own);
                chunk = own.view();
        }
        if (!std::ranges::equal(chunk_hash_first4(chunk), record.hash_stored)) {
            throw std::runtime_error("check value mismatch");
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace
}  // namespace zuv

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zuv_bench_baselines ARCHIVE\n", stderr);
        return 2;
    }
    try {
        const zuv::Bytes archive = zuv::read_whole_file(argv[1]);
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            best = std::min(best, zuv::one_pass(archive));
        }
        std::printf("%.4f\n", best);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
