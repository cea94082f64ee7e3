#pragma once
// A GTK window holding the menu bar and one web view. Sizes given to it are
// those of the page's area, so the menu bar's height is added for the window.
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <utility>

#include "shell/app_handle.h"

namespace tavlin::shell {

class GtkWindowHandle : public Window {
 public:
  GtkWindowHandle(std::string label, GtkWindow* window, GtkWidget* content);
  ~GtkWindowHandle() override;

  std::string label() const override { return label_; }
  Status minimize() override;
  Status maximize() override;
  Status unmaximize() override;
  Result<bool> is_maximized() const override;
  Result<bool> is_fullscreen() const override;
  Status set_fullscreen(bool on) override;
  Status show() override;
  Status set_focus() override;
  Status set_size(double width, double height) override;
  Status restore_size() override;
  Status center() override;
  Status set_position(double x, double y) override;
  Status set_min_size(std::optional<std::pair<double, double>> size) override;
  Status set_max_size(std::optional<std::pair<double, double>> size) override;

  GtkWindow* gtk() const { return window_; }
  // Width and height the window needs around the page's area (the menu bar).
  std::pair<int, int> chrome_size() const;

 private:
  void apply_geometry();
  Status alive() const;

  std::string label_;
  GtkWindow* window_;   // weak: cleared when the window is destroyed
  GtkWidget* content_;  // the page's area
  GdkWindowState state_ = GdkWindowState(0);
  std::optional<std::pair<double, double>> min_size_, max_size_;
  std::optional<std::pair<int, int>> requested_size_;  // last set_size, until the window follows
  std::optional<std::pair<int, int>> normal_size_;     // the size before the page's first set_size
  std::optional<std::pair<int, int>> normal_position_; // and the position then
  gulong state_handler_ = 0;
};

}  // namespace tavlin::shell
