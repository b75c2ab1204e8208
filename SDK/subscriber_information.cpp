#include "SDK/subscriber_information.h"

#include "SDK/method.h"

namespace trv {
namespace {

constexpr size_t kMccLength = 3;

class SimIdentity final : public IMbnSubscriberInformationEx_1 {
public:
    MbnResult GetSubscriberId(MbnString* imsi) override {
        return Method{"IMbnSubscriberInformation::GetSubscriberId"}.GetText(TRV_CMD_GET_IMSI, imsi);
    }

    MbnResult GetSimIccId(MbnString* iccid) override {
        return Method{"IMbnSubscriberInformation::GetSimIccId"}.GetText(TRV_CMD_GET_ICCID, iccid);
    }

    MbnResult GetOwnNumber(MbnString* number) override {
        return Method{"IMbnSubscriberInformation::GetOwnNumber"}.GetText(TRV_CMD_GET_OWN_NUMBER, number);
    }

    MbnResult GetMNCLength(uint32_t* length) override {
        return Method{"IMbnSubscriberInformationEx_1::GetMNCLength"}.GetWords(TRV_CMD_GET_MNC_LENGTH, {length});
    }

    MbnResult GetMCC(MbnString* mcc) override {
        return Guarded([&] {
            Answer in = Method{"IMbnSubscriberInformationEx_1::GetMCC"}.Ask(TRV_CMD_GET_IMSI);
            const std::string imsi = in.Text();
            if (in.Result())
                return in.Result();
            return GiveString(mcc,
                              imsi.size() < kMccLength ? ApiString{} : ApiString{imsi.substr(0, kMccLength)});
        });
    }

    MbnResult GetMNC(MbnString* mnc) override {
        constexpr const char* kMethod = "IMbnSubscriberInformationEx_1::GetMNC";
        return Guarded([&] {
            Answer in = Method{kMethod}.Ask(TRV_CMD_GET_IMSI);
            const std::string imsi = in.Text();
            if (in.Result())
                return in.Result();

            uint32_t length = 0;
            if (const MbnResult result = GetMNCLength(&length)) {
                LOG_AS(kMethod, log::kWarning, "%s: Error when trying to get MNC length. Error: %d.\n", kMethod,
                       result);
                return result;
            }
            if (imsi.size() < uint64_t{length} + kMccLength) {
                LOG_AS(kMethod, log::kWarning, "%s: Error when trying to get MNC from IMSI. MNC length: %d.\n",
                       kMethod, length);
                return GiveString(mnc, ApiString{});
            }
            return GiveString(mnc, ApiString{imsi.substr(kMccLength, length)});
        });
    }
};

constinit SimIdentity g_simIdentity;

}  // namespace

IMbnSubscriberInformationEx_1* SubscriberInformation() {
    return &g_simIdentity;
}

}  // namespace trv
