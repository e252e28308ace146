#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <tuple>

#include "console.h"
#include "files/utf8_text.h"
#include "files/win32_file.h"
#include "path_rules.h"

namespace zuv::app {
namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

// Breaks each line, the text's own included, with "\r\n" itself: the
// stream is binary (see below).
bool write_bytes_line(std::FILE* stream, std::string_view text) {
    constexpr std::string_view LINE_BREAK = "\r\n";
    const auto put = [stream](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    };
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        if (!put(text.substr(0, end)) || !put(LINE_BREAK)) {
            return false;
        }
        text.remove_prefix(end + 1);
    }
    return put(text) && put(LINE_BREAK) && std::ferror(stream) == 0;
}

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int utf8_size = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8_size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8_size, wide.data(), size);
    return wide;
}

// Whether the standard handle is a console, learnt once: a line to a console
// goes out at once, in UTF-16. Any other standard stream is made binary, its
// line breaks written as "\r\n" by write_bytes_line: the C runtime's text
// mode hands a buffer on in pieces of about a kilobyte, one write call each,
// and a device such as NUL takes a call slowly. Standard output also gets a
// full buffer before its first write, as a file has: the runtime takes a
// character device for a terminal and would write it a call per line.
// Progress and the end of the run flush it, as they do a file.
bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

bool stdout_is_console() {
    static const bool console = [] {
        const bool is = is_console(STD_OUTPUT_HANDLE);
        if (!is) {
            _setmode(_fileno(stdout), _O_BINARY);
            std::setvbuf(stdout, nullptr, _IOFBF, OUTPUT_BUFFER_SIZE);
        }
        return is;
    }();
    return console;
}

bool stderr_is_console() {
    static const bool console = [] {
        const bool is = is_console(STD_ERROR_HANDLE);
        if (!is) {
            _setmode(_fileno(stderr), _O_BINARY);
        }
        return is;
    }();
    return console;
}

}  // namespace

// argv holds the arguments in the ANSI code page, which loses characters
// outside it; the wide command line has them all.
std::vector<std::string> command_line_arguments(int /*argc*/, char** /*argv*/) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide_args(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; wide_args && i < count; ++i) {
        arguments.push_back(win32::utf8(wide_args.get()[i]));
    }
    return arguments;
}

std::filesystem::path path_argument(std::string_view argument) { return to_fs_path(argument); }

// A file is read by its own name, so that the run treats it as it treats a
// named archive: an OUTPUT that is that file is refused, and the restored
// file gets its Mark of the Web. A pipe has none; the decoder takes
// /dev/stdin, the name POSIX gives standard input, for the handle itself.
std::filesystem::path standard_input_path() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input != nullptr && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_DISK) {
        if (std::wstring name = win32::final_path(input); !name.empty()) {
            return name;
        }
    }
    return "/dev/stdin";
}

bool is_terminal(std::FILE* stream) {
    return stream == stderr ? stderr_is_console() : stdout_is_console();
}

bool standard_input_is_terminal() { return is_console(STD_INPUT_HANDLE); }

std::size_t terminal_columns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(
            GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), &info) == 0) {
        return 0;
    }
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void write_to_terminal(std::FILE* stream, std::string_view text) {
    const std::wstring wide = to_wide(text);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE),
                  wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

std::string_view interruption_help() {
    return "Interrupted (Ctrl+C, Ctrl+Break or the console closed), it cancels the run,\n"
           "leaves OUTPUT as it was and exits with 130 (129 when the console closed);\n"
           "once every chunk has passed, while OUTPUT is put in place, it is too late.";
}

// A console shows UTF-16 text whatever its code page; redirected output gets
// the UTF-8 bytes.
bool write_line(std::FILE* stream, std::string_view text) {
    const bool to_stderr = stream == stderr;
    if (!(to_stderr ? stderr_is_console() : stdout_is_console())) {
        return write_bytes_line(stream, text);
    }
    const std::wstring wide = to_wide(text) + L"\n";
    DWORD written = 0;
    const HANDLE handle = GetStdHandle(to_stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ==
        0) {
        errno = EIO;
        return false;
    }
    return true;
}

namespace {

// The volume and file index of an open file, which name it whatever its path.
std::optional<std::tuple<DWORD, DWORD, DWORD>> file_identity(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (file == INVALID_HANDLE_VALUE || ::GetFileInformationByHandle(file, &info) == 0) {
        return std::nullopt;
    }
    return std::tuple{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

bool is_standard_output(const std::filesystem::path& path) {
    const auto output = file_identity(::GetStdHandle(STD_OUTPUT_HANDLE));
    if (!output) {
        return false;  // a console, or none
    }
    // Opened for no access at all: only to tell which file it is.
    HANDLE named =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const auto identity = file_identity(named);
    if (named != INVALID_HANDLE_VALUE) {
        ::CloseHandle(named);
    }
    return identity == output;
}

bool standard_error_is_standard_output() {
    const auto output = file_identity(::GetStdHandle(STD_OUTPUT_HANDLE));
    return output && output == file_identity(::GetStdHandle(STD_ERROR_HANDLE));
}

}  // namespace zuv::app
