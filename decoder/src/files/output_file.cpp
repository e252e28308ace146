#include "files/output_file.h"

#include <exception>

#include "files/file_replacement.h"
#include "zuv/error.h"

namespace zuv {

struct OutputFile::Impl {
    std::unique_ptr<FileReplacement> file;  // null when it could not be set up
    std::exception_ptr failure;             // the first one, as thrown (a cancel stays one)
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
        } catch (const Error&) {
            failure = std::current_exception();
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
        std::rethrow_exception(impl_->failure);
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
        std::rethrow_exception(impl_->failure);
    }
    impl_->file->commit();
}

}  // namespace zuv
