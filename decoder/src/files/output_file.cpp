#include "files/output_file.h"

#include <optional>

#include "files/file_replacement.h"
#include "zuv/error.h"

namespace zuv {

struct OutputFile::Impl {
    std::unique_ptr<FileReplacement> file;  // null when it could not be set up
    std::optional<Error> failure;           // the first one
    std::uint64_t size = 0;                 // what the run handed over, kept or not

    template <class Step>
    void attempt(const Step& step) {
        if (failure) {
            return;
        }
        try {
            step();
        } catch (const Error& error) {
            failure = error;
        }
    }
};

OutputFile::OutputFile(const std::filesystem::path& target) : impl_(std::make_unique<Impl>()) {
    impl_->attempt([&] { impl_->file = std::make_unique<FileReplacement>(target); });
}

OutputFile::~OutputFile() = default;

bool OutputFile::writes_directly() const { return impl_->file && impl_->file->writes_directly(); }

void OutputFile::write(ByteView bytes) {
    impl_->size += bytes.size();
    impl_->attempt([&] { impl_->file->write(bytes); });
}

std::uint64_t OutputFile::size() const { return impl_->size; }

void OutputFile::truncate(std::uint64_t size) {
    if (size >= impl_->size) {
        return;
    }
    // Into a pipe or a device this fails with the platform's text (bytes
    // written there cannot be taken back), and the run reports it.
    impl_->size = size;
    impl_->attempt([&] { impl_->file->truncate(size); });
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
