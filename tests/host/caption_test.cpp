#include "host/caption.h"

#include <gtest/gtest.h>

#include "core/base/command_registry.h"
#include "host/host_module.h"

namespace lomaru::host {
namespace {

TEST(Caption, LuminanceDecidesDarkOrLight) {
  struct Case {
    Rgb colour;
    bool dark;
    Rgb text;
  };
  const Case cases[] = {
      {{26, 26, 26}, true, {248, 245, 238}},
      {{247, 246, 240}, false, {22, 22, 22}},
      {{128, 128, 128}, false, {22, 22, 22}},  // L = 128 is not below 128
      {{127, 128, 128}, true, {248, 245, 238}},
  };
  for (const auto& c : cases) {
    const auto colours = caption_for(c.colour);
    EXPECT_EQ(colours.dark, c.dark) << int(c.colour.red);
    EXPECT_EQ(colours.text, c.text) << int(c.colour.red);
    EXPECT_EQ(colours.caption, c.colour);
    EXPECT_EQ(colours.border, c.colour);
  }
}

class RecordingWindow final : public Window {
 public:
  void run_on_main(std::function<void()> work) override { work(); }
  void apply_caption(const CaptionColors& c) override { applied.push_back(c); }
  std::optional<WindowControlsRect> controls_rect() const override { return std::nullopt; }
  void bring_to_front() override {}
  std::vector<CaptionColors> applied;
};

TEST(Caption, OutOfRangeChannelIsRejectedWithoutTouchingTheWindow) {
  CommandRegistry registry;
  EventHub events;
  CaptionState state;
  RecordingWindow window;
  HostModule(events, &window, state).register_commands(registry);

  EXPECT_FALSE(registry.invoke("set_title_bar_color", {{"red", 256}, {"green", 0}, {"blue", 0}}));
  EXPECT_FALSE(registry.invoke("set_title_bar_color", {{"red", 0}, {"green", 0}}));
  EXPECT_TRUE(window.applied.empty());

  auto ok = registry.invoke("set_title_bar_color", {{"red", 26}, {"green", 26}, {"blue", 26}});
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok.value().is_null());
  ASSERT_EQ(window.applied.size(), 1u);
  EXPECT_TRUE(window.applied[0].dark);

  auto controls = registry.invoke("window_controls", Json::object());
  ASSERT_TRUE(controls);
  EXPECT_TRUE(controls.value().is_null());
}

}  // namespace
}  // namespace lomaru::host
