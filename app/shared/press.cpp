#include "press.h"

#include <exception>
#include <new>
#include <utility>

#include "path_rules.h"

namespace zuv::app {
namespace {

PressOutcome failure(ErrorKind kind, std::string_view message) {
    return {PressEnd::failed, kind, error_line(message)};
}

}  // namespace

Press::Press(std::string_view typed_in, std::string_view typed_out, PressSetting setting)
    : setting_(std::move(setting)), in_path_(without_quotes(typed_in)) {
    const std::string_view out_text = without_quotes(typed_out);
    const bool standard_input =
        !setting_.standard_input.empty() && in_path_ == setting_.standard_input;
    if (const auto refusal = standard_input ? refusal_of_output(out_text, setting_.outputs)
                                            : path_refusal(in_path_, out_text, setting_.outputs)) {
        refusal_ = PressOutcome{PressEnd::refused, std::nullopt, error_line(*refusal)};
        return;
    }
    out_path_ = full_output_path(with_exe_extension(out_text),
                                 setting_.relative_to_archive ? in_path_ : std::string_view());
}

std::string Press::opening_line() const { return "Saving output to: " + out_path_; }

PressOutcome Press::run(const DecompressFn& decompress, const LogSink& log,
                        const RunHooks& hooks) const {
    // The path conversion throws too, so it is inside the run.
    return outcome_of(
        [&] { decompress(setting_.to_path(in_path_), setting_.to_path(out_path_), log, hooks); },
        "SUCCESS! Saved to:\n" + out_path_);
}

std::string error_line(std::string_view message) { return "ERROR: " + std::string(message); }

PressOutcome outcome_of(const std::function<void()>& run, std::string success) {
    try {
        run();
        return {PressEnd::succeeded, std::nullopt, std::move(success)};
    } catch (const Error& e) {
        return failure(e.kind(), e.what());
    } catch (const std::bad_alloc&) {
        return failure(ErrorKind::memory, OutOfMemoryError().what());
    } catch (const std::exception& e) {
        return failure(ErrorKind::internal, e.what());
    } catch (...) {
        return failure(ErrorKind::internal, "An unexpected error stopped the run.");
    }
}

}  // namespace zuv::app
