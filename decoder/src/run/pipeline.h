// Schedules the records of a run over threads and commits them in order.
#pragma once

#include <cstddef>

#include "decoder_limits.h"
#include "decoders/memory_limit.h"
#include "destination.h"
#include "files/input_file.h"
#include "run/record_reader.h"
#include "run/run_progress.h"
#include "zuv/zuv.h"

namespace zuv {

// Decodes, checks and commits every record from `reader`'s position to the
// end of the archive into `sink`, logging each record's line. `workers`:
// threads beside the committing thread; 0 decodes on the committing thread alone.
// The outcome (bytes, lines, error) never depends on `workers`.
void run_pipeline(const InputFile& archive, RecordReader& reader, Destination& sink,
                  const LogSink& log, RunProgress& progress, MemoryLimit& memory, unsigned workers,
                  std::size_t window = DEFAULT_WINDOW);

}  // namespace zuv
