#include "host/host_commands.h"

#include "core/base/json_schema.h"
#include "host/sign_in_listener.h"
#include "host/url_opener.h"

namespace lomaru::host {

namespace {
Json rect_json(const std::optional<WindowControlsRect>& rect) {
  if (!rect) return nullptr;
  return {{"x", rect->x}, {"y", rect->y}, {"width", rect->width}, {"height", rect->height}};
}

Json window_controls_rect_schema() {
  return schema::nullable(schema::named(
      "WindowControlsRect", schema::object({{"x", schema::number()},
                                            {"y", schema::number()},
                                            {"width", schema::number()},
                                            {"height", schema::number()}})));
}
}  // namespace

void register_host_commands(CommandRegistry& registry, EventHub& events, Window* window,
                            CaptionState& caption) {
  const Json channel = schema::integer(0, 255);
  registry.add({
      "set_title_bar_color",
      "Colours the window caption to match the page's surface colour.",
      schema::object({{"red", channel}, {"green", channel}, {"blue", channel}}),
      schema::null(),
      [window, &caption](const Json& args) -> Result<Json> {
        const Rgb colour{args["red"].get<uint8_t>(), args["green"].get<uint8_t>(), args["blue"].get<uint8_t>()};
        const CaptionColors colours = caption_for(colour);
        {
          std::lock_guard lock(caption.mutex);
          caption.last = colours;
        }
        // Window failures are ignored: the caption simply stays as it was.
        if (window) window->run_on_main([window, colours] { window->apply_caption(colours); });
        return Json(nullptr);
      },
  });

  registry.add({
      "window_caption_state",
      "The caption the page last asked for (also kept without a window), or null before the first request.",
      schema::object({}),
      schema::nullable(schema::named("WindowCaptionState", schema::object({{"dark", schema::boolean()},
                                                                           {"red", channel},
                                                                           {"green", channel},
                                                                           {"blue", channel}}))),
      [&caption](const Json&) -> Result<Json> {
        std::lock_guard lock(caption.mutex);
        if (!caption.last) return Json(nullptr);
        const CaptionColors& c = *caption.last;
        return Json{{"dark", c.dark}, {"red", c.caption.red}, {"green", c.caption.green}, {"blue", c.caption.blue}};
      },
  });

  registry.add({
      "window_controls",
      "Where the window's own caption buttons sit over the page; null when the system draws them.",
      schema::object({}),
      window_controls_rect_schema(),
      [window](const Json&) -> Result<Json> {
        return rect_json(window ? window->controls_rect() : std::nullopt);
      },
  });

  registry.add({
      "open_url",
      "Opens a web, e-mail or telephone address with the system's default handler.",
      schema::object({{"url", schema::string(8192)}}),
      schema::null(),
      [](const Json& args) -> Result<Json> {
        auto opened = open_external_address(args["url"].get<std::string>());
        if (!opened) return opened.error();
        return Json(nullptr);
      },
  });

  registry.add({
      "start_sign_in_listener",
      "Starts the one-shot loopback listener that completes browser sign-in; returns its port.",
      schema::object({{"doneUrl", schema::string(8192)}}),
      schema::integer(0, 65535),
      [&events, window](const Json& args) -> Result<Json> {
        const std::string done_url = args["doneUrl"].get<std::string>();
        if (!is_acceptable_done_url(done_url)) return Error{"invalid-argument", "Invalid sign-in return page."};
        auto port = start_sign_in_listener(done_url, events, window);
        if (!port) return port.error();
        return Json(port.value());
      },
  });
}

}  // namespace lomaru::host
