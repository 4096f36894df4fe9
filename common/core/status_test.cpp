#include "common/core/status.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

TEST(StatusTest, AFileErrorKeepsItsReasonApartFromItsMessage) {
  const Status file = Status::FileError("Cannot read file", "./a b.log", "Input/output error");
  EXPECT_EQ(file.kind(), Status::Kind::kIoError);
  EXPECT_EQ(file.message(), "Cannot read file ./a b.log: Input/output error");
  EXPECT_EQ(file.reason(), "Input/output error");

  // A reason with a colon of its own is given whole, not cut at the colon.
  const Status colon = Status::FileError("Cannot open file", "x.ini", "not an INI text: (x)");
  EXPECT_EQ(colon.reason(), "not an INI text: (x)");

  // Without a file, the message is the reason.
  EXPECT_EQ(Status::IoError("No space left on device").reason(), "No space left on device");
  EXPECT_TRUE(Status::Ok().reason().empty());
}

TEST(StatusOrTest, HoldsAValueOrTheStatusWithoutOne) {
  const StatusOr<std::string> value = std::string("monitor.ini");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, "monitor.ini");
  EXPECT_EQ(value->size(), 11u);

  const StatusOr<std::string> error = Status::NotFound("Cannot open file x: No such file");
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.status().kind(), Status::Kind::kNotFound);
  EXPECT_EQ(error.status().message(), "Cannot open file x: No such file");
}

}  // namespace
}  // namespace common
