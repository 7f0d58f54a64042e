// SPDX-License-Identifier: MIT
// The rule by which Windows' registry gives an integer, or an error: by the
// value's type and the size of its data.
#include <gtest/gtest.h>

#include "app/position_store.h"

namespace dovetta {
namespace {

// On Windows only a REG_DWORD is an integer; a value of any other type is
// refused by the size of its data.
TEST(PositionStore, OnWindowsTheTypeAndSizeDecideTheError) {
  using T = RegistryType;
  struct Case { RegistryType type; std::size_t bytes; ReadFault expected; };
  const Case cases[] = {
      {T::dword, 4, ReadFault::none},
      {T::sz, 4, ReadFault::invalidDataType},          // "1" and its terminator in UTF-16
      {T::sz, 8, ReadFault::failedToGetData},          // "123"
      {T::binary, 4, ReadFault::invalidDataType},
      {T::binary, 8, ReadFault::failedToGetData},
      {T::qword, 8, ReadFault::failedToGetData},
      {T::expandSz, 2, ReadFault::invalidDataType},
      {T::multiSz, 12, ReadFault::failedToGetData},
      {T::other, 0, ReadFault::invalidDataType},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readIntegerFault(c.type, c.bytes), c.expected) << static_cast<int>(c.type) << ", " << c.bytes;
}

}  // namespace
}  // namespace dovetta
