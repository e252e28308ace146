// The one way a decoder says "not on this thread".
//
// Who throws it: only a decoding that runs on a worker, into a batch's
// buffer, when the chunk could go on only with what the committing thread
// has: a stream to hand a full window to (DecodeBuffer, without one) or the
// right to wait for memory other threads hold (an LZMA pass, on a thread
// that may not wait). Who catches it: the pipeline, which then leaves the
// chunk to the committing thread. It is not an Error and never reaches the
// user; the committing thread's own decoding never throws it.
#pragma once

namespace zuv {

struct DeferToCommitter {};

}  // namespace zuv
