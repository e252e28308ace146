/*
 * Passes on one record's bytes, held whole or decoded while being written.
 */
#include "destination.h"

namespace zuv {

void Destination::hand_on(const RecordOutput& record) {
    // When large is set, chunk is ignored.
    if (record.large != nullptr) {
        record.large->write();
    } else if (!record.chunk.empty()) {
        write(record.chunk);
    }
}

}  // namespace zuv
