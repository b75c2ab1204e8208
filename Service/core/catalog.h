#pragma once

// All that the core knows of the layers above it: how to make their commands, and whom to tell when the
// module comes and goes. Those layers fill the catalog in before the core runs.

#include <map>
#include <set>
#include <string>

#include "Service/core/cmd.h"
#include "Service/core/profiles/profile.h"
#include "protocol/module_types.h"
#include "protocol/payload.h"

namespace trv {

enum SystemEvent {
    SYS_SUSPEND = 0,
    SYS_RESUME = 1,
    SYS_SHUTDOWN = 2,
    HW_INSERTED = 3,
    SYS_CRITICAL_ERROR = 4,
    SYS_REMOVAL_COMPLETE = 5,
};

/// What a pass of the module upgrade is made for.
enum class UpgradeSource {
    Client,
    Startup,
    Package,  ///< It has arrived, or the user is to be reminded of it.
    Module,   ///< It has reported a state, or the user is to be reminded of an activation.
};

/// Makes one kind of command. One that was never filled in makes none, and the queue takes none.
template <class... Args>
class Maker {
public:
    /// The command's constructor gets the maker's arguments, then `extra`.
    template <class Cmd, class... Extra>
    void Use(Extra... extra) {
        m_size = sizeof(Cmd);
        m_make = [extra...](Args... arguments) -> CmdPtr {
            return std::make_unique<Cmd>(arguments..., extra...);
        };
    }
    /// Traced under the command's own name.
    CmdPtr operator()(Args... arguments) const { return MadeBy(nullptr, log::kCore, arguments...); }
    /// Traced under the name of the function that asked for it.
    CmdPtr MadeBy(const char* function, int component, Args... arguments) const {
        CmdPtr command = m_make ? m_make(arguments...) : nullptr;
        if (command)
            TraceAllocation(function ? function : command->GetName(), m_size, command.get(), component);
        return command;
    }
    /// The same with a maker of its own, which constructs a `Cmd`.
    template <class Cmd>
    void Set(std::function<CmdPtr(Args...)> make) {
        m_size = sizeof(Cmd);
        m_make = std::move(make);
    }

private:
    std::function<CmdPtr(Args...)> m_make;
    size_t m_size = 0;
};

/// Something with a thread of its own that works beside the command queue. Calls come one at a time, but from
/// any thread; the monitor's thread must not open or close the port, nor change the module's presence.
class Monitor {
public:
    /// Where OnModuleReady() comes among the module's start-up commands.
    enum class Startup { BeforeGpsStatus, BeforeWakeConfig, AfterCommands };

    virtual ~Monitor() = default;
    virtual void OnCoreStart() {}
    virtual Startup StartsAt() const { return Startup::AfterCommands; }
    virtual void OnModuleReady(bool /*initialisedBefore*/) {}
    virtual void OnModuleAbsent() {}
    /// The last call. The thread must have been joined when it returns.
    virtual void OnCoreStop() {}
};

/// Whether `Cmd` declares how it reads its payload: `static ... ReadPayload(PayloadReader&, uint32_t cmdId)`.
template <class Cmd>
concept ReadsPayload = requires(PayloadReader& in, uint32_t cmdId) {
    Cmd::ReadPayload(in, cmdId);
};

/// What the catalog knows of the commands. A command is entered in one of three ways, by what its requests
/// carry, and a command with a reading of its own only by that reading: no request can lose its payload to a
/// reading that was forgotten.
struct Catalog {
    /// Requests with these ids become a `Cmd`, constructed from the packet and then `extra`. The command keeps
    /// the whole payload.
    template <class Cmd, class... Extra>
    void AddRequests(std::initializer_list<uint32_t> ids, Extra... extra) {
        static_assert(!ReadsPayload<Cmd>,
                      "A command with a ReadPayload() is entered with AddRequestsReading()");
        for (const uint32_t id : ids)
            requests[id].template Use<Cmd>(extra...);
    }
    /// The same for a `Cmd` whose steps read the payload through `Cmd::ReadPayload(PayloadReader&, cmdId)`
    /// alone. That reading, run over the payload here, tells what is kept while the command waits: the bytes
    /// that it read, and one more where it asked whether anything follows. An id whose payload the command
    /// keeps whole is read to its end (`Rest()`), and one that carries nothing is not read at all.
    template <class Cmd, class... Extra>
    void AddRequestsReading(std::initializer_list<uint32_t> ids, Extra... extra) {
        static_assert(ReadsPayload<Cmd>,
                      "AddRequestsReading() needs Cmd::ReadPayload(PayloadReader&, uint32_t cmdId); a command "
                      "whose requests carry nothing is entered with AddRequestsWithoutPayload()");
        AddRequestsKeeping<Cmd>(
            ids,
            [](const CommandPacket& request) {
                PayloadReader reading{request.payload};
                Cmd::ReadPayload(reading, request.CmdId);
                return reading.Seen();
            },
            extra...);
    }
    /// The same for a `Cmd` whose requests carry no payload: it keeps none of what a client sends.
    template <class Cmd, class... Extra>
    void AddRequestsWithoutPayload(std::initializer_list<uint32_t> ids, Extra... extra) {
        static_assert(!ReadsPayload<Cmd>,
                      "A command with a ReadPayload() is entered with AddRequestsReading()");
        AddRequestsKeeping<Cmd>(
            ids, [](const CommandPacket&) { return size_t{0}; }, extra...);
    }
    std::map<uint32_t, Maker<const CommandPacket&>> requests;

    // The gate's routing. In this order, before it asks `requests` for a command, the gate answers a request
    // that works without a module, refuses the rest while the module is absent, starting or asleep, queues
    // what goes beside a request, and answers one that the module state can.

    /// Answered at once, with the module there or not.
    std::map<uint32_t, std::function<ErrorCode(const CommandPacket&)>> answeredWithoutModule;
    /// Queues what a request needs beside its own command, if anything, from the module state's view.
    std::map<uint32_t, std::function<void(const CModuleState&, CCmdHandler&)>> queuedBeside;
    /// Answered at once from what the module state knows, where the module reports every change of it.
    std::set<uint32_t> answeredFromModuleState;
    std::vector<std::shared_ptr<Monitor>> monitors;

    // Start-up, SIM, radio and registration.
    Maker<bool /*initialised*/, int32_t /*moduleLogic*/> radioLogic;
    Maker<> systemSetup;
    Maker<> systemSimLock;
    Maker<> systemRegistration;
    Maker<> queryAttachMode;
    Maker<RadioState> setRadioState;
    Maker<SystemEvent, os::Event& /*done*/> prepareSleep;
    Maker<uint32_t /*cmdId*/> getInt;
    Maker<uint32_t /*cmdId*/> setGeneric;
    Maker<std::string /*atText*/> sendAtText;

    // The connection.
    Maker<> profileDeletionWorkaround;
    Maker<bool /*connect*/, bool /*useSecondaryApn*/> connect;
    Maker<ConnectionState /*now*/, ConnectionState /*before*/> systemConnection;

    // Managing the module.
    Maker<> setWakeConfig;
    Maker<> newProvisioningSettings;
    Maker<UpgradeSource, int32_t /*reportedState*/> moduleUpgrade;
    Maker<> simRefresh;
    Maker<> lociChange;

    // Messages.
    Maker<> reportSmsStorageFull;
    Maker<uint32_t /*cmdId*/, Bytes> configureSms;
    Maker<uint32_t /*eventId*/, uint32_t /*indexWord*/> incomingSms;
    Maker<uint32_t /*event or cmdId*/, uint32_t /*its word*/> incomingSmsEx;
    /// The message reference and the status in a status-report PDU.
    std::function<std::optional<std::pair<uint8_t, uint8_t>>(std::string_view)> parseSmsStatusReport;

    // GPS.
    Maker<> getGpsStatus;
    Maker<> getGpsSupport;
    Maker<> getGpsPosition;
    Maker<GpsMode> setGps;
    Maker<ProfileStatus, const SuplProfile&> setGpsSuplConfig;
    /// Fetches the predictive data that the module asks for, on a thread of its own, and hands it over with
    /// the module's number.
    std::function<void(const std::string& url, int32_t number)> predictiveGpsDownloadUrl;

private:
    /// The command keeps the first `kept(request)` bytes of the payload.
    template <class Cmd, class Kept, class... Extra>
    void AddRequestsKeeping(std::initializer_list<uint32_t> ids, Kept kept, Extra... extra) {
        for (const uint32_t id : ids)
            requests[id].template Set<Cmd>([kept, extra...](const CommandPacket& request) -> CmdPtr {
                const size_t size = kept(request);
                if (request.payload.size() <= size)
                    return std::make_unique<Cmd>(request, extra...);
                const CommandPacket cut{
                    request.CmdType,   request.CmdId,
                    request.ClientId,  request.PacketId,
                    request.ErrorCode, Bytes(request.payload.begin(), request.payload.begin() + size)};
                return std::make_unique<Cmd>(cut, extra...);
            });
    }
};

}  // namespace trv
