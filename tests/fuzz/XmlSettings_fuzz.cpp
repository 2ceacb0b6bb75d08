// libFuzzer target: the fuzz input is a settings file. One that loads gives every value
// without fault and saves to a text that loads again with the same values.
#include "settings/PuSettings.h"
#include "settings/XmlSettings.h"

#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TFuzzStore : public pelto::TXMLSettings {
  public:
    TFuzzStore() : TXMLSettings("PUSETTINGS") {}
    bool LoadText(const std::string& Text) {
        std::istringstream in(Text);
        return LoadFromStream(in);
    }
    std::string Text() const {
        std::ostringstream out;
        SaveToStream(out);
        return out.str();
    }
};

// The element names below the root, as the store sees them.
std::vector<std::string> Keys(const std::string& Text) {
    std::vector<std::string> keys;
    pugi::xml_document doc;
    if (doc.load_buffer(Text.data(), Text.size(), pugi::parse_full | pugi::parse_ws_pcdata))
        for (pugi::xml_node node : doc.child("PUSETTINGS").children())
            if (node.type() == pugi::node_element)
                keys.emplace_back(node.name());
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    TFuzzStore store;
    if (!store.LoadText(text))
        return 0;
    const std::string saved = store.Text();
    std::vector<std::string> keys = Keys(saved);
    keys.insert(keys.end(), {pelto::SettingAppLanguage, pelto::SettingLastVersion,
                             pelto::SettingAutoUpdateApp, ""});
    std::vector<std::string> values;
    for (const std::string& key : keys) {
        values.push_back(store.GetString(key));
        store.GetInteger(key);
        store.GetDouble(key);
        store.GetBoolean(key);
        store.KeyExists(key);
    }
    TFuzzStore again;
    if (!again.LoadText(saved))
        __builtin_trap();
    for (size_t i = 0; i < keys.size(); ++i)
        if (again.GetString(keys[i]) != values[i])
            __builtin_trap();
    if (again.Text() != saved)
        __builtin_trap();
    return 0;
}
