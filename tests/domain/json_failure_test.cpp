/*
 * Checks that a reader error becomes an INVALID_MANIFEST_JSON failure carrying the reader's text
 * unchanged.
 */
#include "domain/json_failure.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonFailure, BecomesInvalidManifestJsonWithTheReadersText) {
  const auto e = domain::json_failure(json::Error{"missing field `name` at line 1 column 2"});
  EXPECT_EQ(e.code, "INVALID_MANIFEST_JSON");
  EXPECT_EQ(e.message, "missing field `name` at line 1 column 2");
}

}  // namespace
