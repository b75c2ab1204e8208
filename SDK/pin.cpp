#include <array>
#include <mutex>

#include "SDK/immortal.h"
#include "SDK/method.h"
#include "platform/format.h"
#include "protocol/module_types.h"
#include "protocol/sim_errors.h"
#include "protocol/sim_passwords.h"

namespace trv {
namespace {

constexpr Audience kPinAudience{MBN_EVENT_TYPE_PIN_EVENTS, "Missing callback subscription to IMbnPinEvents.\n"};
constexpr Audience kManagerAudience{MBN_EVENT_TYPE_PIN_MANAGER_EVENTS,
                                    "Missing callback subscription to IMbnPinManagerEvents.\n"};

struct Lock {
    uint32_t pinType;
    SimPassword coreType;
    /// What the log says when the module cannot be asked about the lock because it is closed.
    const char* closedText;

    const SimPasswordLengths& Lengths() const { return LengthsOf(coreType); }
    bool ValidPinLength(size_t length) const { return Lengths().Fits(length); }
};

constexpr Lock kLocks[] = {
    {MBN_LOCK_PIN1, SimPassword::Pin, "SIM PIN locked!!\n"},
    {MBN_LOCK_NETWORK, SimPassword::Network, "Network locked!!\n"},
    {MBN_LOCK_NETWORK_SUBSET, SimPassword::NetworkSubset, "Network subset locked!!\n"},
    {MBN_LOCK_SERVICE_PROVIDER, SimPassword::ServiceProvider, "Service provider locked!!\n"},
    {MBN_LOCK_CORPORATE, SimPassword::Corporate, "Corporate locked!!\n"},
    {MBN_LOCK_PHONE_TO_SIM, SimPassword::PhoneToSim, "Personalization locked!!\n"},
};
constexpr const Lock& kPin1 = kLocks[0];

const Lock* FindLock(uint32_t pinType) {
    const auto* lock = std::ranges::find(kLocks, pinType, &Lock::pinType);
    return lock == std::end(kLocks) ? nullptr : lock;
}

void LogUnknownType(const char* function, std::string_view consequence) {
    LOG_AS(function, log::kError, "%s:Unable to map unknown MBN_PIN_TYPE, %s\n", function, consequence);
}

struct PinOutcome {
    PinInformation information;
    MbnResult status;
};

uint32_t GetSimLockState() {
    Answer in = CommandHandler::SendSyncRequest(TRV_CMD_GET_SIMLOCK_STATE);
    const uint32_t state = in.U32();
    if (!in.Error() && in.Ok())
        return state;
    LOG_AS("imbn_pin::GetSimLockState", log::kError, "TRV_CMD_GET_SIMLOCK_STATE: Generic Error.\n");
    return SIM_UNKNOWN;
}

/// What the last completion of any IMbnPin learnt. One that learns nothing new passes this on.
class PinRecord {
public:
    PinOutcome Unchanged(MbnResult status) {
        const std::lock_guard lock{m_mutex};
        return {m_information, status};
    }

    PinOutcome UpdatePinInfo(ErrorCode error, uint32_t pinAttempts, uint32_t pukAttempts, uint32_t pinType) {
        constexpr const char* kFunction = "imbn_pin::UpdatePinInfo";
        switch (GetSimLockState()) {
        case SIM_NOT_INSERTED:
            return Unchanged(E_MBN_SIM_NOT_INSERTED);
        case SIM_BUSY:
        case SIM_FAILURE:
        case SIM_WRONG:
        case SIM_BLOCKED:
            return Unchanged(E_MBN_SIM_FAILURE);
        case SIM_READY:
            if (error)
                LOG_AS(kFunction, log::kInfo, "SIMLOCK_STATE: Already in SIM_READY state.\n");
            return Store({MBN_PIN_NOT_NEEDED, MBN_LOCK_NONE, pinAttempts}, error ? E_MBN_FAILURE : MBN_OK);
        case SIM_PIN:
        case SIM_PH_NET_PIN:
        case SIM_PH_NETSUB_PIN:
        case SIM_PH_SP_PIN:
        case SIM_PH_CORP_PIN:
            return Store({MBN_PIN_NEEDED, pinType, pinAttempts}, E_MBN_PIN_REQUIRED);
        case SIM_PUK:
            return Store({MBN_PIN_BLOCKED, pinType, pukAttempts}, E_MBN_FAILURE);
        case SIM_UNKNOWN:
            return Unchanged(E_MBN_FAILURE);
        default:
            LOG_AS(kFunction, log::kCritical, "Unexpected behavior during callback.\n");
            return Unchanged(E_MBN_FAILURE);
        }
    }

private:
    PinOutcome Store(PinInformation information, MbnResult status) {
        const std::lock_guard lock{m_mutex};
        return {m_information = information, status};
    }

    std::mutex m_mutex;
    PinInformation m_information{};
};

/// Whether the error is the SIM's verdict on a code, so that its counters mean something.
bool IsVerdict(ErrorCode error) {
    const SimError* sim = FindSimError(error);
    return error == TRV_NO_ERRORS || error == TRV_SIM_NETWORK_LOCK_TIMER || (sim && sim->verdict);
}

/// Learns the outcome, which takes requests of its own, and only then takes the subscriber into use.
template <class Events, class Interface, class Learn>
void Complete(const Audience& audience, const char* function,
              MbnResult (Events::*slot)(Interface*, const PinInformation*, uint32_t, MbnResult),
              std::type_identity_t<Interface>* object, uint32_t requestId, Learn learn) {
    if (!IsSubscribed(audience.type))
        return audience.LogMissingAtEnd(function);
    const PinOutcome outcome = learn();
    if (const Subscriber<Events> subscriber{audience.type})
        CheckCallback(function, (*subscriber.*slot)(object, &outcome.information, requestId, outcome.status));
    else
        LogUnregistered(function);
}

struct Operation {
    const char* method;
    NamedRequest request;
    const char* completion;
    decltype(&IMbnPinEvents::OnEnterComplete) slot;
    bool pin1Only = true;
};

class Pin final : public Object<IMbnPin> {
public:
    Pin(const Lock& lock, int32_t mode) : m_lock(lock), m_mode(mode) {}

    MbnResult get_PinType(int32_t* type) override { return Give(type, m_lock.pinType); }
    MbnResult get_PinFormat(int32_t* format) override { return Give(format, 1); }
    MbnResult get_PinLengthMin(int32_t* length) override {
        return Give(length, static_cast<int32_t>(m_lock.Lengths().shortest));
    }
    MbnResult get_PinLengthMax(int32_t* length) override {
        return Give(length, static_cast<int32_t>(m_lock.Lengths().longest));
    }
    MbnResult get_PinMode(int32_t* mode) override { return Give(mode, m_mode); }

    MbnResult Enable(const MbnChar* pin, uint32_t* requestId) override {
        return CommonPinRequest({"IMbnPin::Enable",
                                 {NAMED(TRV_CMD_ENABLE_SIMLOCK_FACILITY)},
                                 "imbn_pin::OnEnableComplete_Cb",
                                 &IMbnPinEvents::OnEnableComplete},
                                pin, requestId);
    }

    MbnResult Disable(const MbnChar* pin, uint32_t* requestId) override {
        return CommonPinRequest({"IMbnPin::Disable",
                                 {NAMED(TRV_CMD_DISABLE_SIMLOCK_FACILITY)},
                                 "imbn_pin::OnDisableComplete_Cb",
                                 &IMbnPinEvents::OnDisableComplete},
                                pin, requestId);
    }

    MbnResult Enter(const MbnChar* pin, uint32_t* requestId) override {
        return CommonPinRequest({"IMbnPin::Enter",
                                 {NAMED(TRV_CMD_UNLOCK_SIM)},
                                 "imbn_pin::OnEnterComplete_Cb",
                                 &IMbnPinEvents::OnEnterComplete,
                                 false},
                                pin, requestId);
    }

    MbnResult Change(const MbnChar* pin, const MbnChar* newPin, uint32_t* requestId) override {
        constexpr Operation kChange{"IMbnPin::Change",
                                    {NAMED(TRV_CMD_CHANGE_SIM_PASSWORD)},
                                    "imbn_pin::OnChangeComplete_Cb",
                                    &IMbnPinEvents::OnChangeComplete};
        return Start(kChange, requestId, [&](PayloadWriter& out) {
            return WritePin(kChange.method, pin, out) &&
                   WritePin(kChange.method, newPin, out, "New pin size out of range (%d)");
        });
    }

    MbnResult Unblock(const MbnChar* puk, const MbnChar* newPin, uint32_t* requestId) override {
        constexpr Operation kUnblock{"IMbnPin::Unblock",
                                     {NAMED(TRV_CMD_UNLOCK_SIM)},
                                     "imbn_pin::OnUnblockComplete_Cb",
                                     &IMbnPinEvents::OnUnblockComplete};
        return Start(kUnblock, requestId, [&](PayloadWriter& out) {
            return WritePin(kUnblock.method, newPin,
                            out.U32(Number(SimPassword::PukAndNewPin)).Text(Text8(puk)));
        });
    }

private:
    bool WritePin(const char* function, const MbnChar* pin, PayloadWriter& out,
                  FormatString<size_t> refusal = "Pin size out of range (%d)") const {
        const std::string text = Text8(pin);
        const bool knownType = FindLock(m_lock.pinType) != nullptr;
        if (!knownType)
            LogUnknownType("imbn_pin::ValidPinLength", "returning false");
        if (!knownType || !m_lock.ValidPinLength(text.size())) {
            LOG_AS(function, log::kError, refusal, text.size());
            return false;
        }
        out.Text(text);
        return true;
    }

    MbnResult CommonPinRequest(const Operation& operation, const MbnChar* pin, uint32_t* requestId) {
        return Start(operation, requestId, [&](PayloadWriter& out) {
            return WritePin("imbn_pin::CommonPinRequest", pin, out.U32(Number(m_lock.coreType)));
        });
    }

    template <class Write>
    MbnResult Start(const Operation& operation, uint32_t* requestId, Write write) {
        if (operation.pin1Only && m_lock.pinType != MBN_LOCK_PIN1) {
            LOG_AS(operation.method, log::kError, "Only supported for PIN1\n");
            return MBN_ERROR_NOT_SUPPORTED;
        }
        return Guarded([&] {
            if (!kPinAudience.IsPresent(operation.method))
                return E_MBN_FAILURE;
            PayloadWriter out;
            return write(out) ? Send(operation, out.Take(), requestId) : E_MBN_INVALID_PIN_LENGTH;
        });
    }

    MbnResult Send(const Operation& operation, Bytes payload, uint32_t* requestId) {
        const auto complete = [this, operation](Answer& in) {
            Complete(kPinAudience, operation.completion, operation.slot, this, in.RequestId(),
                     [&] { return Learn(operation, in); });
        };
        return CheckErrorCode("imbn_pin::CheckErrorCode", operation.request.name,
                              CommandHandler::SendAsyncRequest(operation.request.id, std::move(payload),
                                                               requestId, *this, complete));
    }

    PinOutcome Learn(const Operation& operation, Answer& in) const {
        PinRecord& record = Immortal<PinRecord>();
        if (operation.request.id == TRV_CMD_UNLOCK_SIM && !IsVerdict(in.Error()))
            return record.Unchanged(E_MBN_FAILURE);
        const uint32_t pinAttempts = in.U32(), pukAttempts = in.U32();
        if (!in.Ok()) {
            LOG_AS(operation.completion, log::kWarning, "Enter PIN response payload too short.\n");
            return record.Unchanged(in.Result());
        }
        return record.UpdatePinInfo(in.Error(), pinAttempts, pukAttempts, m_lock.pinType);
    }

    const Lock m_lock;
    const int32_t m_mode;
};

/// Whether the lock is enabled; nothing when the module does not say.
std::optional<bool> GetFacilityState(const Lock& lock) {
    constexpr const char* kFunction = "imbn_pin_manager::GetFacilityState";
    Answer in = CommandHandler::SendSyncRequest(TRV_CMD_QUERY_SIMLOCK_FACILITY, Words(Number(lock.coreType)));
    const uint32_t state = in.U32();
    const ErrorCode error = in.Error();
    if (!error)
        return in.Ok() && state != 2 ? std::optional{state != 0} : std::nullopt;

    const bool closed = lock.pinType == MBN_LOCK_PIN1 ? error == kCmeSimPin || error == kCmeSimPuk
                                                      : error == kCmeUnknown && FindLock(lock.pinType);
    if (closed) {
        LOG_AS(kFunction, log::kInfo, "%s", error == kCmeSimPuk ? "SIM PUK locked!!\n" : lock.closedText);
        return true;
    }
    LOG_AS(kFunction, log::kWarning,
           "Error (%s) when trying to get TRV_CMD_QUERY_SIMLOCK_FACILITY. Locktype: %d\n",
           TrvError2String(error), Number(lock.coreType));
    return std::nullopt;
}

/// A type that the library does not know is taken for PIN1, but accepts no code.
Lock MapMbnToTrelvaneLockType(uint32_t pinType) {
    if (const Lock* lock = FindLock(pinType))
        return *lock;
    LogUnknownType("imbn_pin_manager::MapMbnToTrelvaneLockType", "assuming LOCK_PIN");
    LogUnknownType("imbn_pin_manager::getPinMinLength", Format("returning %u", kPin1.Lengths().shortest));
    LogUnknownType("imbn_pin_manager::getPinMaxLength", Format("returning %u", kPin1.Lengths().longest));
    return {pinType, kPin1.coreType, nullptr};
}

/// The counters of TRV_CMD_GET_PIN_INFORMATION_EX. The phone-to-SIM lock has none.
enum Counter { kPin = 0, kPuk = 1, kNetwork = 4, kSubset = 5, kServiceProvider = 6, kCorporate = 7, kNone = 9 };

std::array<uint32_t, kNone + 1> AskAttempts() {
    std::array<uint32_t, kNone + 1> attempts;
    Answer in = CommandHandler::SendSyncRequest(TRV_CMD_GET_PIN_INFORMATION_EX);
    std::generate_n(attempts.begin(), kNone, [&] { return in.U32(); });
    std::fill(attempts.begin() + (in.Error() || !in.Ok() ? 0 : kNone), attempts.end(), MBN_ATTEMPTS_UNKNOWN);
    return attempts;
}

constexpr const char* kPinStateCompletion = "imbn_pin_manager::OnPinStateComplete_Cb";

PinOutcome LearnPinState(Answer& in) {
    constexpr PinInformation kNothing{MBN_PIN_NOT_NEEDED, MBN_LOCK_NONE, MBN_ATTEMPTS_UNKNOWN};
    if (in.Error())
        return {kNothing, in.Result()};
    if (in.Remaining() != sizeof(uint32_t)) {
        LOG_AS(kPinStateCompletion, log::kWarning,
               "Response payload is of wrong length, should be %d, but is %d. Error is %d.\n", sizeof(uint32_t),
               in.Remaining(), in.Error());
        return {kNothing, E_MBN_FAILURE};
    }

    const auto attempts = AskAttempts();
    const auto needs = [&](uint32_t type, Counter counter) {
        return PinOutcome{{MBN_PIN_NEEDED, type, attempts[counter]}, MBN_OK};
    };
    switch (in.U32()) {
    case SIM_NOT_INSERTED:
        LOG_AS(kPinStateCompletion, log::kInfo, "SIM not inserted.\n");
        return {kNothing, E_MBN_SIM_NOT_INSERTED};
    case SIM_BUSY:
    case SIM_FAILURE:
    case SIM_WRONG:
    case SIM_BLOCKED:
    case SIM_UNKNOWN:
        LOG_AS(kPinStateCompletion, log::kInfo, "There is a problem with the SIM.\n");
        return {kNothing, E_MBN_SIM_FAILURE};
    case SIM_READY:
        LOG_AS(kPinStateCompletion, log::kInfo, "SIMLOCK_STATE: SIM_READY.\n");
        return {{MBN_PIN_NOT_NEEDED, MBN_LOCK_NONE, attempts[kPin]}, MBN_OK};
    case SIM_PUK:
        return {{MBN_PIN_BLOCKED, MBN_LOCK_PIN1, attempts[kPuk]}, MBN_OK};
    case SIM_PIN:
        return needs(MBN_LOCK_PIN1, kPin);
    case SIM_PH_SIM_PIN:
        return needs(MBN_LOCK_PHONE_TO_SIM, kNone);
    case SIM_PH_NET_PIN:
        return needs(MBN_LOCK_NETWORK, kNetwork);
    case SIM_PH_NETSUB_PIN:
        return needs(MBN_LOCK_NETWORK_SUBSET, kSubset);
    case SIM_PH_SP_PIN:
        return needs(MBN_LOCK_SERVICE_PROVIDER, kServiceProvider);
    case SIM_PH_CORP_PIN:
        return needs(MBN_LOCK_CORPORATE, kCorporate);
    default:
        LOG_AS(kPinStateCompletion, log::kCritical, "Unexpected behavior during callback.\n");
        return {kNothing, E_MBN_FAILURE};
    }
}

class PinManager final : public Object<IMbnPinManagerEx_1> {
public:
    MbnResult GetPinList(IMbnPin** pins, uint32_t* count) override {
        if (!count)
            return E_INVALIDARG;
        uint32_t found = 0;
        for (const Lock& lock : kLocks) {
            if (pins && found == *count)
                break;
            found += GetPin(lock.pinType, pins ? &pins[found] : nullptr) == MBN_OK;
        }
        return Give(count, found);
    }

    MbnResult GetPin(uint32_t type, IMbnPin** pin) override {
        if (type == MBN_LOCK_NONE || type == MBN_LOCK_CUSTOM)
            return MBN_ERROR_NOT_SUPPORTED;
        return Guarded([&] {
            const Lock lock = MapMbnToTrelvaneLockType(type);
            const auto enabled = GetFacilityState(lock);
            return enabled ? GiveObject(pin, Make<Pin>(lock, *enabled ? MBN_PIN_ENABLED : MBN_PIN_DISABLED))
                           : E_MBN_FAILURE;
        });
    }

    MbnResult GetPinState(uint32_t* requestId) override {
        const auto complete = [this](Answer& in) {
            Complete(kManagerAudience, kPinStateCompletion, &IMbnPinManagerEvents::OnPinStateComplete, this,
                     in.RequestId(), [&] { return LearnPinState(in); });
        };
        return Guarded([&] {
            if (!kManagerAudience.IsPresent("IMbnPinManager::GetPinState"))
                return E_MBN_FAILURE;
            return CheckErrorCode(
                "imbn_pin_manager::CheckErrorCode", "TRV_CMD_GET_SIMLOCK_STATE",
                CommandHandler::SendAsyncRequest(TRV_CMD_GET_SIMLOCK_STATE, {}, requestId, *this, complete));
        });
    }

    MbnResult GetPinInformation(uint32_t* pinAttempts, uint32_t* pukAttempts) override {
        return Method{"IMbnPinManagerEx_1::GetPinInformation"}.GetWords(TRV_CMD_GET_PIN_INFORMATION,
                                                                        {pinAttempts, pukAttempts});
    }
};

}  // namespace
}  // namespace trv

namespace trelvane {

IMbnPinManager* IMbnPinManagerGetNew() {
    return trv::New<trv::PinManager>();
}

IMbnPinManagerEx_1* IMbnPinManagerGetNewEx_1() {
    return trv::New<trv::PinManager>();
}

}  // namespace trelvane
