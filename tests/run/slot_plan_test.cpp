// A run's slots and threads fit its budget at any core count, with windows
// that keep chunks of a MiB in batches wherever the budget allows.
#include "run/slot_plan.h"

#include <gtest/gtest.h>

#include "files/input_file.h"
#include "run/pipeline.h"
#include "run/window_scan.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

TEST(SlotPlanTest, FitsTheBudgetAtAnyCoreCount) {
    struct Case {
        unsigned threads;
        std::size_t budget;
        std::size_t least_window;  // the plan's window is at least this
        std::size_t needed = 0;    // the window the archive's payloads need
    };
    const Case cases[] = {
        {1, 52 * MIB, DEFAULT_WINDOW},
        {2, 52 * MIB, 2 * MIB},
        {5, 52 * MIB, 2 * MIB},
        {15, 52 * MIB, MIB},
        {64, 52 * MIB, MIB},
        {15, 4 * MIB, 64 << 10},
        {1, 1 * MIB, 64 << 10},
        // Large payloads: fewer threads, with windows that hold them.
        {15, 52 * MIB, 2 * MIB, 2 * MIB},
        {64, 52 * MIB, 4 * MIB, 3 * MIB},
        {15, 52 * MIB, DEFAULT_WINDOW, 64 * MIB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.budget >> 10) +
                     " KiB");
        const SlotPlan plan = plan_slots(c.threads, c.budget, DEFAULT_WINDOW, c.needed);
        EXPECT_LE(plan.threads, c.threads);
        EXPECT_GE(plan.threads, 1U);
        // A slot for each thread to fill and one to commit, two each at most.
        EXPECT_GT(plan.slots, plan.threads);
        EXPECT_LE(plan.slots, 2 * std::size_t{std::max(plan.threads, 1U)});
        EXPECT_GE(plan.window, c.least_window);
        EXPECT_LE(plan.window, DEFAULT_WINDOW);
        // The threads' own windows' worth beside the slots.
        EXPECT_LE(plan.slots * slot_bytes(plan.window) + plan.threads * plan.window,
                  std::max(c.budget, 2 * slot_bytes(64 << 10) + (64 << 10)));
    }
    // Every core of this machine's size is used while the budget allows.
    EXPECT_EQ(plan_slots(15, 52 * MIB, DEFAULT_WINDOW).threads, 15U);
    EXPECT_LT(plan_slots(64, 52 * MIB, DEFAULT_WINDOW).threads, 64U);
}

// The window is read off the payloads of the archive's first records: the
// largest is one a batch takes in.
TEST(SlotPlanTest, TheWindowScanFindsTheLargestPayload) {
    const Bytes big(700'000, 0x41);
    const Bytes archive =
        test::build_archive({test::chunk(0, test::code_like_bytes(300'000)), test::chunk(0, big),
                             test::chunk(3, test::code_like_bytes(5000))});
    const InputFile input(archive);
    EXPECT_EQ(window_for_payloads(input, 7), big.size() * LEFT_IN_ARCHIVE_SHARE);
    EXPECT_EQ(window_for_payloads(input, archive.size()), 0U);
}

}  // namespace
}  // namespace zuv
