#pragma once
// Builds node trees from layout files (format: engine/docs/layout-format.md).
//
// A record whose `customClass` is set is made by the reader registered under customClass +
// "Reader"; other records by the default reader of their `type`. While building, the loader asks
// the root (when it implements CallbackLookup) for each widget's touch, click and event handler by
// exact name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/node.h"

namespace engine {

class LayoutRecord;  // one node of a layout file, as parsed

// TouchCallback (events.h) is the touch handler type.
using ClickCallback = std::function<void(Ref* sender)>;
using EventCallback = std::function<void(Ref* sender, int eventType)>;

// Implemented by a layout's root class to hand out handlers by the names stored in the layout.
// An empty callable means "no handler".
class CallbackLookup {
  public:
    virtual ~CallbackLookup() = default;
    virtual TouchCallback onLocateTouchCallback(const std::string& callbackName) = 0;
    virtual ClickCallback onLocateClickCallback(const std::string& callbackName) = 0;
    virtual EventCallback onLocateEventCallback(const std::string& callbackName) = 0;
};

// Options a reader extracts from a record before the node is made (type-specific settings).
struct LayoutOptions {
    std::string type;
    std::string customClass;
};

class NodeReader {
  public:
    virtual ~NodeReader() = default;
    // Reads the record's type-specific options.
    virtual LayoutOptions createOptions(const LayoutRecord& record);
    // Applies the record's common properties (name, position, anchor, size, scale, rotation, z,
    // visible, opacity, colour) and its type's own (picture, text, button textures) to `node`.
    virtual void setPropsWithRecord(Node* node, const LayoutRecord& record);
    // Makes the node for a record (autoreleased). The default makes a node of the record's type and
    // applies its properties.
    virtual Node* createNodeWithRecord(const LayoutRecord& record);
};

class LayoutRecord {
  public:
    // Read access to the record's fields for readers; the JSON stays private to the loader.
    [[nodiscard]] std::string type() const;
    [[nodiscard]] std::string customClass() const;
    [[nodiscard]] std::string name() const;
    [[nodiscard]] std::string string(const std::string& field,
                                     const std::string& fallback = {}) const;
    [[nodiscard]] double number(const std::string& field, double fallback = 0.0) const;
    [[nodiscard]] bool boolean(const std::string& field, bool fallback = false) const;
    [[nodiscard]] bool has(const std::string& field) const;
    // An array of numbers such as "position"; empty when absent or not all numbers.
    [[nodiscard]] std::vector<double> numbers(const std::string& field) const;
    struct Data;
    explicit LayoutRecord(const Data& data) : data_(&data) {}
    [[nodiscard]] const Data& data() const { return *data_; }

  private:
    const Data* data_;
};

class LayoutLoader {
  public:
    using ReaderFactory = std::function<NodeReader*()>;

    LayoutLoader();
    ~LayoutLoader();
    LayoutLoader(const LayoutLoader&) = delete;
    LayoutLoader& operator=(const LayoutLoader&) = delete;

    // The process-wide loader.
    static LayoutLoader* getInstance();

    // Registers (or replaces) the reader factory under a class-name key such as "GameSceneReader".
    void registerReader(const std::string& readerName, ReaderFactory factory);
    [[nodiscard]] bool hasReader(const std::string& readerName) const;
    // The reader the factory registered under `readerName` hands out, or null.
    [[nodiscard]] NodeReader* getReader(const std::string& readerName) const;
    // Builds the tree of `<baseName>.layout.json` found through the search path. Null (and one log
    // line) when the file is missing or malformed; the root comes back autoreleased.
    Node* loadLayout(const std::string& baseName);
    // Same from JSON text (tests, tools). `sourceName` appears in errors.
    Node* loadLayoutFromString(const std::string& json, const std::string& sourceName);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
