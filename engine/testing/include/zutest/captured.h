// The standard output of a piece of test code, as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zutest {

// Runs `fn` with the standard output captured; answers the output.
template <class Fn> std::string captured(Fn fn)
{
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

} // namespace zutest
