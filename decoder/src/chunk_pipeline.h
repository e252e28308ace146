#pragma once

#include "zuv/record_cutter.h"
#include "zuv/zuv.h"

namespace zuv {

// Decodes and checks every record left in `cutter`, on options.threads
// threads, and returns the restored file. Whatever the thread count, the run
// is observably that of one thread: records are logged and joined in order,
// and the first failing record in record order ends the run with its error,
// with no record after it logged.
RestoredFile decode_chunks(RecordCutter& cutter, const LogSink& log, const DecodeOptions& options);

}  // namespace zuv
