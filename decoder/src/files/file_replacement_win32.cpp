// Replacing the output on Windows.
//
// The bytes go to a temporary file ".zuv-restore-<random>.tmp" in the
// target's folder, removed unless the run succeeds (a killed run can leave
// it). At commit it is flushed, given the archive's zone of origin, and put
// in the target's place: by ReplaceFileW over an existing file, which keeps
// the old file's attributes and security, and by MoveFileExW otherwise.
// Another program that holds the target open is waited for a moment, then
// named as the reason.
//
// - Every path goes to the wide-character calls in its full, normalised
//   form, "\\?\"-prefixed when long (see win32::file_path).
// - A symbolic link at the target is followed when it leads to a file; that
//   file is replaced. A link that leads nowhere is itself replaced by the
//   file, as it cannot be opened to learn where it points.
// - A hard-linked target: its other names keep the old content, as the new
//   file takes only the target's name.
// - A device (NUL, CON) or a pipe is written directly, through the handle
//   opened when the run begins.
// - A read-only file, or one this user may not write, is refused.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "files/file_replacement.h"
#include "files/native_file.h"
#include "files/platform_error.h"
#include "files/win32_file.h"
#include "files/windows_rules.h"

namespace zuv {
namespace fs = std::filesystem;

namespace {

namespace rules = windows_rules;

constexpr const wchar_t* ZONE_STREAM = L":Zone.Identifier";

void refuse_if_protected(const fs::path& target, DWORD attributes) {
    if (const std::optional<std::errc> reason = rules::refusal_of_existing(attributes)) {
        throw_write_error(target, *reason);
    }
}

std::wstring folder_of(const std::wstring& file) {
    const std::size_t end = file.find_last_of(L'\\');
    return end == std::wstring::npos ? std::wstring(L".") : file.substr(0, end);
}

void write_all(HANDLE file, ByteView bytes, const fs::path& target) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (::WriteFile(file, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), MAX_IO)),
                        &written, nullptr) == 0) {
            throw_write_error(target);
        }
        bytes = bytes.subspan(written);
    }
}

}  // namespace

struct FileReplacement::State {
    fs::path target;           // as given: named in every message
    std::wstring destination;  // the file to replace, links followed
    bool target_exists = false;
    bool direct = false;
    NativeFile file;
    std::wstring temporary;  // the temporary file's name until it is in place
    std::string zone;        // the archive's zone of origin, if any

    // Opens the target for writing without truncating it: whatever refuses
    // that (a read-only file, one the user may not write) refuses the run.
    void inspect_target() {
        NativeFile probe(::CreateFileW(destination.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (probe.valid()) {
            if (::GetFileType(probe.get()) != FILE_TYPE_DISK) {
                direct = true;
                file = std::move(probe);
                return;
            }
            BY_HANDLE_FILE_INFORMATION info{};
            if (::GetFileInformationByHandle(probe.get(), &info) == 0) {
                throw_write_error(target);
            }
            refuse_if_protected(target, info.dwFileAttributes);
            if (std::wstring resolved = win32::final_path(probe.get()); !resolved.empty()) {
                destination = std::move(resolved);
            }
            target_exists = true;
            return;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return;
        }
        // A folder opens only with backup rights: find the real reason.
        const DWORD attributes = ::GetFileAttributesW(destination.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            refuse_if_protected(target, attributes);
            target_exists = true;
        }
        if (error == ERROR_ACCESS_DENIED) {
            throw_write_error(target, std::errc::permission_denied);
        }
        // Held open by another program: putting the file in place waits for
        // it.
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) {
            ::SetLastError(error);
            throw_write_error(target);
        }
    }

    void open_temporary() {
        constexpr int ATTEMPTS = 16;
        const std::wstring folder = folder_of(destination);
        for (int attempt = 1;; ++attempt) {
            const std::string name = temporary_name();
            std::wstring path = rules::extended_length_path(folder + L"\\" +
                                                            std::wstring(name.begin(), name.end()));
            file = NativeFile(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.valid()) {
                temporary = std::move(path);
                return;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS || attempt == ATTEMPTS) {
                throw_write_error(target);
            }
        }
    }

    // Best effort: a file system without streams (FAT) carries no zone, and
    // Windows itself marks no download there either.
    void write_zone() const {
        if (zone.empty()) {
            return;
        }
        const NativeFile stream(::CreateFileW((temporary + ZONE_STREAM).c_str(), GENERIC_WRITE, 0,
                                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                              nullptr));
        DWORD written = 0;
        if (stream.valid()) {
            ::WriteFile(stream.get(), zone.data(), static_cast<DWORD>(zone.size()), &written,
                        nullptr);
        }
    }

    // One attempt: ERROR_SUCCESS, or why it failed. Whether another program
    // holds the target is found by opening it for deletion first, as a
    // failed ReplaceFileW may leave temporary files of its own behind
    // (wine's does).
    DWORD try_put_in_place() {
        if (!target_exists) {
            return ::MoveFileExW(temporary.c_str(), destination.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
                       ? ERROR_SUCCESS
                       : ::GetLastError();
        }
        DWORD error = ERROR_SUCCESS;
        {
            const NativeFile probe(::CreateFileW(
                destination.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!probe.valid()) {
                error = ::GetLastError();
            }
        }
        if (error == ERROR_SUCCESS &&
            ::ReplaceFileW(destination.c_str(), temporary.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) == 0) {
            error = ::GetLastError();
        }
        if (error == ERROR_FILE_NOT_FOUND) {
            target_exists = false;  // removed meanwhile: a new file
            return try_put_in_place();
        }
        return error;
    }

    void put_in_place() {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const DWORD error = try_put_in_place();
            if (error == ERROR_SUCCESS) {
                return;
            }
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            switch (rules::after_failed_replace(error, target_exists, waited)) {
                case rules::AfterFailedReplace::retry:
                    ::Sleep(static_cast<DWORD>(rules::REPLACE_PAUSE.count()));
                    break;
                case rules::AfterFailedReplace::report_in_use:
                    throw file_error(FileAccess::write, target,
                                     "the file is in use by another program");
                case rules::AfterFailedReplace::report_error:
                    throw file_error(
                        FileAccess::write, target,
                        std::error_code(static_cast<int>(error), std::system_category()));
            }
        }
    }
};

FileReplacement::FileReplacement(const fs::path& target) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = target;
    s.destination = win32::file_path(target);
    s.inspect_target();
    if (!s.direct) {
        s.open_temporary();
    }
}

FileReplacement::~FileReplacement() {
    state_->file.close();
    if (!state_->temporary.empty()) {
        ::DeleteFileW(state_->temporary.c_str());
    }
}

bool FileReplacement::writes_directly() const { return state_->direct; }

void FileReplacement::write(ByteView bytes) {
    write_all(state_->file.get(), bytes, state_->target);
}

void FileReplacement::truncate(std::uint64_t size) {
    const State& s = *state_;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFilePointerEx(s.file.get(), end, nullptr, FILE_BEGIN) == 0 ||
        ::SetEndOfFile(s.file.get()) == 0) {
        throw_write_error(s.target);
    }
}

void FileReplacement::copy_zone_from(const fs::path& archive) {
    constexpr DWORD MOST = DWORD{64} << 10;  // a zone is a few short lines
    std::string& zone = state_->zone;
    zone.clear();
    const std::wstring stream =
        rules::extended_length_path(win32::file_path(archive) + ZONE_STREAM);
    const NativeFile source(::CreateFileW(stream.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD got = 0;
    zone.resize(MOST);
    if (!source.valid() || ::ReadFile(source.get(), zone.data(), MOST, &got, nullptr) == 0) {
        got = 0;  // no zone, or none that can be read: nothing to carry
    }
    zone.resize(got);
}

void FileReplacement::commit() {
    State& s = *state_;
    if (s.direct) {
        if (!s.file.close()) {
            throw_write_error(s.target);
        }
        return;
    }
    if (::FlushFileBuffers(s.file.get()) == 0 || !s.file.close()) {
        throw_write_error(s.target);
    }
    s.write_zone();
    s.put_in_place();
    s.temporary.clear();
}

}  // namespace zuv
