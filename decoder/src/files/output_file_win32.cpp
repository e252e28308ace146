// The output file on Windows: a file on disk (or none) replaced at commit
// (ReplacedFile), or a device or a pipe written straight into (DirectFile),
// chosen once by open_output_file from what stands at the target.
//
// A file's bytes go to a temporary file ".zuv-restore-<random>.tmp" in the
// target's folder. Where the file system has hard links (NTFS) it is opened
// delete-on-close, so that the system removes it however the process ends;
// at commit the finished file is given the target's name as a second link,
// and closing it removes only the temporary name. Elsewhere (FAT) it is
// renamed into place, and a killed run can leave it behind. Before that it
// is flushed, given the archive's zone of origin, and the attributes,
// creation time and access rules of the file that stood at the target when
// the run began. Another program that holds the target open is waited for a
// moment, then named as the reason.
//
// Another user who may write the folder must not steer the file elsewhere:
// the target's links are followed once, at the start, and the folder they
// lead to is opened then without sharing its deletion, so that it cannot be
// moved away, and the file gets its name relative to that handle. A name
// that holds another file at commit than at the start (a link put in its
// place, a file where there was none) fails the run and replaces nothing.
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
#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoder_limits.h"
#include "files/native_file.h"
#include "files/output_file.h"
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

[[noreturn]] void throw_changed(const fs::path& target) {
    throw file_error(FileAccess::write, target, "the file at this path changed during the run",
                     ErrorKind::changed);
}

// The layout of ntdll's FILE_LINK_INFORMATION and FILE_RENAME_INFORMATION:
// a name for an open file, relative to a folder handle. The Win32 calls give
// no new link to an open file, and wine's SetFileInformationByHandle ignores
// the folder handle of a rename.
struct NameInFolder {
    BOOLEAN replace_if_exists;
    HANDLE root_directory;
    ULONG name_length;  // in bytes
    WCHAR name[1];
};
struct IoStatus {
    LONG_PTR status;
    ULONG_PTR information;
};
enum class NewName : ULONG { rename = 10, link = 11 };  // FILE_INFORMATION_CLASS

// Gives the open `file` the name `name` in `folder`, as its only name or as
// one more: ERROR_SUCCESS or the Win32 error.
DWORD name_in_folder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace,
                     NewName how) {
    using SetInformationFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, ULONG);
    using StatusToError = ULONG(WINAPI*)(LONG);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto set_information = reinterpret_cast<SetInformationFile>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtSetInformationFile")));
    const auto to_error = reinterpret_cast<StatusToError>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    if (set_information == nullptr || to_error == nullptr) {
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    const std::size_t name_bytes = name.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(offsetof(NameInFolder, name) + name_bytes);
    NameInFolder info{static_cast<BOOLEAN>(replace), folder, static_cast<ULONG>(name_bytes), {}};
    std::memcpy(buffer.data(), &info, offsetof(NameInFolder, name));
    std::memcpy(buffer.data() + offsetof(NameInFolder, name), name.data(), name_bytes);
    IoStatus io{};
    const LONG status = set_information(file, &io, buffer.data(), static_cast<ULONG>(buffer.size()),
                                        static_cast<ULONG>(how));
    return status >= 0 ? ERROR_SUCCESS : to_error(status);
}

// NTFS has hard links whether or not the system says so (wine does not).
bool has_hard_links(HANDLE folder) {
    DWORD flags = 0;
    wchar_t system_name[MAX_PATH + 1] = {};
    return ::GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &flags,
                                           system_name, MAX_PATH + 1) != 0 &&
           ((flags & FILE_SUPPORTS_HARD_LINKS) != 0 || std::wstring(system_name) == L"NTFS");
}

// Whether two handles' information names one file; every stream of a file
// is that file.
bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The file that stood at the target when the run began.
struct CheckedFile {
    bool existed = false;
    BY_HANDLE_FILE_INFORMATION info{};
    // Its access rules, when they could be read and it is no link.
    std::unique_ptr<void, decltype(&::LocalFree)> security{nullptr, &::LocalFree};

    [[nodiscard]] bool is(const BY_HANDLE_FILE_INFORMATION& other) const {
        return same_file(other, info);
    }
};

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

// Opens the target for writing without truncating it: whatever refuses
// that (a read-only file, one the user may not write) refuses the run.
// Returns the open handle of a device or a pipe, which is written through
// it; none for a file on disk, or none at all, whose full path, links
// followed, is left in `destination`.
NativeFile inspect_target(const fs::path& target, std::wstring& destination) {
    NativeFile probe(::CreateFileW(destination.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.valid()) {
        if (::GetFileType(probe.get()) != FILE_TYPE_DISK) {
            return probe;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(probe.get(), &info) == 0) {
            throw_write_error(target);
        }
        refuse_if_protected(target, info.dwFileAttributes);
        if (std::wstring resolved = win32::final_path(probe.get()); !resolved.empty()) {
            destination = std::move(resolved);
        }
        return {};
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    // A folder opens only with backup rights: find the real reason.
    const DWORD attributes = ::GetFileAttributesW(destination.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        refuse_if_protected(target, attributes);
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
    return {};
}

void truncate_to(HANDLE file, std::uint64_t size, const fs::path& target) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) == 0 || ::SetEndOfFile(file) == 0) {
        throw_write_error(target);
    }
}

// The zone of origin `archive` carries, if any.
std::string zone_of(const fs::path& archive) {
    constexpr DWORD MOST = DWORD{64} << 10;  // a zone is a few short lines
    std::string zone;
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
    return zone;
}

// A file on disk, or none, replaced at commit by the temporary file the
// bytes went to.
class ReplacedFile final : public Destination {
  public:
    ReplacedFile(const fs::path& target_path, std::wstring destination_path,
                 const OutputFileOptions& options)
        : target(target_path),
          destination(std::move(destination_path)),
          before_commit(options.before_commit) {
        open_folder();
        record_checked();
        open_temporary();
        if (!options.zone_from.empty()) {
            zone = zone_of(options.zone_from);
        }
    }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile() override;

    void commit() override;

  private:
    std::size_t put(ByteView bytes) override {
        write_all(file.get(), bytes, target);
        return bytes.size();
    }
    void take_back(std::uint64_t size) override { truncate_to(file.get(), size, target); }

    fs::path target;           // as given: named in every message
    std::wstring destination;  // the file to replace, links followed
    void (*before_commit)();
    NativeFile folder;  // the destination's folder, opened at the start
    std::wstring name;  // the destination's name in it
    CheckedFile checked;
    bool delete_on_close = false;
    NativeFile file;
    std::wstring temporary;  // the temporary file's name until it is in place
    std::string zone;        // the archive's zone of origin, if any
    bool zone_beside_output = false;

    // Opened without sharing its deletion, the folder cannot be moved or
    // removed while the run holds it.
    void open_folder() {
        // The destination is a full path: its folder ends at the last
        // separator, kept for a drive's root ("C:\\").
        const std::size_t end = destination.find_last_of(L'\\');
        name = destination.substr(end + 1);
        std::wstring folder_path = destination.substr(0, end);
        if (folder_path.ends_with(L':')) {
            folder_path += L'\\';
        }
        folder = NativeFile(::CreateFileW(folder_path.c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder.valid()) {
            throw_write_error(target);
        }
    }

    // What the name holds now, the name itself when it is a link: opened for
    // deletion, so that another program holding it shows.
    [[nodiscard]] NativeFile open_name(DWORD& error) const {
        NativeFile opened(::CreateFileW(
            destination.c_str(), DELETE | FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        error = opened.valid() ? ERROR_SUCCESS : ::GetLastError();
        return opened;
    }

    void record_checked() {
        const NativeFile opened(::CreateFileW(
            destination.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!opened.valid()) {
            if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
                throw_write_error(target);
            }
            return;
        }
        if (::GetFileInformationByHandle(opened.get(), &checked.info) == 0) {
            throw_write_error(target);
        }
        checked.existed = true;
        PSECURITY_DESCRIPTOR security = nullptr;
        if ((checked.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
            ::GetSecurityInfo(opened.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &security) == ERROR_SUCCESS) {
            checked.security.reset(security);
        }
    }

    void open_temporary() {
        delete_on_close = has_hard_links(folder.get());
        const std::wstring folder_path = destination.substr(0, destination.size() - name.size());
        for (int attempt = 1;; ++attempt) {
            const std::string random_name = temporary_name();
            std::wstring path = rules::extended_length_path(
                folder_path + std::wstring(random_name.begin(), random_name.end()));
            file = NativeFile(::CreateFileW(
                path.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                FILE_ATTRIBUTE_NORMAL | (delete_on_close ? FILE_FLAG_DELETE_ON_CLOSE : 0),
                nullptr));
            if (file.valid()) {
                temporary = std::move(path);
                return;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS || attempt == TEMPORARY_NAME_ATTEMPTS) {
                throw_write_error(target);
            }
        }
    }

    // Attributes, creation time and access rules of the file checked at the
    // start, as ReplaceFileW would carry them over. The rules are best
    // effort: a file system without them (FAT) has none to carry.
    void take_checked_metadata() const {
        if (!checked.existed ||
            (checked.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return;
        }
        constexpr DWORD CARRIED = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        FILE_BASIC_INFO basic{};
        basic.CreationTime.LowPart = checked.info.ftCreationTime.dwLowDateTime;
        basic.CreationTime.HighPart = static_cast<LONG>(checked.info.ftCreationTime.dwHighDateTime);
        const DWORD attributes = checked.info.dwFileAttributes & CARRIED;
        basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
        if (::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic) == 0) {
            throw_write_error(target);
        }
        PACL rules_list = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (checked.security &&
            ::GetSecurityDescriptorDacl(checked.security.get(), &present, &rules_list,
                                        &defaulted) != 0 &&
            present != 0 &&
            ::GetSecurityDescriptorControl(checked.security.get(), &control, &revision) != 0) {
            const SECURITY_INFORMATION what =
                DACL_SECURITY_INFORMATION |
                ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION);
            ::SetSecurityInfo(file.get(), SE_FILE_OBJECT, what, nullptr, nullptr, rules_list,
                              nullptr);
        }
    }

    // Best effort: a file system without streams (FAT) carries no zone, and
    // Windows itself marks no download there either. A stream is part of
    // the file, so the zone written on the temporary file is on the output
    // from its first moment. Where the system has no streams but takes the
    // colon into a name (wine), the "stream" is a file of its own beside the
    // temporary one: it goes at once, and the zone is written beside the
    // output once that is in place, where such a system shows it.
    void write_zone() {
        if (zone.empty()) {
            return;
        }
        // Sharing deletion, as the file may be open delete-on-close.
        const NativeFile stream(::CreateFileW((temporary + ZONE_STREAM).c_str(),
                                              GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!stream.valid()) {
            return;
        }
        BY_HANDLE_FILE_INFORMATION stream_info{};
        BY_HANDLE_FILE_INFORMATION file_info{};
        const bool own_stream = ::GetFileInformationByHandle(stream.get(), &stream_info) != 0 &&
                                ::GetFileInformationByHandle(file.get(), &file_info) != 0 &&
                                same_file(stream_info, file_info);
        if (own_stream) {
            write_zone_to(stream.get());
            return;
        }
        FILE_DISPOSITION_INFO remove{TRUE};
        ::SetFileInformationByHandle(stream.get(), FileDispositionInfo, &remove, sizeof remove);
        zone_beside_output = true;
    }

    void write_zone_beside_output() const {
        if (!zone_beside_output) {
            return;
        }
        const NativeFile stream(::CreateFileW(
            rules::extended_length_path(destination + ZONE_STREAM).c_str(), GENERIC_WRITE, 0,
            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (stream.valid()) {
            write_zone_to(stream.get());
        }
    }

    void write_zone_to(HANDLE stream) const {
        DWORD written = 0;
        ::WriteFile(stream, zone.data(), static_cast<DWORD>(zone.size()), &written, nullptr);
    }

    // One attempt: ERROR_SUCCESS, or why it failed. The name must still hold
    // the file checked at the start, or still nothing; another program that
    // holds it shows as its open for deletion fails.
    DWORD try_put_in_place() const {
        DWORD error = ERROR_SUCCESS;
        {
            const NativeFile now = open_name(error);
            BY_HANDLE_FILE_INFORMATION info{};
            if (now.valid() &&
                (!checked.existed || ::GetFileInformationByHandle(now.get(), &info) == 0 ||
                 !checked.is(info))) {
                throw_changed(target);
            }
            if (error == ERROR_FILE_NOT_FOUND) {
                if (checked.existed) {
                    throw_changed(target);
                }
                error = ERROR_SUCCESS;
            }
        }
        if (error != ERROR_SUCCESS) {
            return error;
        }
        error = name_in_folder(file.get(), folder.get(), name, checked.existed,
                               delete_on_close ? NewName::link : NewName::rename);
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            throw_changed(target);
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
            switch (rules::after_failed_replace(error, checked.existed, waited)) {
                case rules::AfterFailedReplace::retry:
                    ::Sleep(static_cast<DWORD>(REPLACE_PAUSE.count()));
                    break;
                case rules::AfterFailedReplace::report_in_use:
                    throw file_error(FileAccess::write, target, rules::IN_USE);
                case rules::AfterFailedReplace::report_error:
                    throw file_error(
                        FileAccess::write, target,
                        std::error_code(static_cast<int>(error), std::system_category()));
            }
        }
    }
};

ReplacedFile::~ReplacedFile() {
    if (!temporary.empty() && file.valid() && !delete_on_close) {
        FILE_DISPOSITION_INFO remove{TRUE};
        ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove);
    }
    file.close();
}

void ReplacedFile::commit() {
    if (before_commit != nullptr) {
        before_commit();
    }
    if (::FlushFileBuffers(file.get()) == 0) {
        throw_write_error(target);
    }
    write_zone();
    take_checked_metadata();
    put_in_place();
    write_zone_beside_output();
    // A delete-on-close file loses only its temporary name here.
    temporary.clear();
    if (!file.close()) {
        throw_write_error(target);
    }
}

// A device (NUL, CON) or a pipe, written through the handle opened when the
// run began. A cancel is seen between writes: the writes of a pipe here are
// not polled.
class DirectFile final : public Destination {
  public:
    DirectFile(const fs::path& target_path, NativeFile opened, const OutputFileOptions& options)
        : target(target_path), file(std::move(opened)), before_commit(options.before_commit) {}

    void commit() override {
        if (before_commit != nullptr) {
            before_commit();
        }
        if (!file.close()) {
            throw_write_error(target);
        }
    }

  private:
    std::size_t put(ByteView bytes) override {
        write_all(file.get(), bytes, target);
        return bytes.size();
    }
    // Bytes in a pipe or a device cannot be taken back: this throws the
    // platform's error.
    void take_back(std::uint64_t size) override { truncate_to(file.get(), size, target); }

    fs::path target;
    NativeFile file;
    void (*before_commit)();
};

}  // namespace

OutputFile open_output_file(const fs::path& target, const OutputFileOptions& options) {
    std::wstring destination = win32::file_path(target);
    NativeFile direct = inspect_target(target, destination);
    if (direct.valid()) {
        return {std::make_unique<DirectFile>(target, std::move(direct), options), true};
    }
    return {std::make_unique<ReplacedFile>(target, std::move(destination), options), false};
}

}  // namespace zuv
