/*
 * Turns the last system error into a thrown Error, saving the code before other calls can change
 * it.
 */
#include "files/standard_output_writer.h"

#include "files/platform_error.h"

namespace zuv {

void throw_standard_output_error() {
    const std::error_code error = last_system_error();
    throw Error(kind_of(FileAccess::write, error),
                "Cannot write to standard output: " + reason_text(error));
}

}  // namespace zuv
