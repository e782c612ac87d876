#pragma once
// Reads one object of a settings file field by field, for the advert, consent and attribution
// settings. A faulty field is recorded (file, full field path, what is wrong) and the value it
// would have replaced is kept; the other fields still apply. Values are never quoted in a
// fault: a misplaced identifier or key must not reach the log through its error line.
#include "platform/services/Latency.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rf {

class SettingsFields {
public:
    using Json = nlohmann::json;

    // `object` may be null (the section is absent): every read then does nothing.
    SettingsFields(const Json* object, std::string_view fileName, std::string path,
                   std::vector<std::string>& faults);

    // The whole file, or a null value when it is not a JSON object (the caller's own parse
    // reports bad JSON); Section finds a top-level section in it, or null.
    static Json ParseTop(std::string_view text);
    static const Json* Section(const Json& top, std::string_view name);

    bool present() const { return object_ != nullptr; }
    SettingsFields Child(std::string_view field) const;

    // Reports every field not listed.
    void Known(std::initializer_list<std::string_view> fields) const;

    void Flag(std::string_view field, bool& out) const;
    void Seconds(std::string_view field, double& out) const; // a number >= 0
    void Delay(std::string_view field, Latency& out) const;  // seconds, or [min, max]
    void Fraction(std::string_view field, float& out) const; // 0 to 1
    void Whole(std::string_view field, int64_t& out, int64_t min, int64_t max) const;
    void Number(std::string_view field, double& out, double min, double max) const;
    void Text(std::string_view field, std::string& out) const;
    // A text that must pass `valid`; `shape` says what it must look like.
    void Identifier(std::string_view field, std::string& out, bool (*valid)(std::string_view),
                    std::string_view shape) const;
    void IdentifierList(std::string_view field, std::vector<std::string>& out) const;
    // A JSON value kept as compact JSON text (an object, or a text holding JSON).
    void JsonText(std::string_view field, std::string& out) const;

    template <class E, size_t N>
    void Choice(std::string_view field, const std::array<std::pair<E, std::string_view>, N>& names,
                E& out) const {
        const Json* value = Find(field);
        if (!value) return;
        if (value->is_string()) {
            const std::string& text = value->get_ref<const std::string&>();
            for (const auto& [choice, name] : names) {
                if (name == text) {
                    out = choice;
                    return;
                }
            }
        }
        std::string allowed;
        for (const auto& entry : names) allowed += (allowed.empty() ? "" : ", ") + std::string(entry.second);
        Fault(field, "expected one of " + allowed);
    }

    void Fault(std::string_view field, std::string_view what) const;
    std::string Path(std::string_view field) const;

private:
    const Json* Find(std::string_view field) const;

    const Json* object_;
    std::string fileName_;
    std::string path_;
    std::vector<std::string>* faults_;
};

// Logs each fault as an error line saying that the previous value was kept.
void ReportSettingsFaults(const std::vector<std::string>& faults);

} // namespace rf
