// Installing a certificate in the module.

#include "Service/commands/commands.h"
#include "Service/core/catalog.h"
#include "Service/core/client_connections.h"
#include "Service/link/at_generic.h"
#include "debuglog/log.h"
#include "platform/text.h"

namespace trv {
namespace {

constexpr size_t kMaxCertificateSize = size_t{64} * 1024;

/// The file is read with the client's rights, yet nothing of its content reaches the log, which others may
/// read.
class CCmdInstallCert final : public CCmd {
public:
    using CCmd::CCmd;
    const CmdKind& Kind() const override { return kind::kInstallCert; }

private:
    CmdProcessResult SetupCmd(CommandContext& context) override {
        const auto certificate = ReadCertificate();
        if (!certificate)
            return Fail(context, TRV_INTERNAL_ERROR);
        LOG_INFO("Certificate (size %d)", certificate->size());

        const std::string digits = HexOf(AsBytes(*certificate));
        AddAtCmdToList<CAtCmdSendPDU>(Format("AT*E2INSTALLCERT=%d\r", digits.size()), kAtPrompt);
        AddAtCmdToList<CAtCmdBinary>(AsBytes(digits + "\x1A\r\n"));
        return CMD_PENDING;
    }

    CmdProcessResult BeforeAtCmd(CommandContext& context, size_t) override {
        return FirstAtError() == TRV_NO_ERRORS ? CMD_PENDING : Finish(context);
    }

    CmdProcessResult Finish(CommandContext& context) override {
        if (FirstAtError() == TRV_NO_ERRORS)
            return Respond(context, TRV_NO_ERRORS);
        // Clients get the module's bare number, but its error 0 would read as success.
        const uint32_t number = ModuleErrorNumber(FirstAtError());
        return Fail(context, number == 0 ? TRV_AT_ERROR : number);
    }

    CmdProcessResult OnAborted(CommandContext& context) override { return Fail(context, TRV_INTERNAL_ERROR); }

    std::optional<std::string> ReadCertificate() const {
        if (m_request.payload.empty()) {
            LOG_WARNING("Install certificate doesn't contain payload (payload_size %d)",
                        m_request.payload.size());
            return std::nullopt;
        }
        const std::string path = ToUtf8(FromAnsi(PayloadReader{m_request.payload}.TextOrRest()));
        LOG_INFO("Received install certificate request (path %s)", path);
        // As the client: a file that it may not read is, for it, a file that is not there.
        os::ClientFile file = ReadClientFile(ClientId(), path, kMaxCertificateSize);
        switch (file.status) {
        case os::ClientFileStatus::Read:
            return std::move(file.content);
        case os::ClientFileStatus::UnknownClient:
            LOG_WARNING("The program of client %d is not known: its file is not read", ClientId());
            [[fallthrough]];
        case os::ClientFileStatus::NotLocal:
        case os::ClientFileStatus::NotFound:
            LOG_ERROR("Failed getting length.");
            return std::nullopt;
        case os::ClientFileStatus::NotAFile:
        case os::ClientFileStatus::TooLarge:
            break;
        }
        LOG_ERROR("Failed reading.");
        return std::nullopt;
    }
};

}  // namespace

void AddCertificateCommands(Catalog& catalog) {
    catalog.AddRequests<CCmdInstallCert>({TRV_CMD_INSTALL_CERTIFICATE});
}

}  // namespace trv
