#include "settings/XmlSettings.h"

#include "foundation/AsciiCase.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/Utf8Path.h"
#include "settings/ValueText.h"
#include "settings/platform/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <istream>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace pelto {
namespace {

// Far beyond any real settings file; a larger one is not ours and would only cost memory.
constexpr std::streamsize MaxDocumentSize = std::streamsize{8} * 1024 * 1024;

// Layout is kept: whitespace between elements, comments and the declaration survive a
// load and save.
constexpr unsigned ParseOptions = pugi::parse_full | pugi::parse_ws_pcdata;

// Names that make well-formed elements; anything else would leave a file that no longer
// loads, and with it every other setting.
bool IsXmlName(std::string_view Name) {
    if (Name.empty())
        return false;
    const auto isStart = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
               c >= 0x80;
    };
    if (!isStart(static_cast<unsigned char>(Name.front())))
        return false;
    return std::all_of(Name.begin(), Name.end(), [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return isStart(u) || (u >= '0' && u <= '9') || u == '-' || u == '.';
    });
}

bool ReadAtMost(std::istream& Stream, std::streamsize Limit, std::string& Data) {
    char buffer[64 * 1024];
    while (Stream.read(buffer, sizeof(buffer)) || Stream.gcount() > 0) {
        Data.append(buffer, static_cast<size_t>(Stream.gcount()));
        if (static_cast<std::streamsize>(Data.size()) > Limit)
            return false;
    }
    return !Stream.bad();
}

// The parser has turned the text into UTF-8, and that is how it is written back, so the
// declaration must not name another encoding. The parser finds the encoding by the first
// "en" of the declaration, wherever it stands, so only the attributes XML knows are kept,
// with values in which no such text can hide.
void KeepUtf8Declaration(pugi::xml_node Declaration) {
    const auto sane = [](std::string_view Name, std::string_view Value) {
        if (Name == "version")
            return !Value.empty() && Value.find_first_not_of("0123456789.") == std::string::npos;
        if (Name == "standalone")
            return Value == "yes" || Value == "no";
        return Name == "encoding";
    };
    for (pugi::xml_attribute attribute = Declaration.first_attribute(); attribute;) {
        const pugi::xml_attribute next = attribute.next_attribute();
        if (!sane(attribute.name(), attribute.value()))
            Declaration.remove_attribute(attribute);
        attribute = next;
    }
    if (pugi::xml_attribute encoding = Declaration.attribute("encoding"))
        encoding.set_value("UTF-8");
}

bool IsBlank(pugi::xml_node Node) {
    return Node.type() == pugi::node_pcdata &&
           std::string_view(Node.value()).find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A key added to a file that was read goes on a line of its own, indented as the keys
// before it, so that it never lands on the line of the closing tag; the rest of the file
// keeps its layout.
pugi::xml_node AppendOnItsOwnLine(pugi::xml_node Root, const std::string& Key) {
    pugi::xml_node last = Root.last_child();
    while (last && IsBlank(last))
        last = last.previous_sibling();
    std::string indent = "\n  ";
    if (last && IsBlank(last.previous_sibling())) {
        const std::string_view before = last.previous_sibling().value();
        if (const size_t lineStart = before.rfind('\n'); lineStart != std::string_view::npos)
            indent = std::string(before.substr(lineStart));
    }
    if (!last) { // nothing but blanks: the key on the line below the opening tag
        while (Root.first_child())
            Root.remove_child(Root.first_child());
        Root.append_child(pugi::node_pcdata).set_value(indent.c_str());
        pugi::xml_node element = Root.append_child(Key.c_str());
        Root.append_child(pugi::node_pcdata).set_value("\n");
        return element;
    }
    if (!IsBlank(last.next_sibling()))
        Root.insert_child_after(pugi::node_pcdata, last).set_value("\n");
    Root.insert_child_after(pugi::node_pcdata, last).set_value(indent.c_str());
    return Root.insert_child_after(Key.c_str(), last.next_sibling());
}

} // namespace

TXMLSettings::TXMLSettings(std::string AParentNode) : FParentNode(std::move(AParentNode)) {}

TXMLSettings::~TXMLSettings() = default;

void TXMLSettings::InitEmpty() {
    auto doc = std::make_unique<pugi::xml_document>();
    doc->append_child(FParentNode.c_str());
    FXMLDoc = std::move(doc);
    FIndent = true;
}

bool TXMLSettings::LoadFromStream(std::istream& Stream) {
    FXMLDoc.reset();
    std::string data;
    try {
        if (!ReadAtMost(Stream, MaxDocumentSize, data))
            return false;
        auto doc = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result result =
            doc->load_buffer(data.data(), data.size(), ParseOptions, pugi::encoding_auto);
        if (!result || !doc->child(FParentNode.c_str()))
            return false;
        for (pugi::xml_node node : doc->children())
            if (node.type() == pugi::node_declaration)
                KeepUtf8Declaration(node);
        FXMLDoc = std::move(doc);
        FIndent = false;
        return true;
    } catch (const std::exception& error) {
        WriteLog(Format("Settings not read: %s", error.what()));
        return false;
    }
}

bool TXMLSettings::LoadFromFile(const std::string& FileName) {
    std::ifstream file(PathFromUtf8(FileName), std::ios::binary);
    if (!file)
        throw std::system_error(errno, std::generic_category(), "cannot open " + FileName);
    return LoadFromStream(file);
}

void TXMLSettings::SaveToStream(std::ostream& Stream) const {
    if (!FXMLDoc)
        return;
    if (FIndent) {
        FXMLDoc->save(Stream, "  ", pugi::format_indent | pugi::format_no_declaration,
                      pugi::encoding_utf8);
        return;
    }
    // As read; only the line breaks between the top-level nodes, which the parser does not
    // keep, are put back.
    for (pugi::xml_node node : FXMLDoc->children()) {
        node.print(Stream, "", pugi::format_raw, pugi::encoding_utf8);
        Stream << '\n';
    }
}

bool TXMLSettings::SaveToFile(const std::string& FileName) const {
    std::ostringstream text;
    SaveToStream(text);
    return platform::ReplaceFileContents(FileName, text.str());
}

bool TXMLSettings::KeyExists(std::string_view Key) const {
    if (!FXMLDoc)
        return false;
    return FXMLDoc->child(FParentNode.c_str()).child(std::string(Key).c_str());
}

std::string TXMLSettings::GetString(std::string_view Key) const {
    if (!FXMLDoc)
        return {};
    return FXMLDoc->child(FParentNode.c_str()).child(std::string(Key).c_str()).text().get();
}

int32_t TXMLSettings::GetInteger(std::string_view Key) const {
    return TextToInteger(GetString(Key));
}

double TXMLSettings::GetDouble(std::string_view Key) const {
    return TextToDouble(GetString(Key));
}

bool TXMLSettings::GetBoolean(std::string_view Key) const {
    return TextToBoolean(GetString(Key));
}

void TXMLSettings::SetString(std::string_view Key, std::string_view Value, bool AddIfNotExists) {
    if (!FXMLDoc)
        return;
    const std::string key(Key);
    pugi::xml_node root = FXMLDoc->child(FParentNode.c_str());
    pugi::xml_node element = root.child(key.c_str());
    if (!element) {
        if (!AddIfNotExists || !IsXmlName(Key))
            return;
        element = FIndent ? root.append_child(key.c_str()) : AppendOnItsOwnLine(root, key);
    }
    // Listeners called at once still read the old text; a change of letter case alone
    // is stored but not announced.
    if (!SameTextAscii(element.text().get(), Value))
        Changed(Key);
    if (Value.empty())
        element.remove_child(element.text().data()); // an empty element, not an empty text
    else
        element.text().set(std::string(Value).c_str());
}

void TXMLSettings::SetInteger(std::string_view Key, int32_t Value, bool AddIfNotExists) {
    SetString(Key, IntegerToText(Value), AddIfNotExists);
}

void TXMLSettings::SetDouble(std::string_view Key, double Value, bool AddIfNotExists) {
    SetString(Key, DoubleToText(Value), AddIfNotExists);
}

void TXMLSettings::SetBoolean(std::string_view Key, bool Value, bool AddIfNotExists) {
    SetString(Key, BooleanToText(Value), AddIfNotExists);
}

void TXMLSettings::SetAttribute(std::string_view Key, std::string_view AttributeKey,
                                std::string_view AttributeValue, bool AddIfNotExists) {
    if (!FXMLDoc)
        return;
    pugi::xml_node element = FXMLDoc->child(FParentNode.c_str()).child(std::string(Key).c_str());
    if (!element)
        return;
    const std::string name(AttributeKey);
    pugi::xml_attribute attribute = element.attribute(name.c_str());
    if (!attribute) {
        if (!AddIfNotExists || !IsXmlName(AttributeKey))
            return;
        attribute = element.append_attribute(name.c_str());
    }
    attribute.set_value(std::string(AttributeValue).c_str());
}

void TXMLSettings::Changed(std::string_view Key) {
    const auto found = FEventManager.find(Key);
    if (found == FEventManager.end())
        return;
    // A listener may add or remove listeners while we walk: walk a copy, and skip any
    // that were removed meanwhile, whose objects may be gone.
    const TListeners listeners = found->second;
    for (const TNotifyMethod& listener : listeners) {
        if (FUseNotifyQueue) {
            if (std::find(FNotifyQueue.begin(), FNotifyQueue.end(), listener) == FNotifyQueue.end())
                FNotifyQueue.push_back(listener);
            continue;
        }
        const auto current = FEventManager.find(Key);
        if (current == FEventManager.end() ||
            std::find(current->second.begin(), current->second.end(), listener) ==
                current->second.end())
            continue;
        listener(this);
    }
}

void TXMLSettings::AddListener(std::string_view Key, const TNotifyMethod& OnEvent) {
    auto found = FEventManager.find(Key);
    if (found == FEventManager.end())
        found = FEventManager.emplace(std::string(Key), TListeners{}).first;
    if (std::find(found->second.begin(), found->second.end(), OnEvent) == found->second.end())
        found->second.push_back(OnEvent);
}

void TXMLSettings::RemoveListener(std::string_view Key, const TNotifyMethod& OnEvent) {
    const auto found = FEventManager.find(Key);
    if (found == FEventManager.end())
        return;
    TListeners& listeners = found->second;
    const auto registered = std::find(listeners.begin(), listeners.end(), OnEvent);
    if (registered == listeners.end())
        return;
    listeners.erase(registered);
    std::erase(FNotifyQueue, OnEvent);
    std::erase(FDelivering, OnEvent);
}

void TXMLSettings::BeginUpdate() {
    if (FUseNotifyQueue)
        throw std::logic_error("BeginUpdate already called");
    FUseNotifyQueue = true;
}

void TXMLSettings::EndUpdate() {
    // Listeners run with update mode still on: what they change is queued behind the
    // entries being delivered and dropped with the queue.
    struct TLeave {
        TXMLSettings& Self;
        ~TLeave() {
            Self.FDelivering.clear();
            Self.FNotifyQueue.clear();
            Self.FUseNotifyQueue = false;
        }
    } leave{*this};
    FDelivering = std::move(FNotifyQueue);
    FNotifyQueue.clear();
    while (!FDelivering.empty()) {
        const TNotifyMethod listener = FDelivering.front();
        FDelivering.erase(FDelivering.begin());
        listener(this);
    }
}

} // namespace pelto
