// Read access to one record of a layout file for node readers.
#include "layout_build.h"

namespace engine {

// Reads fields straight from the JSON object a record points to, copying values out without
// changing it. A missing field and one of the wrong type are treated alike: the typed getters
// return the caller's fallback, while has reports mere presence, even of null. The object is
// reached through a plain pointer, so it has to outlive the record.
std::string LayoutRecord::type() const {
    return string("type");
}
std::string LayoutRecord::customClass() const {
    return string("customClass");
}
std::string LayoutRecord::name() const {
    return string("name");
}

std::string LayoutRecord::string(const std::string& field, const std::string& fallback) const {
    const auto value = data_->json->find(field);
    return value != data_->json->end() && value->is_string() ? value->get<std::string>() : fallback;
}

double LayoutRecord::number(const std::string& field, double fallback) const {
    const auto value = data_->json->find(field);
    return value != data_->json->end() && value->is_number() ? value->get<double>() : fallback;
}

bool LayoutRecord::boolean(const std::string& field, bool fallback) const {
    const auto value = data_->json->find(field);
    return value != data_->json->end() && value->is_boolean() ? value->get<bool>() : fallback;
}

bool LayoutRecord::has(const std::string& field) const {
    return data_->json->contains(field);
}

std::vector<double> LayoutRecord::numbers(const std::string& field) const {
    std::vector<double> values;
    const auto value = data_->json->find(field);
    if (value == data_->json->end() || !value->is_array()) return values;
    for (const auto& element : *value) {
        // One non-number empties the whole result, so [1, "a", 3] gives no values rather than two.
        if (!element.is_number()) return {};
        values.push_back(element.get<double>());
    }
    return values;
}

}  // namespace engine
