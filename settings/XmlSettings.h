#pragma once

#include "foundation/Object.h"
#include "settings/NotifyMethod.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace pelto {

// A small key/value store held in an XML document: the root element's children are the
// keys, their texts the values. Listeners per key are told of changes; an update bracket
// collects those notices and delivers each listener once at its end. Used on one thread.
class TXMLSettings : public TObject {
  public:
    explicit TXMLSettings(std::string AParentNode);
    ~TXMLSettings() override;
    TXMLSettings(const TXMLSettings&) = delete;
    TXMLSettings& operator=(const TXMLSettings&) = delete;

    // A new, empty document whose elements are written indented.
    void InitEmpty();
    bool HasDocument() const { return FXMLDoc != nullptr; }

    bool KeyExists(std::string_view Key) const;

    std::string GetString(std::string_view Key) const;
    int32_t GetInteger(std::string_view Key) const;
    double GetDouble(std::string_view Key) const;
    bool GetBoolean(std::string_view Key) const;

    void SetString(std::string_view Key, std::string_view Value, bool AddIfNotExists);
    void SetInteger(std::string_view Key, int32_t Value, bool AddIfNotExists);
    void SetDouble(std::string_view Key, double Value, bool AddIfNotExists);
    void SetBoolean(std::string_view Key, bool Value, bool AddIfNotExists);
    // Only on an existing key; never notifies.
    void SetAttribute(std::string_view Key, std::string_view AttributeKey,
                      std::string_view AttributeValue, bool AddIfNotExists);

    void Changed(std::string_view Key);
    void AddListener(std::string_view Key, const TNotifyMethod& OnEvent);
    void RemoveListener(std::string_view Key, const TNotifyMethod& OnEvent);

    // Brackets do not nest: a second BeginUpdate throws std::logic_error.
    void BeginUpdate();
    void EndUpdate();

  protected:
    // False (and no document) for malformed XML, an oversized stream or another root.
    bool LoadFromStream(std::istream& Stream);
    // Throws std::system_error when the file cannot be opened.
    bool LoadFromFile(const std::string& FileName);
    void SaveToStream(std::ostream& Stream) const;
    // Replaces the file in one rename. Throws std::system_error when the new file cannot be
    // created; false when writing fails, the old file then being untouched.
    bool SaveToFile(const std::string& FileName) const;

  private:
    using TListeners = std::vector<TNotifyMethod>;

    std::unique_ptr<pugi::xml_document> FXMLDoc;
    std::string FParentNode;
    std::map<std::string, TListeners, std::less<>> FEventManager;
    TListeners FNotifyQueue;
    bool FUseNotifyQueue = false;
    // Documents made by InitEmpty are written indented; loaded ones keep their layout.
    bool FIndent = false;
    // The queued listeners still to be called while EndUpdate delivers.
    TListeners FDelivering;
};

} // namespace pelto
