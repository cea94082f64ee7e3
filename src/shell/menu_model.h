#pragma once
// A menu bar described as data: submenus of text items (with ids that reach
// the menu-event handlers), separators and the shell's predefined items.
#include <string>
#include <vector>

namespace tavlin::shell {

enum class PredefinedItem { Undo, Redo, Cut, Copy, Paste, SelectAll, Quit };

struct MenuItem {
  enum class Kind { Text, Separator, Predefined };
  Kind kind = Kind::Text;
  std::string id;     // text items
  std::string label;  // text items
  PredefinedItem predefined = PredefinedItem::Quit;

  static MenuItem text(std::string id, std::string label) {
    return {Kind::Text, std::move(id), std::move(label), PredefinedItem::Quit};
  }
  static MenuItem separator() { return {Kind::Separator, {}, {}, PredefinedItem::Quit}; }
  static MenuItem standard(PredefinedItem p) { return {Kind::Predefined, {}, {}, p}; }
  bool operator==(const MenuItem&) const = default;
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
  bool operator==(const Submenu&) const = default;
};

struct MenuBar {
  std::vector<Submenu> submenus;
  bool operator==(const MenuBar&) const = default;
};

}  // namespace tavlin::shell
