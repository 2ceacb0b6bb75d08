#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace pelto {

// The texts of one window's elements, kept untranslated so that the window can be shown
// again in another language: each element is registered with its design text and a
// setter that shows a text on it.
class TTextRegistry {
  public:
    using TTextSetter = std::function<void(const std::string& Text)>;
    using TTextId = std::size_t;

    // Remembers the element and shows its text in the current language at once.
    TTextId Register(std::string Untranslated, TTextSetter Setter);
    // Gives a registered element another untranslated text and shows it.
    void SetText(TTextId Id, std::string Untranslated);
    // Forgets the element; its setter is not called again.
    void Unregister(TTextId Id);
    // Shows every element's text again in the current language, in registration order.
    void RetranslateAll();

    std::size_t Count() const { return FElements.size(); }

  private:
    struct TElement {
        std::string Untranslated;
        TTextSetter Setter;
    };

    void Show(TTextId Id) const;

    std::map<TTextId, TElement> FElements;
    TTextId FNextId = 1;
};

} // namespace pelto
