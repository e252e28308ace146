#include "files/output_file.h"

#include <optional>

#include "files/file_replacement.h"
#include "zuv/error.h"

namespace zuv {

struct OutputFile::Impl {
    std::unique_ptr<FileReplacement> file;  // null when it could not be set up
    std::optional<Error> failure;           // the first one
    bool write_failed = false;              // it came from a write or a truncate
    std::uint64_t size = 0;                 // what the run handed over, kept or not

    // `writing`: the step writes or truncates the output.
    template <class Step>
    void attempt(const Step& step, bool writing = false) {
        if (failure) {
            return;
        }
        try {
            step();
        } catch (const Error& error) {
            failure = error;
            write_failed = writing;
        }
    }
};

OutputFile::OutputFile(const std::filesystem::path& target, const std::atomic<bool>* cancel)
    : impl_(std::make_unique<Impl>()) {
    impl_->attempt([&] { impl_->file = std::make_unique<FileReplacement>(target, cancel); });
}

OutputFile::~OutputFile() = default;

bool OutputFile::writes_directly() const { return impl_->file && impl_->file->writes_directly(); }

void OutputFile::write(ByteView bytes) {
    impl_->size += bytes.size();
    impl_->attempt([&] { impl_->file->write(bytes); }, true);
}

void OutputFile::stop_if_write_failed() const {
    if (impl_->write_failed) {
        throw *impl_->failure;
    }
}

std::uint64_t OutputFile::size() const { return impl_->size; }

void OutputFile::truncate(std::uint64_t size) {
    if (size >= impl_->size) {
        return;
    }
    // Into a pipe or a device this fails with the platform's text (bytes
    // written there cannot be taken back), and the run reports it.
    impl_->size = size;
    impl_->attempt([&] { impl_->file->truncate(size); }, true);
}

void OutputFile::copy_zone_from(const std::filesystem::path& archive) {
    impl_->attempt([&] { impl_->file->copy_zone_from(archive); });
}

void OutputFile::commit() {
    if (impl_->failure) {
        throw *impl_->failure;
    }
    impl_->file->commit();
}

}  // namespace zuv
