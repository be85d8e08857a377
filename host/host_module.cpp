#include "host/host_module.h"

#include "host/sign_in_listener.h"
#include "host/url_opener.h"

namespace lomaru::host {

namespace {

struct CaptionColour {
  int red = 0;
  int green = 0;
  int blue = 0;
  LOMARU_RECORD(TitleBarColour, field("red", &CaptionColour::red).range(0, 255),
                field("green", &CaptionColour::green).range(0, 255), field("blue", &CaptionColour::blue).range(0, 255))
};

struct CaptionStateView {
  bool dark = true;
  int red = 0;
  int green = 0;
  int blue = 0;
  LOMARU_RECORD(WindowCaptionState, field("dark", &CaptionStateView::dark),
                field("red", &CaptionStateView::red).range(0, 255), field("green", &CaptionStateView::green).range(0, 255),
                field("blue", &CaptionStateView::blue).range(0, 255))
};

struct UrlArgs {
  std::string url;
  LOMARU_RECORD(OpenUrlArgs, field("url", &UrlArgs::url).max_length(8192))
};

struct ListenerArgs {
  std::string done_url;
  LOMARU_RECORD(SignInListenerArgs, field("doneUrl", &ListenerArgs::done_url).max_length(8192))
};

}  // namespace

void HostModule::register_commands(CommandRegistry& commands) {
  commands.declare(kWindowControlsEvent);
  commands.declare(kDesktopSignInEvent);
  Window* window = window_;
  CaptionState& caption = caption_;
  EventHub& events = events_;

  commands.define<CaptionColour, std::nullptr_t>(
      "set_title_bar_color", "Colours the window caption to match the page's surface colour.",
      [window, &caption](const CaptionColour& args) -> Result<std::nullptr_t> {
        const Rgb colour{static_cast<uint8_t>(args.red), static_cast<uint8_t>(args.green), static_cast<uint8_t>(args.blue)};
        const CaptionColors colours = caption_for(colour);
        {
          std::lock_guard lock(caption.mutex);
          caption.last = colours;
        }
        // Window failures are ignored: the caption simply stays as it was.
        if (window) window->run_on_main([window, colours] { window->apply_caption(colours); });
        return nullptr;
      });

  commands.define<Empty, std::optional<CaptionStateView>>(
      "window_caption_state",
      "The caption the page last asked for (also kept without a window), or null before the first request.",
      [&caption](const Empty&) -> Result<std::optional<CaptionStateView>> {
        std::lock_guard lock(caption.mutex);
        if (!caption.last) return std::optional<CaptionStateView>();
        const CaptionColors& c = *caption.last;
        return std::optional<CaptionStateView>(CaptionStateView{c.dark, c.caption.red, c.caption.green, c.caption.blue});
      });

  commands.define<Empty, std::optional<ControlsRect>>(
      "window_controls", "Where the window's own caption buttons sit over the page; null when the system draws them.",
      [window](const Empty&) -> Result<std::optional<ControlsRect>> {
        const auto rect = window ? window->controls_rect() : std::nullopt;
        if (!rect) return std::optional<ControlsRect>();
        return std::optional<ControlsRect>(ControlsRect{rect->x, rect->y, rect->width, rect->height});
      });

  commands.define<UrlArgs, std::nullptr_t>(
      "open_url", "Opens a web, e-mail or telephone address with the system's default handler.",
      [](const UrlArgs& args) -> Result<std::nullptr_t> {
        LOMARU_TRY(open_external_address(args.url));
        return nullptr;
      });

  commands.define<ListenerArgs, int>(
      "start_sign_in_listener", "Starts the one-shot loopback listener that completes browser sign-in; returns its port.",
      [&events, window](const ListenerArgs& args) -> Result<int> {
        if (!is_acceptable_done_url(args.done_url)) return Error{"invalid-argument", "Invalid sign-in return page."};
        LOMARU_TRY_ASSIGN(const uint16_t port, start_sign_in_listener(args.done_url, events, window));
        return static_cast<int>(port);
      });
}

}  // namespace lomaru::host
