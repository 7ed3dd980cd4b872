// Tests run once per kernel of the build: a kernel this CPU cannot run
// shows as skipped, with its name, never silently absent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernels/kernel.h"

class EveryKernel : public testing::TestWithParam<kernel_info> {
protected:
    void SetUp() override {
        if (!kernel_supported(GetParam())) GTEST_SKIP() << "this CPU cannot run the " << GetParam().name << " kernel";
    }
    const kernel_info& kernel() const { return GetParam(); }
};

// How a test's name shows its kernel.
inline void PrintTo(const kernel_info& k, std::ostream* out) { *out << k.name; }
inline std::string kernel_name(const testing::TestParamInfo<kernel_info>& p) { return p.param.name; }

// Instantiates the TEST_Ps of fixture (a class derived from EveryKernel)
// once per kernel.
#define FOR_EVERY_KERNEL(fixture) \
    INSTANTIATE_TEST_SUITE_P(Kernels, fixture, testing::ValuesIn(all_kernels()), kernel_name)
