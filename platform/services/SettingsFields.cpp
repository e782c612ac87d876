/*
 * Reads typed fields out of one JSON object and gathers faults as texts instead of throwing.
 * Section finds the object in a parsed document, a SettingsFields wraps it, and Child wraps an
 * object nested in it; parent and child add to the same fault list, owned by the caller. The
 * readers share one rule: an absent field changes nothing, a bad one adds a fault and keeps the
 * old value, and only a good one is written. The wrappers hold pointers into the document and to
 * the fault list, so both must outlive them.
 */
#include "platform/services/SettingsFields.hpp"

#include "platform/core/Log.hpp"

#include <cmath>
#include <cstdio>

namespace rf {

// A null object stands for an absent section, and every read from it does nothing. A value of the
// wrong type is reported once here and then treated as absent, so its fields add no further
// faults.
SettingsFields::SettingsFields(const Json* object, std::string_view fileName, std::string path,
                               std::vector<std::string>& faults)
    : object_(object), fileName_(fileName), path_(std::move(path)), faults_(&faults) {
    if (object_ && !object_->is_object()) {
        faults_->push_back(fileName_ + ": " + path_ + ": expected an object");
        object_ = nullptr;
    }
}

SettingsFields::Json SettingsFields::ParseTop(std::string_view text) {
    // The last argument turns exceptions off: bad text gives a discarded value, which is not an
    // object and so becomes a null Json here. Section then finds nothing in it.
    Json top = Json::parse(text, nullptr, false);
    return top.is_object() ? top : Json();
}

// The result points into `top`, so `top` must not be a temporary.
const SettingsFields::Json* SettingsFields::Section(const Json& top, std::string_view name) {
    if (!top.is_object()) return nullptr;
    auto it = top.find(name);
    return it == top.end() ? nullptr : &*it;
}

SettingsFields SettingsFields::Child(std::string_view field) const {
    // When the field is absent, Find gives null and the child is an empty reader, so callers need
    // no check before using it.
    return SettingsFields(Find(field), fileName_, Path(field), *faults_);
}

std::string SettingsFields::Path(std::string_view field) const {
    // Inside a section with the path "ads", the field "slots" is reported as "ads.slots".
    return path_ + "." + std::string(field);
}

void SettingsFields::Fault(std::string_view field, std::string_view what) const {
    faults_->push_back(fileName_ + ": " + Path(field) + ": " + std::string(what));
}

// Null means the section or the field is absent. A field written as JSON null is found, and the
// typed readers then report it as a wrong type.
const SettingsFields::Json* SettingsFields::Find(std::string_view field) const {
    if (!object_) return nullptr;
    auto it = object_->find(field);
    return it == object_->end() ? nullptr : &*it;
}

// Only reports; the other fields of the object are still read as usual.
void SettingsFields::Known(std::initializer_list<std::string_view> fields) const {
    if (!object_) return;
    for (const auto& [key, value] : object_->items()) {
        bool known = false;
        for (std::string_view name : fields) known = known || name == key;
        if (!known) Fault(key, "unknown field, ignored");
    }
}

void SettingsFields::Flag(std::string_view field, bool& out) const {
    const Json* value = Find(field);
    if (!value) return;
    if (value->is_boolean())
        out = value->get<bool>();
    else
        Fault(field, "expected true or false");
}

void SettingsFields::Seconds(std::string_view field, double& out) const {
    Number(field, out, 0.0, 1e9);
}

// 0.5 gives a fixed latency, [0.2, 0.8] a range, and [0.8, 0.2] a fault because the minimum
// exceeds the maximum.
void SettingsFields::Delay(std::string_view field, Latency& out) const {
    const Json* value = Find(field);
    if (!value) return;
    // Writes `s` even when it then returns false, which is why it fills the locals and `out` is
    // set only once a whole shape has matched.
    auto seconds = [](const Json& v, double& s) {
        if (!v.is_number()) return false;
        s = v.get<double>();
        return std::isfinite(s) && s >= 0.0 && s <= 1e9;
    };
    double low = 0, high = 0;
    if (seconds(*value, low)) {
        out = Latency::Fixed(low);
    } else if (value->is_array() && value->size() == 2 && seconds((*value)[0], low) &&
               seconds((*value)[1], high) && low <= high) {
        out = {low, high};
    } else {
        Fault(field, "expected seconds (a number >= 0) or a range [min, max]");
    }
}

void SettingsFields::Fraction(std::string_view field, float& out) const {
    double value = out;
    // Number returns nothing, so a longer fault list is the sign that it refused the value. With
    // 1.5 the list grows by one and `out` is not touched.
    const size_t before = faults_->size();
    Number(field, value, 0.0, 1.0);
    if (faults_->size() == before) out = float(value);
}

void SettingsFields::Number(std::string_view field, double& out, double min, double max) const {
    const Json* value = Find(field);
    if (!value) return;
    // NAN sends a value that is not a number down the same path as one out of range, since
    // isfinite rejects it. Both limits are themselves allowed.
    const double number = value->is_number() ? value->get<double>() : NAN;
    if (std::isfinite(number) && number >= min && number <= max) {
        out = number;
        return;
    }
    char range[96];
    std::snprintf(range, sizeof range, "expected a number from %g to %g", min, max);
    Fault(field, range);
}

void SettingsFields::Whole(std::string_view field, int64_t& out, int64_t min, int64_t max) const {
    const Json* value = Find(field);
    if (!value) return;
    // A number written with a fraction is refused even when it is whole: 3 passes, 3.0 does not.
    if (value->is_number_integer()) {
        const int64_t number = value->get<int64_t>();
        if (number >= min && number <= max) {
            out = number;
            return;
        }
    }
    Fault(field, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
}

void SettingsFields::Text(std::string_view field, std::string& out) const {
    const Json* value = Find(field);
    if (!value) return;
    if (value->is_string())
        out = value->get<std::string>();
    else
        Fault(field, "expected a text");
}

void SettingsFields::Identifier(std::string_view field, std::string& out, bool (*valid)(std::string_view),
                                std::string_view shape) const {
    const Json* value = Find(field);
    if (!value) return;
    // The type is tested first because get_ref throws on a value that is not a string; `valid`
    // therefore sees only strings.
    if (value->is_string() && valid(value->get_ref<const std::string&>()))
        out = value->get<std::string>();
    else
        Fault(field, "expected " + std::string(shape));
}

// The list replaces the old one rather than adding to it, and an empty array is valid and clears
// it. One empty or non-text item refuses the whole list, so it is built aside and moved over at
// the end.
void SettingsFields::IdentifierList(std::string_view field, std::vector<std::string>& out) const {
    const Json* value = Find(field);
    if (!value) return;
    std::vector<std::string> list;
    bool ok = value->is_array();
    if (ok)
        for (const Json& item : *value) {
            ok = ok && item.is_string() && !item.get_ref<const std::string&>().empty();
            if (ok) list.push_back(item.get<std::string>());
        }
    if (ok)
        out = std::move(list);
    else
        Fault(field, "expected a list of non-empty texts");
}

void SettingsFields::JsonText(std::string_view field, std::string& out) const {
    const Json* value = Find(field);
    if (!value) return;
    if (value->is_object()) {
        out = value->dump();
        return;
    }
    if (value->is_string()) {
        // Parsing the text and dumping it again checks it and gives both spellings one compact
        // form: the object {"a": 1} and a text holding it are both stored as {"a":1}.
        const Json parsed = Json::parse(value->get_ref<const std::string&>(), nullptr, false);
        if (parsed.is_object()) {
            out = parsed.dump();
            return;
        }
    }
    Fault(field, "expected a JSON object (or a text holding one)");
}

void ReportSettingsFaults(const std::vector<std::string>& faults) {
    for (const std::string& fault : faults) Log::Error("settings: " + fault + "; the previous value is kept");
}

} // namespace rf
