// The console restorer run to its end with any arguments, in a folder of
// the test's, its standard input read from a file and its two outputs caught
// in files.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zuv::test {

struct CommandResult {
    int status = -1;  // the exit status, -1 when it did not exit
    std::string out;
    std::string err;
};

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file standard output is caught in: beside `folder`, so that it does
// not show among its names.
inline std::filesystem::path caught_output(const std::filesystem::path& folder) {
    return folder.string() + ".out";
}

// `input` empty: /dev/null. With `append`, standard output is opened to
// append to what caught_output() holds already, as ">>" opens it.
inline CommandResult run_command(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::filesystem::path& folder,
                                 const std::filesystem::path& input = {}, bool append = false) {
    const std::filesystem::path out_path = caught_output(folder);
    const std::filesystem::path err_path = folder.string() + ".err";
    const int out_mode = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string in_path = input.empty() ? "/dev/null" : input.string();
        ::dup2(::open(in_path.c_str(), O_RDONLY), STDIN_FILENO);
        ::dup2(::open(out_path.c_str(), out_mode, 0600), STDOUT_FILENO);
        ::dup2(::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    CommandResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(out_path),
                         file_text(err_path)};
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return result;
}

}  // namespace zuv::test
