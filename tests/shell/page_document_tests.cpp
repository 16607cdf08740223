// The window's document: whose calls are read, its listeners and how an event reaches them.
#include "shell/page_document.h"

#include <gtest/gtest.h>

namespace {

// reads_calls is false before any commit and then follows only the latest one. An own-page address
// turns it on, and any other address turns it off, including the origin without a trailing slash
// and the empty string.
TEST(PageDocument, ReadsCallsOnlyFromTheCommittedOwnPage) {
  shell::PageDocument document;
  EXPECT_FALSE(document.reads_calls());
  document.committed("kestro://localhost/index.html");
  EXPECT_TRUE(document.reads_calls());
  for (const char* uri : {"https://elsewhere.example/", "kestro://localhost", ""}) {
    document.committed(uri);
    EXPECT_FALSE(document.reads_calls()) << uri;
  }
}

// Ids come from one counter shared by all events: "e" gets 1 and 3, and "other" gets 2. With no
// listeners there is no script. Otherwise a single script fetches the dispatch function, returns
// if the page lacks it, binds the payload once to p and calls d(id,p) for each listener in id
// order.
TEST(PageDocument, AnEventReachesEachOfItsListenersInOneScript) {
  shell::PageDocument document;
  document.committed("kestro://localhost/index.html");
  EXPECT_EQ(document.event_script("e", "1"), std::nullopt);
  EXPECT_EQ(document.listen("e"), 1U);
  EXPECT_EQ(document.listen("other"), 2U);
  EXPECT_EQ(document.listen("e"), 3U);
  EXPECT_EQ(document.event_script("e", R"({"a":[1]})"),
            R"((()=>{const d=window.__KESTRO_SHELL_DISPATCH__;if(!d)return;const p={"a":[1]};)"
            R"(d(1,p);d(3,p);})())");
  // Only the listener's own event removes it.
  document.unlisten("other", 1);
  // With 3 removed, the event reaches only listener 1.
  document.unlisten("e", 3);
  EXPECT_EQ(document.event_script("e", "null"),
            "(()=>{const d=window.__KESTRO_SHELL_DISPATCH__;if(!d)return;const p=null;d(1,p);})()");
}

// A new commit drops the listeners but keeps the counter, so the first listen after it gets 2, not
// 1.
TEST(PageDocument, ANewDocumentStartsWithoutListenersAndIdsAreNotReused) {
  shell::PageDocument document;
  document.committed("kestro://localhost/index.html");
  document.listen("e");
  document.committed("kestro://localhost/index.html");
  EXPECT_EQ(document.event_script("e", "1"), std::nullopt);
  EXPECT_EQ(document.listen("e"), 2U);
}

}  // namespace
