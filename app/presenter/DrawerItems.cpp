/*
 * Builds the drawer's menu as pairs of kind and translated text, so that an item can be recognised
 * by its Kind whatever the language.
 */
#include "app/presenter/DrawerItems.h"

#include "foundation/Translate.h"

namespace pelto::presenter {

std::vector<TDrawerItem> DrawerItems(bool TrayAvailable) {
    std::vector<TDrawerItem> items = {{EDrawerItem::Settings, Tr("Settings")},
                                      {EDrawerItem::Help, Tr("Help")},
                                      {EDrawerItem::About, Tr("About")}};
    if (!TrayAvailable)
        items.push_back({EDrawerItem::Exit, Tr("Exit")});
    return items;
}

} // namespace pelto::presenter
