// The one way a decoder says "not in this batch".
//
// Who throws it: only a decoding into a batch's buffer, when the chunk
// could go on only with what the committing thread has for a large chunk:
// a sink to drain a full window into, or memory for a buffer that cannot
// grow (DecodeBuffer, without a sink), or the right to wait for memory
// other threads hold (an LZMA stream, on a thread that may not wait). Who
// catches it: the record job (run/record_job.cpp), which then leaves the
// chunk to the committing thread. It is not an Error and never reaches the
// user; a large chunk's decoding never throws it.
#pragma once

namespace zuv {

struct DeferToCommitter {};

}  // namespace zuv
