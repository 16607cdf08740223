// A valid local theme draft for tests to change one member at a time.
#pragma once

#include "domain/local_theme.h"

namespace local_theme_fixture {

inline domain::local_theme::LocalThemeDraft valid() {
  using namespace domain::local_theme;
  LocalThemeDraft d;
  d.id = "local-a1b2c3d4e5f6";
  d.revision = 2;
  d.name = "Evening Tide";
  d.eyebrow = "Studio";
  d.headline = "Quiet water";
  d.description = "A calm blue evening over the harbour.";
  d.focusX = 0.4f;
  d.focusY = 0.6f;
  d.portraitFocusX = 0.5f;
  d.portraitFocusY = 0.3f;
  d.safeArea = LocalSafeArea::Center;
  d.palette = {
      LocalAppearance::Dark, "#7f78dd", "#101218", "#1b1e27", "#F4F5F8", "#9aa0b4", "#2a2f3d"};
  return d;
}

}  // namespace local_theme_fixture
