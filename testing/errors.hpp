#pragma once
// Catching the system's fatal error in a test.

#include <gtest/gtest.h>

#include "platform/error.hpp"

namespace testing_support {

// Runs f, which must throw platform::Error, and returns the error.
template <typename F>
platform::Error error_of(F f) {
  try {
    f();
  } catch (const platform::Error& error) {
    return error;
  }
  ADD_FAILURE() << "no platform::Error thrown";
  return platform::Error(platform::ErrorCode::illegal_function_call);
}

}  // namespace testing_support
