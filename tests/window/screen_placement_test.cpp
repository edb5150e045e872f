// Where the window opens over today's screens: a table of screen layouts and
// saved frames.
#include "window/screen_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulon::window {
namespace {

struct Screens final : ScreenLayout {
  explicit Screens(std::vector<QRect> areas) : areas(std::move(areas)) {}
  std::vector<QRect> AvailableAreas() const override { return areas; }
  std::vector<QRect> areas;
};

struct Placement {
  const char* name;
  std::vector<QRect> screens;  // available areas, the primary first
  QRect frame;                 // the saved frame
  QPoint expected;             // where it opens
};

class ScreenPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(ScreenPlacement, TheFrameIsReachableAndKeepsItsSize) {
  const Placement& c = GetParam();
  const Screens screens(c.screens);
  EXPECT_EQ(ReachablePosition(c.frame, screens), c.expected);
}

// The main window's frame (310 × 83 pixels) unless a case needs another.
constexpr int kW = 310, kH = 83;
const QRect kScreen(0, 0, 1280, 1024);
// 1280 × 1024 at twice the scale, as Qt sees it, with a 32-pixel panel on top.
const QRect kScaled(0, 16, 640, 496);

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScreenPlacement,
    ::testing::Values(
        Placement{"InsideStays", {kScreen}, {100, 200, kW, kH}, {100, 200}},
        Placement{"TouchingTheEdgesStays", {kScreen}, {1280 - kW, 1024 - kH, kW, kH}, {1280 - kW, 1024 - kH}},
        Placement{"PartlyOffTheRightMovesIn", {kScreen}, {1100, 200, kW, kH}, {1280 - kW, 200}},
        Placement{"PartlyOffTheBottomRightMovesIn", {kScreen}, {1200, 1000, kW, kH}, {1280 - kW, 1024 - kH}},
        Placement{"PartlyOffTheTopLeftMovesIn", {kScreen}, {-100, -40, kW, kH}, {0, 0}},
        // Saved at 1× on the full screen, opened at 2×: the frame at 969,960
        // overlaps nothing of the 640 × 496 area any more.
        Placement{"SavedAtOneOpenedAtTwoIsCentred", {kScaled}, {969, 960, kW, kH}, {165, 16 + (496 - kH) / 2}},
        Placement{"PartlyOffAtTwoMovesIn", {kScaled}, {500, 480, kW, kH}, {640 - kW, 16 + 496 - kH}},
        Placement{"UnderThePanelMovesDown", {kScaled}, {100, 0, kW, kH}, {100, 16}},
        Placement{"OffEveryScreenIsCentredOnThePrimary", {kScreen}, {-9999, 50000, kW, kH}, {485, 470}},
        // Two monitors side by side: across the seam is wholly shown.
        Placement{"AcrossTwoScreensStays", {kScreen, {1280, 0, 1920, 1080}}, {1200, 300, kW, kH}, {1200, 300}},
        Placement{"OnTheSecondScreenStays", {kScreen, {1280, 0, 1920, 1080}}, {2500, 900, kW, kH}, {2500, 900}},
        // The second screen is gone: centred on the one left.
        Placement{"OnAMonitorThatIsGoneIsCentred", {kScreen}, {2500, 900, kW, kH}, {485, 470}},
        // Across the seam but below the shorter screen: into the screen that
        // shows most of it.
        Placement{"BelowTheShorterScreenMovesIntoTheTaller", {{0, 0, 1280, 800}, {1280, 0, 1920, 1080}},
                  {1200, 760, kW, kH}, {1280, 760}},
        Placement{"BelowTheShorterScreenMovesUpIntoIt", {{0, 0, 1280, 800}, {1280, 0, 1920, 1080}},
                  {1000, 760, kW, kH}, {970, 800 - kH}},
        // The primary screen right of the other, which starts at 0.
        Placement{"CentredOnThePrimaryWhereverItIs", {{1920, 0, 1280, 1024}, {0, 0, 1920, 1080}},
                  {-5000, -5000, kW, kH}, {1920 + 485, 470}},
        // Two screens showing the same picture.
        Placement{"MirroredScreensStay", {kScreen, kScreen}, {100, 100, kW, kH}, {100, 100}},
        Placement{"MirroredScreensMoveIn", {kScreen, kScreen}, {1200, 100, kW, kH}, {1280 - kW, 100}},
        // A frame larger than the screen (a help window on a tiny screen):
        // its top left corner, so that the title bar can be reached.
        Placement{"LargerThanTheScreenGoesToItsCorner", {{0, 0, 640, 480}}, {300, 200, 690, 420}, {0, 200 - 140}},
        Placement{"WiderAndTallerThanTheScreen", {{0, 0, 640, 400}}, {300, 200, 690, 420}, {0, 0}},
        Placement{"NoScreensLeavesIt", {}, {100, 200, kW, kH}, {100, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::window
