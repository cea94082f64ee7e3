/*
 * Turns a MenuBar into a GMenu and gives the application the actions its items name. The two
 * halves meet only through action names: the model refers to "app.…" and the handlers installed
 * here pass the activation on to the MenuActions callbacks. The actions keep a plain pointer to
 * that MenuActions, so it must outlive them.
 */
#include "shell/gtk/gtk_menu.h"

namespace tavlin::shell {
namespace {

struct Standard {
  PredefinedItem item;
  const char* action;  // in the "app" group
  const char* label;
  const char* accel;
};

// Both the installed actions and the menu entries are made from these rows, which keeps name,
// label and shortcut in step.
constexpr Standard kStandard[] = {
    {PredefinedItem::Undo, "undo", "Undo", "<Primary>z"},
    {PredefinedItem::Redo, "redo", "Redo", "<Primary><Shift>z"},
    {PredefinedItem::Cut, "cut", "Cut", "<Primary>x"},
    {PredefinedItem::Copy, "copy", "Copy", "<Primary>c"},
    {PredefinedItem::Paste, "paste", "Paste", "<Primary>v"},
    {PredefinedItem::SelectAll, "select-all", "Select All", "<Primary>a"},
    {PredefinedItem::Quit, "quit", "Quit", "<Primary>q"},
};

const Standard& standard(PredefinedItem item) {
  for (const auto& s : kStandard)
    if (s.item == item) return s;
  // An item without a row is shown as the first one, Undo, so a new PredefinedItem needs a row
  // here.
  return kStandard[0];
}

}  // namespace

void install_menu_actions(GtkApplication* app, MenuActions* actions) {
  GActionMap* map = G_ACTION_MAP(app);
  // The menu may be set again and again; the first call's actions, and the pointer they hold, stay
  // in place.
  if (g_action_map_lookup_action(map, "menu-event")) return;
  GSimpleAction* item = g_simple_action_new("menu-event", G_VARIANT_TYPE_STRING);
  g_signal_connect(item, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* id, gpointer data) {
                     auto* a = static_cast<MenuActions*>(data);
                     // The callback is looked up at activation, so it may be set or replaced after
                     // the actions are installed.
                     if (a->on_item) a->on_item(g_variant_get_string(id, nullptr));
                   }),
                   actions);
  g_action_map_add_action(map, G_ACTION(item));
  // The action map holds its own reference.
  g_object_unref(item);
  for (const auto& s : kStandard) {
    GSimpleAction* a = g_simple_action_new(s.action, nullptr);
    // Stored plus one, because object data of 0 reads the same as no data: an item of value 0 is
    // kept as 1 and comes back as 1 - 1 = 0.
    g_object_set_data(G_OBJECT(a), "tavlin-item", GINT_TO_POINTER(int(s.item) + 1));
    g_signal_connect(a, "activate", G_CALLBACK(+[](GSimpleAction* self, GVariant*, gpointer data) {
                       auto* acts = static_cast<MenuActions*>(data);
                       const int which = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(self), "tavlin-item")) - 1;
                       if (acts->on_predefined) acts->on_predefined(PredefinedItem(which));
                     }),
                     actions);
    g_action_map_add_action(map, G_ACTION(a));
    g_object_unref(a);
    const std::string name = std::string("app.") + s.action;
    const char* accels[] = {s.accel, nullptr};
    gtk_application_set_accels_for_action(app, name.c_str(), accels);
  }
}

GMenuModel* build_menu_model(const MenuBar& bar) {
  GMenu* menubar = g_menu_new();
  for (const Submenu& sub : bar.submenus) {
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    // Empty sections are dropped, so leading, trailing or doubled separators leave no gap: A,
    // separator, separator, B gives the sections [A] and [B].
    auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const MenuItem& item : sub.items) {
      switch (item.kind) {
        case MenuItem::Kind::Separator:
          close_section();
          break;
        case MenuItem::Kind::Text: {
          GMenuItem* mi = g_menu_item_new(item.label.c_str(), nullptr);
          // The id travels as the action's string target, so it needs no escaping as it would
          // inside a detailed action name. The menu item takes over the floating variant.
          g_menu_item_set_action_and_target_value(mi, "app.menu-event",
                                                  g_variant_new_string(item.id.c_str()));
          g_menu_append_item(section, mi);
          g_object_unref(mi);
          break;
        }
        case MenuItem::Kind::Predefined: {
          const Standard& s = standard(item.predefined);
          const std::string action = std::string("app.") + s.action;
          g_menu_append(section, s.label, action.c_str());
          break;
        }
      }
    }
    // Adds the items after the last separator; the fresh empty section it leaves behind is
    // released next.
    close_section();
    g_object_unref(section);
    g_menu_append_submenu(menubar, sub.title.c_str(), G_MENU_MODEL(menu));
    g_object_unref(menu);
  }
  return G_MENU_MODEL(menubar);
}

}  // namespace tavlin::shell
