#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "services/theme_store.h"
#include "services/theme_store/store_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = services::theme_store;
using namespace store_fixture;

template <class T>
std::optional<error::CommandError> failure_of(const error::Result<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// The lock file is opened inside the library; a link planted under its name must not lead the
// writer to create or lock a file elsewhere.
TEST(WriterLock, LockFileThatIsASymlinkStopsTheWriterBeforeAnythingIsWritten) {
  test_support::TempDir temp;
  const auto library = temp.path() / "themes";
  const std::string id = "local-0123456789ab";
  const auto art = png(8, 8);
  const struct {
    const char* label;
    std::function<std::optional<error::CommandError>()> write;
  } writers[] = {
      {"install",
       [&] {
         return failure_of(
             ts::install_verified_theme(temp.path(), web_manifest(id, "W", art), art));
       }},
      {"local save", [&] { return failure_of(ts::save_local_theme(temp.path(), draft(id), art)); }},
  };
  fs::create_directories(library);
  fs::create_symlink(temp.path() / "outside", library / ("." + id + ".lock"));
  for (const auto& w : writers) {
    SCOPED_TRACE(w.label);
    const auto failure = w.write();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "CREATE_THEME_STAGING_FAILED");
    EXPECT_NE(failure->message.find("(os error "), std::string::npos) << failure->message;
    EXPECT_EQ(names(library), std::vector<std::string>{"." + id + ".lock"});
    EXPECT_FALSE(fs::exists(temp.path() / "outside"));
  }
}

}  // namespace
