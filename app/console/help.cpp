/*
 * Builds the texts for --help and --version out of string literals, with the system's own
 * paragraph on interruption appended to the help.
 */
#include "help.h"

#include "console.h"
#include "zuv/version.h"

namespace zuv::app {

// The options listed here repeat the FLAGS table in options.cpp, and the statuses repeat the
// constants in exit_status.h; nothing ties them together at compile time, so a change there needs
// the same change here. The parser also takes "/?" and shortened long names, which the text leaves
// out.
std::string help_text() {
    // Adjacent literals join into one before the single + is applied, so the right-hand side has
    // to be a std::string: two pointers, or a literal and a string_view, may not add up. The last
    // literal ends in a line break, which lets interruption_help() start on its own line; its text
    // ends without one, leaving the final break to whoever prints it.
    return "Usage: zuv-restore [OPTION]... ARCHIVE OUTPUT\n"
           "  or:  zuv-restore [OPTION]... ARCHIVE...\n"
           "Restores the file stored in each .zuv ARCHIVE.\n"
           "\n"
           "Given two operands of which the second does not end in \".zuv\", restores\n"
           "ARCHIVE as OUTPUT, with \".exe\" appended when OUTPUT does not end in it; a\n"
           "relative OUTPUT is taken from the working directory. Otherwise every operand\n"
           "is an archive, restored beside it (or into the folder -o names) under its\n"
           "name with \".zuv\" replaced by \".exe\", one after another. ARCHIVE '-' reads\n"
           "standard input. Options may stand before or after the operands; '--' ends\n"
           "them. Prints the run's log lines on standard output.\n"
           "\n"
           "  -t, --test            decode and check every chunk, write nothing\n"
           "  -l, --list            list the records from their headers: number, offset,\n"
           "                        pattern, payload form and size; with -v also decode\n"
           "                        them and add each restored size and check result\n"
           "  -c, --stdout          write the restored bytes to standard output, once\n"
           "                        every chunk has passed its check; the log goes to\n"
           "                        standard error\n"
           "  -o, --output-dir=DIR  restore the archives into DIR\n"
           "  -f, --force           replace an OUTPUT that exists already\n"
           "  -q, --quiet           print only errors\n"
           "  -v, --verbose         with -l, decode and check every record\n"
           "      --threads=N       decode with N threads at most (0, the default: one\n"
           "                        per core the process is given)\n"
           "  -h, --help            print this help and exit\n"
           "  -V, --version         print the version and exit\n"
           "\n"
           "On a terminal a progress line shows on standard error. When standard output\n"
           "is no terminal, \"ERROR:\" lines go to standard error too.\n"
           "\n"
           "Exit status (with several archives, the highest of their statuses):\n"
           "  0  every file was restored (or tested, or listed)\n"
           "  1  an archive is damaged or unsupported, or a file changed during the run\n"
           "  2  wrong usage: nothing was done\n"
           "  3  a file cannot be read or written, a path is refused, or OUTPUT exists\n"
           "     and --force was not given\n"
           "  4  no space is left for OUTPUT (a full disk or a file-size limit)\n"
           "  5  not enough memory\n" +
           std::string(interruption_help());
}

// The macro has to expand to a string literal, since it is joined to its neighbour by the
// compiler.
std::string version_line() { return "zuv-restore " ZUV_VERSION_STRING; }

}  // namespace zuv::app
