// The layout loader: parses a layout file, checks it, builds the tree through the registered
// readers, then binds the callbacks the layout names to the handlers the root hands out.
#include "engine/layout_loader.h"

#include <vector>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "layout_build.h"

namespace engine {

namespace {

// Turns layout JSON into a node tree in two passes: readers make the nodes while callback names
// collect in the current Build, then the names are resolved against the finished root. Readers are
// not handed that Build; the detail functions find it on top of a process-wide stack, which has no
// lock, so loads must not overlap across threads. The first problem recorded in it makes the load
// return null.
constexpr const char* kTag = "LayoutLoader";
constexpr const char* kExtension = ".layout.json";

NodeReader& defaultReader() {
    static NodeReader reader;
    return reader;
}

struct PendingCallbacks {
    Node* node;
    std::string touch;
    std::string click;
    std::string event;
};

// One load under way. Loads may nest (a reader that loads another layout), so they form a stack.
struct Build {
    const LayoutLoader* loader;
    std::vector<PendingCallbacks> pending;
    std::string error;  // the first problem; the load fails when set
};

// Points at Build objects in loadLayoutFromString's own frames, so each is popped before its frame
// returns.
std::vector<Build*>& buildStack() {
    static std::vector<Build*> stack;
    return stack;
}

// Asks the root for each noted handler by its exact name. Only buttons fire touch and click
// callbacks; event callbacks are looked up (the root may expect the question) but nothing fires
// them.
void bindCallbacks(Node* root, const std::vector<PendingCallbacks>& pending) {
    // A root without CallbackLookup is allowed: its layout loads with no callback bound.
    auto* lookup = dynamic_cast<CallbackLookup*>(root);
    if (lookup == nullptr) return;
    for (const PendingCallbacks& entry : pending) {
        auto* button = dynamic_cast<Button*>(entry.node);
        if (!entry.touch.empty()) {
            TouchCallback touch = lookup->onLocateTouchCallback(entry.touch);
            // A handler the root does not supply, or a node that is no button, is passed over
            // without a message.
            if (touch && button != nullptr) button->addTouchListener(std::move(touch));
        }
        if (!entry.click.empty()) {
            ClickCallback click = lookup->onLocateClickCallback(entry.click);
            if (click && button != nullptr) button->addClickListener(std::move(click));
        }
        if (!entry.event.empty()) {
            EventCallback event = lookup->onLocateEventCallback(entry.event);
            static_cast<void>(event);
        }
    }
}

}  // namespace

struct LayoutLoader::Impl {
    std::map<std::string, ReaderFactory> readers;
};

LayoutLoader::LayoutLoader() : impl_(std::make_unique<Impl>()) {
    for (const char* type : {"Node", "Sprite", "Text", "Button", "ColorLayer"}) {
        // The key is the full reader name: "Sprite" is stored as "SpriteReader", the form
        // buildLayoutNode looks up.
        impl_->readers[std::string(type) + "Reader"] = [] { return &defaultReader(); };
    }
}

LayoutLoader::~LayoutLoader() = default;

LayoutLoader* LayoutLoader::getInstance() {
    static LayoutLoader loader;
    return &loader;
}

void LayoutLoader::registerReader(const std::string& readerName, ReaderFactory factory) {
    // getReader calls a factory without testing it, so an empty one must be refused here.
    if (!factory) {
        logError(kTag, "cannot register an empty reader factory as '" + readerName + "'");
        return;
    }
    // A second registration under the same name replaces the first, built-in readers included.
    impl_->readers[readerName] = std::move(factory);
}

bool LayoutLoader::hasReader(const std::string& readerName) const {
    return impl_->readers.count(readerName) != 0;
}

NodeReader* LayoutLoader::getReader(const std::string& readerName) const {
    const auto factory = impl_->readers.find(readerName);
    return factory == impl_->readers.end() ? nullptr : factory->second();
}

Node* LayoutLoader::loadLayout(const std::string& baseName) {
    const std::string file = baseName.ends_with(kExtension) ? baseName : baseName + kExtension;
    const std::optional<std::string> text = FileUtils::getInstance()->readText(file);
    if (!text) {
        logError(kTag, "layout '" + file + "' not found in the resource search path");
        return nullptr;
    }
    return loadLayoutFromString(*text, file);
}

Node* LayoutLoader::loadLayoutFromString(const std::string& json, const std::string& sourceName) {
    auto fail = [&sourceName](const std::string& problem) -> Node* {
        logError(kTag, "layout '" + sourceName + "' not loaded: " + problem);
        return nullptr;
    };
    // Parse errors give a discarded value instead of an exception. The records built below point
    // into this document, so it must outlive the build.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded()) return fail("not valid JSON");
    const std::string problem = detail::checkLayoutDocument(
        document, [this](const std::string& reader) { return hasReader(reader); });
    if (!problem.empty()) return fail(problem);

    Build build{this, {}, {}};
    buildStack().push_back(&build);
    // Indexing a const object by a missing key is undefined; checkLayoutDocument has already
    // proved that "root" exists.
    const LayoutRecord::Data rootData{&document["root"], "root"};
    Node* root = detail::buildLayoutNode(LayoutRecord(rootData));
    buildStack().pop_back();
    if (!build.error.empty()) return fail(build.error);
    if (root == nullptr) return fail("the root reader made no node");
    bindCallbacks(root, build.pending);
    return root;
}

namespace detail {

Node* buildLayoutNode(const LayoutRecord& record) {
    // A reader used outside a load builds children with the process-wide registry.
    Build standalone{nullptr, {}, {}};
    Build* build = buildStack().empty() ? &standalone : buildStack().back();
    if (build->loader == nullptr) build->loader = LayoutLoader::getInstance();
    // Once a problem is recorded, later records are not built, which keeps the first message.
    if (!build->error.empty()) return nullptr;

    const std::string customClass = record.customClass();
    // customClass wins over type: type "Button" with customClass "Menu" asks for "MenuReader", and
    // without it for "ButtonReader".
    const std::string readerName = (customClass.empty() ? record.type() : customClass) + "Reader";
    NodeReader* reader = build->loader->getReader(readerName);
    Node* node = reader != nullptr ? reader->createNodeWithRecord(record) : nullptr;
    // If root/children[2] failed and its parent's reader then returns null, the error already set
    // keeps the deeper path.
    if (node == nullptr && build->error.empty()) {
        build->error = record.data().path + ": reader \"" + readerName + "\" made no node";
    }
    // Outside a load no caller reads the Build's error, so it is logged here.
    if (build == &standalone && !standalone.error.empty()) logError(kTag, standalone.error);
    return build->error.empty() ? node : nullptr;
}

void noteLayoutCallbacks(Node* node, const LayoutRecord& record) {
    if (buildStack().empty()) return;
    PendingCallbacks entry{node, record.string("touchCallback"), record.string("clickCallback"),
                           record.string("eventCallback")};
    if (entry.touch.empty() && entry.click.empty() && entry.event.empty()) return;
    // The innermost load gets the entry, so a nested layout's names are resolved against its own
    // root.
    buildStack().back()->pending.push_back(std::move(entry));
}

}  // namespace detail
}  // namespace engine
