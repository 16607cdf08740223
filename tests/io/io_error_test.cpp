/*
 * Checks the wordings of io errors: io_error(code) builds a converter that gives the system's
 * message for an error_code, and io_error_with_os_number adds "(os error N)".
 */
#include "io/io_error.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "io/io.h"

namespace {

TEST(IoError, EachWordingKeepsItsText) {
  const std::error_code missing(ENOENT, std::generic_category());
  EXPECT_EQ(io::io_error("READ_THEME_FAILED")(missing),
            error::CommandError("READ_THEME_FAILED", "No such file or directory"));
  EXPECT_EQ(io::io_error_with_os_number("READ_THEME_FAILED", ENOENT),
            error::CommandError("READ_THEME_FAILED", "No such file or directory (os error 2)"));
  // A refused stored file has no number of the system's to show.
  EXPECT_EQ(io::io_error_with_os_number("READ_THEME_FAILED",
                                        make_error_code(io::StoredFileFault::NotRegular)),
            error::CommandError("READ_THEME_FAILED", "Not a regular file"));
}

}  // namespace
