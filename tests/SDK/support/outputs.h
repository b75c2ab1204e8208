#pragma once

// What the API gives out, as texts that a test can compare. Showing a string or an object also frees it, so a
// sanitizer checks who owns what.

#include <trelvane/api.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {

using namespace trelvane;

template <class T>
requires std::is_integral_v<T> || std::is_enum_v<T> std::string Show(T number) {
    return std::to_string(+number);
}
std::string Show(const std::string& text);
std::string Show(MbnString text);
std::string Show(IMbnConnectionProfile* profile);
std::string Show(IMbnSmsReadMsgPdu* message);
std::string Show(IMbnSmsConfiguration* configuration);
std::string Show(IMbnPin* pin);
std::string Show(FrequencyBand* band);
std::string Show(const AccumulativeStatistics& r);
std::string Show(const InterfaceCapability& r);
std::string Show(const InterfaceCapabilityEx_2& r);
std::string Show(const ProviderRecord& r);
std::string Show(const ModuleStateInfo& r);
std::string Show(const WakeConfiguration& r);
std::string Show(const UpgradeInfo& r);
std::string Show(const GpsSuplNotificationRecord& r);
std::string Show(const GpsCertificateUnknownRecord& r);
std::string Show(const SuplSettingsRecord& r);
std::string Show(const GpsStatusInfo& r);
std::string Show(const GpsPositionInfo& r);
std::string Show(const GpsSupportedTypes& r);
std::string Show(const GpsSupportedTypesEx_1& r);
std::string Show(const GpsSuplFlags& r);
std::string Show(const GpsAutoSensingConfig& r);
std::string Show(const SmsStorageStatus& r);
std::string Show(const SmsStatusInfo& r);
std::string Show(const SmsFilterEntry& r);
std::string Show(const PinInformation& r);
std::string Show(const PhonebookEntry& r);

template <class... Values>
std::string Join(const Values&... values) {
    std::string text;
    ((text += " " + Show(values)), ...);
    return text.erase(0, 1);
}

/// The output arguments of one call: write `out[0], out[1]` for them.
class Outputs {
public:
    struct Slot {
        template <class T>
        operator T*() const {
            const auto value = std::make_shared<T>();
            outputs.m_shows[position] = [value] { return Show(*value); };
            return value.get();
        }
        Outputs& outputs;
        int position;
    };
    Slot operator[](int position) { return {*this, position}; }

    /// The outputs of a call that has succeeded, else "error <result in hex>".
    std::string operator()(MbnResult result);

private:
    std::map<int, std::function<std::string()>> m_shows;
};

std::string Failure(MbnResult result);

/// Calls a list method for its count, and then with room for `capacity`. Gives "<count>: first; second".
template <class Interface, class Element, class Count>
std::string ShowList(Interface& object, MbnResult (Interface::*list)(Element*, Count*), int capacity = 9) {
    Count available = 0, count = capacity;
    std::vector<Element> elements(capacity);
    if (const MbnResult result = (object.*list)(nullptr, &available))
        return Failure(result);
    if (const MbnResult result = (object.*list)(elements.data(), &count))
        return Failure(result);
    std::string text = Show(available);
    for (Count i = 0; i < count; ++i)
        text += (i ? "; " : ": ") + Show(elements.at(i));
    return text;
}

struct Releaser {
    void operator()(IMbnBase* object) const { object->Release(); }
};
template <class Interface>
std::unique_ptr<Interface, Releaser> Own(Interface* object) {
    return {object, {}};
}

/// The library keeps one connection for the whole program. Once an earlier test's service has gone, it finds
/// the next service only at its next retry, up to a second later. False when it has not found it in good time.
[[nodiscard]] bool AwaitClientLibrary();

}  // namespace trv::test
