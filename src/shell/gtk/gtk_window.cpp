/*
 * Carries out window requests on a GtkWindow that may be destroyed at any time: the weak pointer
 * then clears window_, and alive() turns later requests into errors. Page sizes are converted to
 * window sizes with chrome_size(). GTK follows a resize only later, so requested_size_ stands in
 * for the real size until the next configure event. set_size and restore_size work as a pair
 * around one saved size and position.
 */
#include "shell/gtk/gtk_window.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tavlin::shell {
namespace {

// Rounds halves away from zero: 100.5 becomes 101.
int px(double v) { return int(std::lround(v)); }

}  // namespace

GtkWindowHandle::GtkWindowHandle(std::string label, GtkWindow* window, GtkWidget* content)
    : label_(std::move(label)), window_(window), content_(content) {
  // GTK keeps the address of window_ and the signal handlers keep this, so the handle must stay
  // where it was built.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  state_handler_ = g_signal_connect(
      window_, "window-state-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer self) -> gboolean {
        // The cached state is what is_fullscreen answers from. Returning FALSE lets other handlers
        // see the event.
        static_cast<GtkWindowHandle*>(self)->state_ = e->new_window_state;
        return FALSE;
      }),
      this);
  g_signal_connect(window_, "configure-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventConfigure*, gpointer self) -> gboolean {
                     // The window has reported its geometry, so its real size counts again.
                     static_cast<GtkWindowHandle*>(self)->requested_size_.reset();
                     return FALSE;
                   }),
                   this);
}

GtkWindowHandle::~GtkWindowHandle() {
  // A destroyed window has already cleared the pointer and dropped its handlers. For a living one
  // both must go, or GTK would call into a freed handle.
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
}

Status GtkWindowHandle::alive() const {
  if (!window_) return AppError("the window " + label_ + " was closed");
  return ok_status();
}

// The window's size less the page's: a window of 800x625 with a page of 800x600 gives {0, 25}.
std::pair<int, int> GtkWindowHandle::chrome_size() const {
  if (!window_) return {0, 0};
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  if (content_ && gtk_widget_get_realized(content_)) {
    GtkAllocation a;
    gtk_widget_get_allocation(content_, &a);
    // GTK reports 1x1 for a widget that has had no layout yet, which would make nearly the whole
    // window count as chrome.
    if (a.width > 1 && a.height > 1) return {std::max(0, w - a.width), std::max(0, h - a.height)};
  }
  // Not laid out yet: the widgets above the page at their natural height.
  int nat = 0;
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_))) {
    int min_total = 0, nat_total = 0, min_content = 0, nat_content = 0;
    gtk_widget_get_preferred_height(child, &min_total, &nat_total);
    if (content_) gtk_widget_get_preferred_height(content_, &min_content, &nat_content);
    // The box's natural height less the page's own leaves the menu bar.
    nat = std::max(0, nat_total - nat_content);
  }
  return {0, nat};
}

Status GtkWindowHandle::minimize() {
  if (auto s = alive(); !s) return s;
  gtk_window_iconify(window_);
  return ok_status();
}

Status GtkWindowHandle::maximize() {
  if (auto s = alive(); !s) return s;
  gtk_window_maximize(window_);
  return ok_status();
}

Status GtkWindowHandle::unmaximize() {
  if (auto s = alive(); !s) return s;
  gtk_window_unmaximize(window_);
  return ok_status();
}

Result<bool> GtkWindowHandle::is_maximized() const {
  if (auto s = alive(); !s) return s.error();
  return bool(gtk_window_is_maximized(window_));
}

Result<bool> GtkWindowHandle::is_fullscreen() const {
  if (auto s = alive(); !s) return s.error();
  return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

Status GtkWindowHandle::set_fullscreen(bool on) {
  if (auto s = alive(); !s) return s;
  if (on)
    gtk_window_fullscreen(window_);
  else
    gtk_window_unfullscreen(window_);
  return ok_status();
}

Status GtkWindowHandle::show() {
  if (auto s = alive(); !s) return s;
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_deiconify(window_);
  return ok_status();
}

Status GtkWindowHandle::set_focus() {
  if (auto s = alive(); !s) return s;
  gtk_window_present(window_);
  return ok_status();
}

// With a menu bar 25 high, a page size of 400x300 asks for a window of 400x325.
Status GtkWindowHandle::set_size(double width, double height) {
  if (auto s = alive(); !s) return s;
  const auto [cw, ch] = chrome_size();
  const int w = px(width) + cw, h = px(height) + ch;
  // Only the first call since the last restore saves the size, so several page sizes in a row
  // still lead back to the user's own.
  if (!normal_size_) {
    int nw = 0, nh = 0;
    gtk_window_get_size(window_, &nw, &nh);
    // After a restore to 1000x700, a quick new set_size may still read the old small size from
    // GTK; the request holds the right one.
    if (requested_size_) std::tie(nw, nh) = *requested_size_;  // asked for, not yet followed
    normal_size_ = std::make_pair(nw, nh);
    // The page centres a window it sizes: keep the user's place too.
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    normal_position_ = std::make_pair(x, y);
  }
  gtk_window_resize(window_, std::max(1, w), std::max(1, h));
  requested_size_ = std::make_pair(std::max(1, w), std::max(1, h));
  return ok_status();
}

// Without an earlier set_size there is nothing to do and this succeeds. The saved size is the
// whole window's, so no chrome is added.
Status GtkWindowHandle::restore_size() {
  if (auto s = alive(); !s) return s;
  if (!normal_size_) return ok_status();
  const auto [w, h] = *normal_size_;
  normal_size_.reset();
  gtk_window_resize(window_, std::max(1, w), std::max(1, h));
  requested_size_ = std::make_pair(std::max(1, w), std::max(1, h));
  // A window manager that places windows itself (Wayland) ignores the move.
  if (normal_position_) gtk_window_move(window_, normal_position_->first, normal_position_->second);
  normal_position_.reset();
  return ok_status();
}

Status GtkWindowHandle::center() {
  if (auto s = alive(); !s) return s;
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  // A window not yet realized has no GdkWindow, and some displays name no primary monitor, hence
  // the steps down to the first monitor.
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return AppError("no monitor to centre the window on");
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  int frame_w = 0, frame_h = 0;  // decorations around the client area
  if (gdk) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    // The frame extents include the client area, so the difference is the decorations alone.
    frame_w = std::max(0, frame.width - gdk_window_get_width(gdk));
    frame_h = std::max(0, frame.height - gdk_window_get_height(gdk));
  }
  // Lets a centre right after set_size use the new size.
  if (requested_size_) std::tie(w, h) = *requested_size_;
  // On a work area 1920 wide starting at 0, a window of 800 with 10 of frame goes to (1920 - 810)
  // / 2 = 555.
  gtk_window_move(window_, area.x + (area.width - (w + frame_w)) / 2,
                  area.y + (area.height - (h + frame_h)) / 2);
  return ok_status();
}

Status GtkWindowHandle::set_position(double x, double y) {
  if (auto s = alive(); !s) return s;
  gtk_window_move(window_, px(x), px(y));
  return ok_status();
}

// GTK replaces all hints at once, so both limits are sent together; otherwise setting one would
// drop the other. An empty mask lifts them. Callers check alive() first.
void GtkWindowHandle::apply_geometry() {
  const auto [cw, ch] = chrome_size();
  GdkGeometry g{};
  int mask = 0;
  if (min_size_) {
    g.min_width = px(min_size_->first) + cw;
    g.min_height = px(min_size_->second) + ch;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (max_size_) {
    g.max_width = std::max(1, px(max_size_->first) + cw);
    g.max_height = std::max(1, px(max_size_->second) + ch);
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &g, GdkWindowHints(mask));
}

Status GtkWindowHandle::set_min_size(std::optional<std::pair<double, double>> size) {
  if (auto s = alive(); !s) return s;
  // nullopt removes the limit.
  min_size_ = size;
  apply_geometry();
  return ok_status();
}

Status GtkWindowHandle::set_max_size(std::optional<std::pair<double, double>> size) {
  if (auto s = alive(); !s) return s;
  max_size_ = size;
  apply_geometry();
  return ok_status();
}

}  // namespace tavlin::shell
