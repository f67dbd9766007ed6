#pragma once
// Mix-in for screens whose text widgets show localized captions.
//
// A screen lists its parent nodes (direct children of its root) and, per parent, the names of the
// text widgets under it; each widget's name is also its text identifier. showLocalizedTexts writes
// every text in the device language and gives it the theme's font. The lists grow with each fill,
// so a screen calls showLocalizedTexts once per creation.
#include <string>
#include <vector>

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace gui {

class LocalizationManager {
  public:
    virtual ~LocalizationManager() = default;

    // Stores `root`, fills the parent list, then the widget lists, then updates each parent's
    // widgets.
    void showLocalizedTexts(engine::Node* root);
    // The widgets named in `identifiers` under the root's child `parentName`. A missing parent,
    // a missing widget or one that is not a text widget is logged and skipped.
    void updateNode(const std::string& parentName, const std::vector<std::string>& identifiers);
    // The text for `identifier`, in the font of the current theme (any other theme value keeps the
    // widget's font).
    void updateText(engine::Text* text, const std::string& identifier);

  protected:
    virtual void initTxtNodeIds() {}
    virtual void initTxtParentNodeIds() {}

    std::vector<std::string> txtParentNodeIds;
    std::vector<std::vector<std::string>> txtNodeIds;
    engine::Node* rootNode = nullptr;
};

}  // namespace gui
