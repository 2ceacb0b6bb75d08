#pragma once

#include <string>
#include <vector>

namespace pelto::presenter {

// The menu items of the main window's drawer, top to bottom.
enum class EDrawerItem { Settings, Help, About, Exit };

struct TDrawerItem {
    EDrawerItem Kind;
    std::string Text;

    bool operator==(const TDrawerItem&) const = default;
};

// With a tray the program ends from the tray's menu, and closing the window sends it there;
// without one, Exit is the drawer's last item.
std::vector<TDrawerItem> DrawerItems(bool TrayAvailable);

} // namespace pelto::presenter
